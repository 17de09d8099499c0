#include "window/keyboardring.h"

#include "editor/codeeditor.h"
#include "window/answerpane.h"
#include "window/commandaction.h"
#include "window/guard.h"
#include "window/projectpane.h"
#include "window/requestpane.h"

#include <QApplication>

KeyboardRing::KeyboardRing(QWidget* window, DialogSeam& dialogs, ProjectPane& project,
                           RequestPane& request, AnswerPane& answer)
    : QObject(window), Window(window), Project(project), Request(request), Answer(answer) {
    QAction* next =
        MakeCommand(window, {"view_next_pane", "Next Pane", "Move the keyboard to the next pane",
                             QKeySequence(Qt::Key_F6)});
    next->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence("Ctrl+Tab")});
    QAction* previous =
        MakeCommand(window, {"view_previous_pane", "Previous Pane",
                             "Move the keyboard to the previous pane", QKeySequence("Shift+F6")});
    previous->setShortcuts({QKeySequence("Shift+F6"), QKeySequence("Ctrl+Shift+Tab")});
    QAction* tree =
        MakeCommand(window, {"view_focus_tree", "Project Tree",
                             "Move the keyboard to the project tree", QKeySequence("Ctrl+1")});
    QAction* requestPart =
        MakeCommand(window, {"view_focus_request", "Request", "Move the keyboard to the request",
                             QKeySequence("Ctrl+2")});
    QAction* answerPart =
        MakeCommand(window, {"view_focus_answer", "Answer", "Move the keyboard to the answer",
                             QKeySequence("Ctrl+3")});

    OnTriggered(next, dialogs, [this] { MoveKeyboard(+1); });
    OnTriggered(previous, dialogs, [this] { MoveKeyboard(-1); });
    OnTriggered(tree, dialogs, [this] { Focus(Part::Tree); });
    OnTriggered(requestPart, dialogs, [this] { Focus(Part::Request); });
    OnTriggered(answerPart, dialogs, [this] { Focus(Part::Result); });
}

void KeyboardRing::Focus(Part part) {
    switch (part) {
    case Part::Tree:
        Project.FocusTree();
        break;
    case Part::Request:
        Request.Editor()->setFocus(Qt::ShortcutFocusReason);
        break;
    case Part::Result:
    case Part::Exchange:
        Answer.FocusView(part == Part::Exchange);
        break;
    }
}

void KeyboardRing::MoveKeyboard(int step) {
    const QWidget* parts[PartCount] = {&Project, &Request, Answer.ResultView(),
                                       Answer.ExchangeView()};
    const QWidget* focused = Window->focusWidget();
    int current = 0;
    for (int index = 0; index < PartCount; ++index) {
        if (parts[index]->isAncestorOf(focused) || parts[index] == focused) {
            current = index;
        }
    }
    Focus(static_cast<Part>((current + step + PartCount) % PartCount));
}
