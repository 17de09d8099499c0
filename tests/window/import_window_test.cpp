// File > Import...: a collection chosen with its environment is read off the window's thread,
// shown file by file with what could not be converted, and written only when the user says so,
// into the folder the user leaves in the review; what went wrong is said in one box.
#include "support/windowfixture.h"
#include "window/collectionimport.h"
#include "window/importdialog.h"
#include "window/importreview.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A folder with two requests, one with a test script that has no place in a request file.
const std::string Shop = R"({
 "info": {"name": "Shop",
          "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
 "item": [{"name": "Users", "item": [
   {"name": "Get user", "request": {"method": "GET", "url": "{{host}}/users/1"},
    "event": [{"listen": "test", "script": {"exec": ["pm.test('ok', () => {});"]}}]},
   {"name": "Create user", "request": {"method": "POST", "url": "{{host}}/users",
    "body": {"mode": "raw", "raw": "{}"}}}]}]})";

const std::string Local = R"({"name": "Local", "values": [
 {"key": "host", "value": "http://127.0.0.1:1", "enabled": true},
 {"key": "token", "value": "s3cret", "type": "secret", "enabled": true}]})";

class ImportWindowTest : public WindowTest {
protected:
    void SetUp() override {
        CreateWindow();
        Project = Folder("project");
        Window->OpenFolder(Q(Project));
    }
    // Chooses the files in File > Import... and waits until the import is done with them.
    void Import(const QStringList& chosen) {
        Dialogs.OpenFilesAnswers.push_back(chosen);
        Action("file_import")->trigger();
        const CollectionImport& import = *Window->findChild<CollectionImport*>();
        QDeadlineTimer deadline(60000);
        while (import.IsBusy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ASSERT_FALSE(import.IsBusy()) << "the import did not finish";
    }
    QString Source(const std::string& name, const std::string& text) {
        WriteFile(Temp.Path() / "downloads" / name, text);
        return Q(Temp.Path() / "downloads" / name);
    }

    fs::path Project;
};

TEST_F(ImportWindowTest, ReviewsThenWritesBelowTheProjectAndShowsTheFolder) {
    Dialogs.ImportAnswers.push_back(Q(Project / "Shop"));
    Import({Source("shop.postman_collection.json", Shop), Source("local.json", Local)});

    ASSERT_EQ(Dialogs.Reviews.size(), 1u);
    const ImportReview& review = Dialogs.Reviews.front();
    EXPECT_EQ(review.Format, "a Postman collection");
    EXPECT_EQ(review.Destination, Q(Project / "shop"));
    EXPECT_EQ(review.Files, QStringList({"Users/Get user.http", "Users/Create user.http",
                                         "http-client.env.json", "http-client.private.env.json"}));
    ASSERT_EQ(review.Notes.size(), 1);
    EXPECT_TRUE(review.Notes.front().startsWith("Users / Get user: "))
        << review.Notes.front().toStdString();

    EXPECT_TRUE(fs::is_regular_file(Project / "Shop" / "Users" / "Create user.http"));
    EXPECT_NE(ReadBytes(Project / "Shop" / "http-client.private.env.json").find("s3cret"),
              std::string::npos);
    EXPECT_TRUE(StatusText().startsWith("Imported 2 request(s) into "))
        << StatusText().toStdString();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error), std::vector<QString>());
    QTreeWidgetItem* root = Tree()->topLevelItem(0);
    ASSERT_EQ(ChildCaptions(root), QStringList({"Shop"}));
    EXPECT_TRUE(root->child(0)->isExpanded());
}

TEST_F(ImportWindowTest, CancelledReviewWritesNothing) {
    Dialogs.ImportAnswers.push_back(std::nullopt);
    Import({Source("shop.json", Shop)});
    EXPECT_EQ(Dialogs.Reviews.size(), 1u);
    EXPECT_TRUE(fs::is_empty(Project));
}

TEST_F(ImportWindowTest, TakenNamesAreListedAfterWriting) {
    WriteFile(Project / "Shop" / "Users" / "Get user.http", "GET http://kept.test\r\n");
    Dialogs.ImportAnswers.push_back(Q(Project / "Shop"));
    Import({Source("shop.json", Shop)});

    EXPECT_EQ(ReadBytes(Project / "Shop" / "Users" / "Get user.http"), "GET http://kept.test\r\n");
    // A folder that is there already gives the new one the next free name.
    EXPECT_TRUE(fs::is_regular_file(Project / "Shop" / "Users 2" / "Get user.http"));
    const std::vector<QString> messages = Dialogs.Texts(ScriptedDialogs::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains("Users 2/Get user.http"))
        << messages.front().toStdString();
}

TEST_F(ImportWindowTest, AFolderOutsideTheProjectOpensAsTheProject) {
    const fs::path elsewhere = Temp.Path() / "elsewhere";
    Dialogs.ImportAnswers.push_back(Q(elsewhere));
    Import({Source("shop.json", Shop)});
    EXPECT_EQ(Projects().Folder(), Q(elsewhere));
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "Users" / "Get user.http"));
}

TEST_F(ImportWindowTest, WhatCannotBeImportedIsSaidInOneBoxAndNothingIsWritten) {
    const struct {
        std::vector<std::pair<std::string, std::string>> files;
        const char* error;
    } cases[] = {
        {{{"cut.json", Shop.substr(0, 120)}}, "cut.json"},
        {{{"notes.txt", "just some notes"}}, "notes.txt"},
        {{{"a.json", Shop}, {"b.json", Shop}}, "Choose one collection"},
        {{{"local.json", Local}}, "Only Postman environments were chosen"},
    };
    for (const auto& [files, error] : cases) {
        Dialogs.Log.clear();
        QStringList chosen;
        for (const auto& [name, text] : files) {
            chosen << Source(name, text);
        }
        Import(chosen);
        const std::vector<QString> errors = Dialogs.Texts(ScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1u) << error;
        EXPECT_TRUE(errors.front().contains(error)) << errors.front().toStdString();
    }
    EXPECT_TRUE(Dialogs.Reviews.empty());
    EXPECT_TRUE(fs::is_empty(Project));
}

TEST(ImportDialogTest, ListsFilesAndNotesAndNeedsAFolder) {
    const ImportReview review{"/tmp/shop.json",
                              "a Postman collection",
                              "/tmp/project/shop",
                              {"Users/Get user.http", "http-client.env.json"},
                              {"Users / Get user: test script kept as a comment"}};
    ImportDialog dialog(review);
    EXPECT_EQ(dialog.Files()->count(), 2);
    EXPECT_EQ(dialog.Notes()->item(0)->text(), review.Notes.front());
    EXPECT_EQ(dialog.Destination(), "/tmp/project/shop");
    EXPECT_TRUE(dialog.ImportButton()->isEnabled());
    dialog.findChild<QLineEdit*>("import_destination")->setText("  ");
    EXPECT_FALSE(dialog.ImportButton()->isEnabled());
}

} // namespace
