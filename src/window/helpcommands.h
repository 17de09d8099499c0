#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class AppSettings;
class DialogSeam;
class EchoService;
class QAction;
class QWidget;

// The Help menu's commands: the help page, the update checker beside the program, the local
// echo service, which starts again with the window when it was on as the window closed, and
// the About box.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // `programFolder` holds the update checker and, where ProgramDataPath finds it, help/.
    HelpCommands(DialogSeam& dialogs, AppSettings& settings, const QString& programFolder,
                 QWidget* window);
    ~HelpCommands() override;

    struct Commands {
        QAction* Contents;
        QAction* CheckForUpdates;
        QAction* LocalEchoService;
        QAction* About;
    };
    const Commands& Actions() const { return Command; }

    // Starts the local echo service when it was on as the window last closed.
    void StartRememberedServices();
    // What to add to a request's error when it could not reach the local echo service's
    // port on this computer while the service is off; empty otherwise.
    std::string EchoServiceHint(std::string_view errorText) const;

signals:
    void StatusMessage(const QString& text);

private:
    void ShowHelp();
    void CheckForUpdates();
    // Starts or stops the echo service on 127.0.0.1, as the checkable command says.
    void ToggleLocalEcho();
    // False, with the reason told the user, when no port could be had.
    bool StartLocalEcho();

    DialogSeam& Dialogs;
    AppSettings& Settings;
    QString ProgramFolder;
    QWidget* Window;
    Commands Command{};
    std::unique_ptr<EchoService> LocalEcho;
    // The port the service listened on last, or tries first.
    std::uint16_t EchoPort = 8080;
};
