#pragma once

#include "support/windowfixture.h"
#include "window/treenodes.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A window, not yet shown, on a project in a temporary folder of its own.
class ProjectWindowTest : public WindowTest {
protected:
    ProjectWindowTest() { CreateWindow(); }

    TempFolder Project;

    QString ProjectPath(const std::string& relative = {}) const {
        return QString::fromStdString(relative.empty() ? Project.Path().string()
                                                       : (Project.Path() / relative).string());
    }

    void OpenProject() { Window->OpenFolder(ProjectPath()); }

    // The node reached from the root through the given captions.
    QTreeWidgetItem* Node(const QStringList& captions = {}) const {
        QTreeWidgetItem* node = Tree()->topLevelItem(0);
        for (const QString& caption : captions) {
            QTreeWidgetItem* next = nullptr;
            for (int index = 0; node != nullptr && index < node->childCount(); ++index) {
                if (node->child(index)->text(0) == caption) {
                    next = node->child(index);
                }
            }
            node = next;
        }
        EXPECT_NE(node, nullptr) << captions.join('/').toStdString();
        return node;
    }

    // Selects a node as a click does and lets the window react.
    void Select(QTreeWidgetItem* node) {
        Tree()->setCurrentItem(node);
        RunPosted();
    }

    // Runs what the window has put off to its event loop. Each pass leaves what was put off
    // during it to the next; the window defers at most two steps in a row (the selection
    // change, then the offer that follows a failed save).
    static void RunPosted() {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
        }
    }

    std::string EditorText() const { return std::string(Editor()->TextBytes()); }

    // The user types text at the start of the request editor's first line.
    void Type(const QString& text) {
        Editor()->setCursorPosition(0, 0);
        Editor()->insert(text);
    }
};
