#pragma once

#include "editor/codeeditor.h"
#include "support/scripteddialogs.h"
#include "support/tempfolder.h"
#include "window/answerpane.h"
#include "window/environmentselector.h"
#include "window/mainwindow.h"
#include "window/projectpane.h"
#include "window/projecttree.h"
#include "window/requestpane.h"
#include "window/statusarea.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QTreeWidgetItem>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

// The captions of a tree node's children, in tree order.
inline QStringList ChildCaptions(const QTreeWidgetItem* node) {
    QStringList captions;
    for (int index = 0; index < node->childCount(); ++index) {
        captions << node->child(index)->text(0);
    }
    return captions;
}

// A window started the way the program starts it, with its per-user folder (APPDATA) and
// its program folder inside a temporary folder, and scripted dialogs.
class WindowTest : public ::testing::Test {
protected:
    // Creates the window without showing it, so that no start-up step runs.
    MainWindow& CreateWindow() {
        Window = std::make_unique<MainWindow>(&Dialogs, Q(ProgramFolder));
        return *Window;
    }
    // Creates the window and shows it, which runs the start-up steps.
    MainWindow& StartWindow() {
        CreateWindow().show();
        return *Window;
    }
    // Destroys the window as the end of the program does, which writes settings.ini.
    void CloseWindow() { Window.reset(); }

    // The window's parts, found by their names as a user finds them by their captions.
    template <typename Part> Part* Find(const char* name) const {
        Part* part = Window->findChild<Part*>(QLatin1String(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    ProjectPane& Projects() const { return *Window->findChild<ProjectPane*>(); }
    RequestPane& Requests() const { return *Window->findChild<RequestPane*>(); }
    AnswerPane& Answers() const { return *Window->findChild<AnswerPane*>(); }
    // Runs the event loop until the running request has been completed.
    void WaitForAnswer() const {
        QDeadlineTimer deadline(60000);
        while (Requests().IsSending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        ASSERT_FALSE(Requests().IsSending()) << "the request did not complete";
    }
    ProjectTree* Tree() const { return Find<ProjectTree>("project_tree"); }
    CodeEditor* Editor() const { return Requests().Editor(); }
    CodeEditor* ResultView() const { return Answers().ResultView(); }
    EnvironmentSelector* Environments() const { return Requests().Environments(); }
    // The status bar's message, and its field at the right, which shows the last answer at a
    // glance.
    QString StatusText() const { return Find<StatusArea>("status_area")->Message(); }
    QLabel* Outcome() const { return Find<QLabel>("status_outcome"); }

    // A demo template with two folders (one without files) and three request files.
    void WriteDemoTemplate() {
        WriteFile(ProgramFolder / "demo" / "Basics" / "get.rest",
                  "GET https://example.test/get\r\n");
        WriteFile(ProgramFolder / "demo" / "post.rest", "POST https://example.test/post\r\n");
        WriteFile(ProgramFolder / "demo" / "More" / "Deeper" / "put.rest",
                  "PUT https://example.test/put\r\n");
        std::filesystem::create_directories(ProgramFolder / "demo" / "Empty");
    }
    void WriteSettings(const std::string& text) {
        WriteFile(Temp.Path() / "appdata" / "Korvane" / "settings.ini", text);
    }
    std::string SettingsText() {
        return ReadBytes(Temp.Path() / "appdata" / "Korvane" / "settings.ini");
    }
    // settings.ini without the window's own section, which a closed window always writes.
    std::string SettingsTextBeforeWindow() {
        const std::string text = SettingsText();
        return text.substr(0, text.find("\r\n[Window]"));
    }
    // Makes the folder and returns its path.
    std::filesystem::path Folder(const std::string& name) {
        std::filesystem::create_directories(Temp.Path() / name);
        return Temp.Path() / name;
    }

    static QString Q(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }
    QStringList RecentMenuCaptions() const {
        QStringList captions;
        for (QAction* item : Find<QMenu>("recent_folders_menu")->actions()) {
            captions << item->text();
        }
        return captions;
    }

    TempFolder Temp;
    ScopedEnvironment AppData{"APPDATA", (Temp.Path() / "appdata").string()};
    // Deep enough that "two levels up" stays inside the temporary folder.
    std::filesystem::path ProgramFolder = Temp.Path() / "prefix" / "bin";
    // Where an installed program's demo/ and help/ lie.
    std::filesystem::path InstalledDataFolder = Temp.Path() / "prefix" / "share" / "korvane";
    std::filesystem::path DemoFolder = Temp.Path() / "appdata" / "Korvane" / "Demo Project";
    ScriptedDialogs Dialogs;
    std::unique_ptr<MainWindow> Window;
};
