#pragma once

#include <QObject>

class AnswerPane;
class DialogSeam;
class ProjectPane;
class QWidget;
class RequestPane;

// The keyboard's way round the window. F6 and Shift+F6 (or Ctrl+Tab and Ctrl+Shift+Tab) go
// from the project tree to the request, the result and the exchange, and round again; Ctrl+1,
// Ctrl+2 and Ctrl+3 jump to the tree, the request and the result.
class KeyboardRing : public QObject {
    Q_OBJECT
public:
    // The commands are the window's, so that their keys work wherever the keyboard is.
    KeyboardRing(QWidget* window, DialogSeam& dialogs, ProjectPane& project, RequestPane& request,
                 AnswerPane& answer);

private:
    // The parts the keyboard goes round, in the order of the ring.
    enum class Part { Tree, Request, Result, Exchange };
    static constexpr int PartCount = 4;

    void Focus(Part part);
    // Moves the keyboard a step along the ring from the part that has it.
    void MoveKeyboard(int step);

    QWidget* Window;
    ProjectPane& Project;
    RequestPane& Request;
    AnswerPane& Answer;
};
