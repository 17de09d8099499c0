#include "window/namequery.h"

#include "window/dialogseam.h"
#include "workspace/namevalidation.h"

std::optional<QString> AskForName(DialogSeam& dialogs, const QString& caption,
                                  const QString& prompt, QString initialText) {
    for (;;) {
        const std::optional<QString> answer = dialogs.InputQuery(caption, prompt, initialText);
        if (!answer) {
            return std::nullopt;
        }
        const std::string name = TrimName(answer->toStdString());
        if (name.empty()) {
            return std::nullopt;
        }
        const std::optional<std::string> problem = NameProblem(name);
        if (!problem) {
            return QString::fromStdString(name);
        }
        dialogs.ShowMessage(
            QStringLiteral("Invalid name: %1\r\n%2")
                .arg(QString::fromStdString(name), QString::fromStdString(*problem)));
        initialText = *answer;
    }
}
