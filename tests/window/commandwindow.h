#pragma once

#include "window/projectwindow.h"

#include <QAction>
#include <QSignalBlocker>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

// A project window for the file, folder and move commands, with what their tests check.
class CommandWindowTest : public ProjectWindowTest {
protected:
    // The text the user types into the next input dialog; none cancels it.
    void Answer(std::optional<QString> text) { Dialogs.InputAnswers.push_back(std::move(text)); }

    // Chooses a command from the tree's context menu.
    void ChooseFromMenu(QAction* action) {
        action->trigger();
        RunPosted();
    }
    // Runs a command of the tree, leaving what it puts off for later.
    void RunFromMenu(const char* name) { Action(name)->trigger(); }

    // Puts the selection on a node without the window hearing of it, as when the file of
    // a selected node could not be loaded.
    void SelectQuietly(QTreeWidgetItem* node) {
        const QSignalBlocker blocker(Tree());
        Tree()->setCurrentItem(node);
    }

    // Every node below the root as a path of captions, in tree order.
    QStringList TreeShape() const {
        QStringList shape;
        AddShape(Tree()->topLevelItem(0), QString(), shape);
        return shape;
    }

    // Everything below the project folder, as relative paths.
    std::set<std::string> DiskShape() const {
        std::set<std::string> shape;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Project.Path())) {
            shape.insert(std::filesystem::relative(entry.path(), Project.Path()).string());
        }
        return shape;
    }

    std::vector<QString> Messages() const { return Dialogs.Texts(ScriptedDialogs::Kind::Message); }

private:
    static void AddShape(const QTreeWidgetItem* node, const QString& prefix, QStringList& shape) {
        for (int index = 0; node != nullptr && index < node->childCount(); ++index) {
            const QString path = prefix + node->child(index)->text(0);
            shape << path;
            AddShape(node->child(index), path + "/", shape);
        }
    }
};
