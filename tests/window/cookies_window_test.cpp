// The cookies servers set in a project: later requests send them, the View menu lists them
// without their values and clears them, and another project starts without them.
#include "support/loopbackserver.h"
#include "window/projectwindow.h"

#include <QDeadlineTimer>

namespace {

using CookiesWindowTest = ProjectWindowTest;

// The server has two scripted answers, used in order: the first sets an HttpOnly cookie and the
// second is an empty 204.
TEST_F(CookiesWindowTest, LaterRequestsSendThemAndTheViewMenuListsAndClearsThem) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nSet-Cookie: session=s3cret; HttpOnly\r\n"
                           "Content-Length: 0\r\n\r\n",
                           "HTTP/1.1 204 No Content\r\n\r\n"});
    Project.Write("login.rest", "GET " + server.Url("/login") + "\r\n");
    Project.Write("me.rest", "GET " + server.Url("/me") + "\r\n");
    OpenProject();
    // Selects the node by caption, triggers the send and pumps events until sending stops or 60
    // seconds pass, so the checks that follow see a finished exchange.
    const auto send = [this](const char* caption) {
        Select(Node({caption}));
        Action("request_send")->trigger();
        QDeadlineTimer deadline(60000);
        while (Requests().IsSending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    };
    // Triggers the View menu's cookie list and returns the newest message dialog text, which is
    // where the list appears.
    const auto listed = [this] {
        Action("view_cookies")->trigger();
        return Dialogs.Texts(ScriptedDialogs::Kind::Message).back();
    };

    send("login");
    send("me");
    // Request(1) is the second request, to /me, which must carry the cookie the first response
    // set.
    EXPECT_NE(server.Request(1).find("\r\nCookie: session=s3cret\r\n"), std::string::npos);
    const QString list = listed();
    // "6 characters" is the length of the value, given in place of the value itself.
    EXPECT_TRUE(list.contains("session (6 characters): 127.0.0.1, /, HttpOnly"))
        << list.toStdString();
    EXPECT_FALSE(list.contains("s3cret")) << "the list never shows a value";

    Action("view_clear_cookies")->trigger();
    EXPECT_TRUE(listed().startsWith("No cookies"));

    // Logging in again fills the jar after the clear, so the empty list after the folder switch
    // comes from the switch and not from the clear.
    send("login");
    TempFolder other;
    Window->OpenFolder(QString::fromStdString(other.Path().string()));
    EXPECT_TRUE(listed().startsWith("No cookies")) << "another project starts without them";
}

} // namespace
