/*
 * Carries out the help menu's commands. They open the bundled help page with the desktop's
 * handler, start an updater program from the program folder as a separate process, and show the
 * about dialog. They also switch a local echo service on and off through its checkable menu item.
 * Missing files and failed starts are reported in dialogs.
 */
#include "window/mainform.h"

#include "echo/echoservice.h"
#include "settings/programdata.h"
#include "text/failure.h"
#include "window/aboutdlg.h"
#include "window/detachedprocess.h"
#include "window/nodepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace fs = std::filesystem;

void TForm1::actHelpContentsExecute() {
    const QString helpPage =
        FromPath(ProgramDataPath(ToPath(ProgramFolder), fs::path("help") / "index.html"));
    // isFile is false both for a missing path and for a folder of that name.
    if (!QFileInfo(helpPage).isFile()) {
        Dialogs->ShowError(QStringLiteral("Help file not found:\r\n") + helpPage);
        return;
    }
    if (!OpenInDesktop(QUrl::fromLocalFile(helpPage))) {
        Dialogs->ShowError(QStringLiteral("Could not open the help file."));
    }
}

void TForm1::actCheckForUpdatesExecute() {
    const QString updater = QDir(ProgramFolder).filePath(QStringLiteral("updater"));
    if (!QFileInfo(updater).isFile()) {
        Dialogs->ShowError(QStringLiteral("Update checker not found:\r\n") + updater);
        return;
    }
    // A non-zero result is an error number, which the message shows.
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

void TForm1::actLocalEchoServiceExecute() {
    // The checkable action has already toggled when this runs, so unchecked means stop; resetting
    // the pointer destroys the running service.
    if (!actLocalEchoService->isChecked()) {
        LocalEcho.reset();
        SetStatusText(QStringLiteral("Local echo service stopped"));
        return;
    }
    auto service = std::make_unique<EchoService>();
    try {
        // The service is kept only after Start succeeds. The status shows the port that Start
        // returns, not the 8080 it was asked for.
        const std::uint16_t port = service->Start(8080);
        LocalEcho = std::move(service);
        SetStatusText(QStringLiteral("Local echo service on http://127.0.0.1:%1/").arg(port));
    } catch (const Failure& failure) {
        // The item is unchecked again so its tick matches no running service. The unstarted
        // service is freed when it goes out of scope.
        actLocalEchoService->setChecked(false);
        Dialogs->ShowError(QString::fromStdString(failure.Message()));
    }
}
