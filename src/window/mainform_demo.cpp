#include "window/mainform.h"

#include "settings/demoproject.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Absolute, without "." and ".." steps and without a trailing separator.
QString CleanAbsolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString TForm1::GetDemoTemplateFolder() const {
    return FromPath(DemoTemplateFolder(ToPath(ProgramFolder)));
}

QString TForm1::GetDemoProjectFolder() const {
    return FromPath(DemoProjectFolder());
}

bool TForm1::PrepareDemoProject(bool reset) {
    const std::optional<std::string> failure =
        PrepareDemoFolder(reset, ToPath(GetDemoTemplateFolder()), ToPath(GetDemoProjectFolder()));
    if (failure) {
        Dialogs->ShowError(QString::fromStdString(*failure));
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
