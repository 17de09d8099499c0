#pragma once

#include <QDialog>

class ProjectSession;
class QListWidget;
class QPushButton;

// Lists the globals the request scripts of the project set ("name = value"), following them as
// runs change them, and clears them. Goes away when closed.
class ScriptGlobalsDialog : public QDialog {
    Q_OBJECT
public:
    ScriptGlobalsDialog(ProjectSession& session, QWidget* parent);

private:
    void ShowGlobals();

    ProjectSession& Session;
    QListWidget* List = nullptr;
    QPushButton* ClearButton = nullptr;
};
