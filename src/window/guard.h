#pragma once

#include "window/dialogseam.h"

#include <QString>
#include <exception>
#include <functional>

class QAction;

// Thrown when the user cancels a step (for example the save before loading another file):
// the step ends without a word.
struct StepCancelled {};

// The general error handler: the error box with OK and Abort, which ends the program on Abort.
void ReportUncaughtError(DialogSeam& dialogs, const QString& message);

// Runs a command handler; an error it does not catch goes to the general error handler, so
// that the toolkit never sees an exception.
template <typename Handler> void RunGuarded(DialogSeam& dialogs, Handler&& handler) {
    try {
        handler();
    } catch (const StepCancelled&) {
    } catch (const std::exception& error) {
        ReportUncaughtError(dialogs, QString::fromUtf8(error.what()));
    } catch (...) {
        ReportUncaughtError(dialogs, QStringLiteral("Unknown error"));
    }
}

// Runs `handler` inside the error guard whenever the command is triggered.
void OnTriggered(QAction* command, DialogSeam& dialogs, std::function<void()> handler);
