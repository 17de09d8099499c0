#pragma once

#include "editor/codeeditor.h"
#include "support/scripteddialogs.h"
#include "support/tempfolder.h"
#include "window/mainform.h"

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
    TForm1& CreateWindow() {
        Form = std::make_unique<TForm1>(&Dialogs);
        Form->ProgramFolder = Q(ProgramFolder);
        return *Form;
    }
    // Creates the window and shows it, which runs the start-up steps.
    TForm1& StartWindow() {
        CreateWindow().show();
        return *Form;
    }
    // Destroys the window as the end of the program does, which writes settings.ini.
    void CloseWindow() { Form.reset(); }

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
        for (QAction* item : Form->MenuItemRecent->actions()) {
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
    std::unique_ptr<TForm1> Form;
};
