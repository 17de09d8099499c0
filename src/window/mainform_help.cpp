#include "window/mainform.h"

#include "window/aboutdlg.h"
#include "window/detachedprocess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

void TForm1::actHelpContentsExecute() {
    const QString helpPage = QDir(ProgramFolder).filePath(QStringLiteral("help/index.html"));
    if (!QFileInfo(helpPage).isFile()) {
        Dialogs->ShowError(QStringLiteral("Help file not found:\r\n") + helpPage);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(helpPage))) {
        Dialogs->ShowError(QStringLiteral("Could not open the help file."));
    }
}

void TForm1::actCheckForUpdatesExecute() {
    const QString updater = QDir(ProgramFolder).filePath(QStringLiteral("updater"));
    if (!QFileInfo(updater).isFile()) {
        Dialogs->ShowError(QStringLiteral("Update checker not found:\r\n") + updater);
        return;
    }
    const int error = StartDetachedProcess(updater.toStdString(), ProgramFolder.toStdString());
    if (error != 0) {
        // One substitution for both, so that a "%2" in the program's path stays as it is.
        Dialogs->ShowError(
            QStringLiteral("Could not start the update checker:\r\n") +
            QStringLiteral("Failed to execute %1 : %2").arg(updater, QString::number(error)));
    }
}

void TForm1::actAboutExecute() {
    TAboutForm about(this);
    about.exec();
}
