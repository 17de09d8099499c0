// The toolkit's dialogs show every text as plain text: a file name or an answer holding
// markup is never drawn as markup.
#include "window/qtdialogseam.h"

#include "support/tempfolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Closes the next message box once it is open with the given button, noting its text format.
void AnswerNextBox(Qt::TextFormat& format, QString& text, QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [&format, &text, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        text = box->text();
        box->button(button)->click();
    });
}

TEST(QtDialogSeam, MessageBoxesShowTheirTextAsPlainText) {
    QWidget window;
    QtDialogSeam dialogs(&window);
    const QString markup = "Could not delete file '<b>bold</b>.rest'";
    struct Case {
        const char* name;
        std::function<void()> show;
        QMessageBox::StandardButton button;
    };
    const Case cases[] = {
        {"error", [&] { dialogs.ShowError(markup); }, QMessageBox::Ok},
        {"message", [&] { dialogs.ShowMessage(markup); }, QMessageBox::Ok},
        {"confirm", [&] { EXPECT_TRUE(dialogs.Confirm(markup)); }, QMessageBox::Yes},
        {"choose", [&] { EXPECT_EQ(dialogs.Choose(markup, "A", "B"), DialogSeam::Choice::Cancel); },
         QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        Qt::TextFormat format = Qt::RichText;
        QString text;
        AnswerNextBox(format, text, c.button);
        c.show();
        EXPECT_EQ(format, Qt::PlainText) << c.name;
        EXPECT_EQ(text, markup) << c.name;
    }
}

TEST(QtDialogSeam, MovesFilesAndFoldersToTheUsersTrash) {
    TempFolder temp;
    // The user's home and data folder lie in the test's own folder, beside the files trashed;
    // the data folder does not exist yet.
    const ScopedEnvironment home("HOME", temp.Path().string());
    const ScopedEnvironment data("XDG_DATA_HOME", (temp.Path() / "data").string());
    temp.Write("project/a.rest", "GET /\r\n");
    temp.Write("project/api/b.rest", "GET /b\r\n");
    QWidget window;
    QtDialogSeam dialogs(&window);

    for (const char* name : {"a.rest", "api"}) {
        const std::filesystem::path path = temp.Path() / "project" / name;
        EXPECT_TRUE(dialogs.MoveToTrash(QString::fromStdString(path.string()))) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
        EXPECT_TRUE(std::filesystem::exists(temp.Path() / "data/Trash/files" / name)) << name;
    }
    EXPECT_FALSE(dialogs.MoveToTrash(QString::fromStdString((temp.Path() / "gone").string())));
}

} // namespace
