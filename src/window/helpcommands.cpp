#include "window/helpcommands.h"

#include "echo/echoservice.h"
#include "settings/programdata.h"
#include "settings/settings.h"
#include "text/failure.h"
#include "window/aboutdialog.h"
#include "window/commandaction.h"
#include "window/detachedprocess.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/nodepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace fs = std::filesystem;

HelpCommands::HelpCommands(DialogSeam& dialogs, AppSettings& settings, const QString& programFolder,
                           QWidget* window)
    : QObject(window), Dialogs(dialogs), Settings(settings), ProgramFolder(programFolder),
      Window(window) {
    const QKeySequence none;
    Command.Contents = MakeCommand(window, {"help_contents", "&Help Contents",
                                            "Open the Korvane help", QKeySequence(Qt::Key_F1)});
    Command.CheckForUpdates =
        MakeCommand(window, {"help_check_for_updates", "Check for &updates...",
                             "Check for application updates"});
    Command.LocalEchoService =
        MakeCommand(window, {"help_local_echo_service", "&Local Echo Service",
                             "Run an echo service on 127.0.0.1 to try requests offline"});
    Command.LocalEchoService->setCheckable(true);
    Command.About =
        MakeCommand(window, {"help_about", "&About...", "About Korvane", none, "about"});
    OnTriggered(Command.Contents, Dialogs, [this] { ShowHelp(); });
    OnTriggered(Command.CheckForUpdates, Dialogs, [this] { CheckForUpdates(); });
    OnTriggered(Command.LocalEchoService, Dialogs, [this] { ToggleLocalEcho(); });
    OnTriggered(Command.About, Dialogs, [this] {
        AboutDialog about(Window);
        about.exec();
    });
}

HelpCommands::~HelpCommands() = default;

void HelpCommands::ShowHelp() {
    const QString helpPage =
        FromPath(ProgramDataPath(ToPath(ProgramFolder), fs::path("help") / "index.html"));
    if (!QFileInfo(helpPage).isFile()) {
        Dialogs.ShowError(QStringLiteral("Help file not found:\r\n") + helpPage);
        return;
    }
    if (!Dialogs.OpenInDesktop(QUrl::fromLocalFile(helpPage))) {
        // Without a browser the user can still open the page by hand.
        Dialogs.ShowError(
            QStringLiteral("Could not open the help file; open it in a browser:\r\n") + helpPage);
    }
}

void HelpCommands::CheckForUpdates() {
    const QString updater = QDir(ProgramFolder).filePath(QStringLiteral("updater"));
    if (!QFileInfo(updater).isFile()) {
        Dialogs.ShowError(QStringLiteral("Update checker not found:\r\n") + updater);
        return;
    }
    const int error = StartDetachedProcess(updater.toStdString(), ProgramFolder.toStdString());
    if (error != 0) {
        // One substitution for both, so that a "%2" in the program's path stays as it is.
        Dialogs.ShowError(
            QStringLiteral("Could not start the update checker:\r\n") +
            QStringLiteral("Failed to execute %1 : %2").arg(updater, QString::number(error)));
    }
}

void HelpCommands::ToggleLocalEcho() {
    Settings.LocalEchoService = Command.LocalEchoService->isChecked();
    if (!Settings.LocalEchoService) {
        LocalEcho.reset();
        emit StatusMessage(QStringLiteral("Local echo service stopped"));
        return;
    }
    Settings.LocalEchoService = StartLocalEcho();
}

void HelpCommands::StartRememberedServices() {
    if (Settings.LocalEchoService) {
        Command.LocalEchoService->setChecked(true);
        StartLocalEcho();
    }
}

bool HelpCommands::StartLocalEcho() {
    auto service = std::make_unique<EchoService>();
    try {
        // The demo's local environment expects 8080; a taken port moves it up.
        EchoPort = service->Start(8080);
        LocalEcho = std::move(service);
        emit StatusMessage(
            QStringLiteral("Local echo service on http://127.0.0.1:%1/").arg(EchoPort));
        return true;
    } catch (const Failure& failure) {
        Command.LocalEchoService->setChecked(false);
        Dialogs.ShowError(QString::fromStdString(failure.Message()));
        return false;
    }
}

std::string HelpCommands::EchoServiceHint(std::string_view errorText) const {
    if (LocalEcho) {
        return {};
    }
    const std::string port = std::to_string(EchoPort);
    for (const std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        std::string expected = "Error: Connect to ";
        expected.append(host).append(":").append(port).append(" failed.");
        if (errorText == expected) {
            return "\r\nThe local echo service is off: start Help > Local Echo Service.";
        }
    }
    return {};
}
