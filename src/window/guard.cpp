#include "window/guard.h"

#include "window/appinfo.h"

#include <QAction>

void ReportUncaughtError(DialogSeam& dialogs, const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    text += QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                           "Press Abort to kill the program.");
    if (dialogs.AskAbortAfterError(ExecutableTitle(), text)) {
        dialogs.KillProgram();
    }
}

void OnTriggered(QAction* command, DialogSeam& dialogs, std::function<void()> handler) {
    QObject::connect(command, &QAction::triggered, command,
                     [&dialogs, handler = std::move(handler)] { RunGuarded(dialogs, handler); });
}
