#include "window/mainform.h"

#include "settings/demoproject.h"
#include "settings/programdata.h"
#include "text/failure.h"
#include "window/nodepaths.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

namespace {

// Absolute, without "." and ".." steps and without a trailing separator.
QString CleanAbsolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString TForm1::GetDemoTemplateFolder() const {
    return FromPath(ProgramDataPath(ToPath(ProgramFolder), "demo"));
}

QString TForm1::GetDemoProjectFolder() const {
    return FromPath(DemoProjectFolder());
}

bool TForm1::PrepareDemoProject(bool reset) {
    try {
        PrepareDemoFolder(reset, ToPath(GetDemoTemplateFolder()), ToPath(GetDemoProjectFolder()));
    } catch (const Failure& failure) {
        Dialogs->ShowError(QString::fromUtf8(failure.what()));
        return false;
    }
    return true;
}

void TForm1::OpenDemoProject(bool reset) {
    const QString demo = GetDemoProjectFolder();
    // Paths differing only in letter case are different folders here, so they are compared
    // exactly: a false match would drop the unsaved text of another project.
    const bool wasOpen =
        !RootFolder.isEmpty() && CleanAbsolutePath(RootFolder) == CleanAbsolutePath(demo);
    if (!PrepareDemoProject(reset)) {
        return;
    }
    if (wasOpen && reset) {
        // The text in the editor came from the discarded copy: it must not reach the new one.
        CurrentFile.clear();
        CurrentFileStamp.reset();
    }
    OpenFolder(demo);
    RememberRecentFolder(demo);
}

void TForm1::actOpenDemoProjectExecute() {
    OpenDemoProject(false);
}

void TForm1::actResetDemoProjectExecute() {
    if (Dialogs->Confirm(QStringLiteral("Reset the demo project and discard all changes?"))) {
        OpenDemoProject(true);
    }
}
