// The result tab shows an answer by what its body is: JSON as text with a JSONPath filter
// whose matches show in place of the text, a picture as a picture, other binary bodies as
// bytes, HTML as text with "Open in Browser"; the Headers tab lists the answer's headers. A
// file's answer shows its own way again when the file is selected again.
#include "support/loopbackanswers.h"
#include "support/loopbackserver.h"
#include "support/windowfixture.h"
#include "window/headerstable.h"
#include "window/hexview.h"
#include "window/imageview.h"
#include "window/resultstack.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

std::string PngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ResultViewsTest : public WindowTest {
protected:
    ResultStack& Stack() const { return *Answers().ResultTab(); }
    // Sends the open file's request and waits for its answer.
    void SendFile(const std::string& name, const std::string& text) {
        WriteFile(Folder("project") / name, text);
        Requests().Open(Q(Temp.Path() / "project" / name));
        Action("request_send")->trigger();
        WaitForAnswer();
    }
};

TEST_F(ResultViewsTest, EachKindOfBodyShowsItsOwnWayAndAgainWhenItsFileIsSelected) {
    const std::string png = PngBytes();
    LoopbackServer server(
        {OkAnswer(png, "Content-Type: image/png\r\n"),
         OkAnswer(std::string("\x01\x02\0zip", 6), "Content-Type: application/octet-stream\r\n"),
         OkAnswer("<!doctype html><p>hi</p>", "Content-Type: text/html\r\n"),
         OkAnswer("plain words", "Content-Type: text/plain\r\n")});
    CreateWindow();
    Window->OpenFolder(Q(Folder("project")));

    SendFile("picture.rest", WithHost("GET http://{host}/logo.png", server));
    EXPECT_EQ(Stack().Shown(), Stack().Picture());
    EXPECT_EQ(Stack().Picture()->Caption().toStdString(),
              "PNG \u00B7 4 \u00D7 3 \u00B7 " + std::to_string(png.size()) + " B");

    SendFile("bytes.rest", WithHost("GET http://{host}/blob", server));
    EXPECT_EQ(Stack().Shown(), Stack().Bytes());
    EXPECT_TRUE(Stack().Bytes()->RowText(0).startsWith("00000000  01 02 00 7a 69 70"))
        << Stack().Bytes()->RowText(0).toStdString();

    SendFile("page.rest", WithHost("GET http://{host}/page", server));
    EXPECT_EQ(Stack().Shown(), Answers().ResultView());
    ASSERT_TRUE(Stack().BrowserButton()->isVisibleTo(&Stack()));
    Stack().BrowserButton()->click();
    ASSERT_EQ(Dialogs.OpenedInDesktop.size(), 1u);
    EXPECT_EQ(ReadBytes(Dialogs.OpenedInDesktop[0].toLocalFile().toStdString()),
              "<!doctype html><p>hi</p>");

    SendFile("text.rest", WithHost("GET http://{host}/text", server));
    EXPECT_EQ(Stack().Shown(), Answers().ResultView());
    EXPECT_FALSE(Stack().BrowserButton()->isVisibleTo(&Stack()));
    EXPECT_FALSE(Stack().FilterBox()->isVisibleTo(&Stack()));
    EXPECT_EQ(Answers().Headers()->rowCount(), 2);

    Requests().Open(Q(Temp.Path() / "project" / "picture.rest"));
    EXPECT_EQ(Stack().Shown(), Stack().Picture());
    EXPECT_EQ(Answers().Headers()->item(0, HeadersTable::ValueColumn)->text(), "image/png");
}

TEST_F(ResultViewsTest, AJsonPathFilterShowsTheMatchesInPlaceOfTheText) {
    LoopbackServer server({OkAnswer(R"({"items":[{"id":1},{"id":2,"tags":["a"]}]})",
                                    "Content-Type: application/json\r\n")});
    CreateWindow();
    Window->OpenFolder(Q(Folder("project")));
    SendFile("items.rest", WithHost("GET http://{host}/items", server));
    ASSERT_TRUE(Stack().FilterBox()->isVisibleTo(&Stack()));
    QSignalSpy filtered(&Stack(), &ResultStack::FilterFinished);

    const struct {
        const char* path;
        const char* note;
        const char* shown;
    } cases[] = {
        {"$.items[*].id", "2 matches", "[\r\n  1,\r\n  2\r\n]"},
        {"$..tags", "1 match", "[\r\n  [\r\n    \"a\"\r\n  ]\r\n]"},
        {"$.missing", "No match", "[\r\n]"},
        {"$.items[", "Not a JSONPath", ""},
    };
    for (const auto& c : cases) {
        Stack().FilterBox()->setText(c.path);
        ASSERT_TRUE(filtered.wait(60000)) << c.path;
        EXPECT_TRUE(Stack().FilterOutcome()->text().startsWith(c.note))
            << c.path << ": " << Stack().FilterOutcome()->text().toStdString();
        if (*c.shown != '\0') {
            EXPECT_EQ(Stack().Shown(), Stack().FilterView()) << c.path;
            EXPECT_EQ(Stack().FilterView()->TextBytes(), c.shown) << c.path;
        }
    }
    Stack().FilterBox()->clear();
    ASSERT_TRUE(filtered.wait(60000));
    EXPECT_EQ(Stack().Shown(), Answers().ResultView()) << "an empty filter shows the answer";
}

} // namespace
