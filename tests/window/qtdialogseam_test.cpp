// The toolkit's dialogs show every text as plain text: a file name or an answer holding
// markup is never drawn as markup.
#include "window/qtdialogseam.h"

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

} // namespace
