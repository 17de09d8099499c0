#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>

// A command of the window: its object name (by which menus, tests and the tool bar find it),
// caption, tool tip (the caption without "&" when no hint is given), shortcut for the whole
// window, picture from the program's icons (none when empty) and whether it starts enabled.
struct CommandSetup {
    const char* Name;
    QString Caption;
    QString Hint;
    QKeySequence Shortcut = {};
    const char* Icon = nullptr;
    bool Enabled = true;
};

// Makes the command, owned by `owner`, which also takes its shortcut.
QAction* MakeCommand(QWidget* owner, const CommandSetup& setup);

// A picture of the program's icons, such as "folder" or "request-file".
QIcon ProgramIcon(const char* name);
