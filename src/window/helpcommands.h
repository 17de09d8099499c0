#pragma once

#include <QObject>
#include <QString>
#include <memory>

class DialogSeam;
class EchoService;
class QAction;
class QWidget;

// The Help menu's commands: the help page, the update checker beside the program, the local
// echo service and the About box.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // `programFolder` holds the update checker and, where ProgramDataPath finds it, help/.
    HelpCommands(DialogSeam& dialogs, const QString& programFolder, QWidget* window);
    ~HelpCommands() override;

    struct Commands {
        QAction* Contents;
        QAction* CheckForUpdates;
        QAction* LocalEchoService;
        QAction* About;
    };
    const Commands& Actions() const { return Command; }

signals:
    void StatusMessage(const QString& text);

private:
    void ShowHelp();
    void CheckForUpdates();
    // Starts or stops the echo service on 127.0.0.1, as the checkable command says.
    void ToggleLocalEcho();

    DialogSeam& Dialogs;
    QString ProgramFolder;
    QWidget* Window;
    Commands Command{};
    std::unique_ptr<EchoService> LocalEcho;
};
