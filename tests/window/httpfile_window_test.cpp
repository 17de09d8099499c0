// Files of several requests in the window: listed in the tree, created from the menu, and F5
// sends the request under the caret, chained requests included.
#include "editor/highlighterlexer.h"
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"
#include "window/commandwindow.h"
#include "window/sendmarkers.h"

namespace fs = std::filesystem;

namespace {

using HttpFileWindowTest = CommandWindowTest;

// The requests of a project's .http files keep their connections open for the next: a server
// that serves several requests on one connection stands for the servers they meet.
TEST_F(HttpFileWindowTest, F5SendsTheRequestUnderTheCaretWithItsChainedLogin) {
    KeepAliveServer server({"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n{\"token\": \"t-42\"}",
                            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"});
    Project.Write("service.http", "### Log in\r\n# @name login\r\nPOST " + server.Url("/login") +
                                      "\r\n\r\n### Users\r\nGET " + server.Url("/users") +
                                      "\r\nAuthorization: Bearer "
                                      "{{login.response.body.$.token}}\r\n");
    OpenProject();
    Select(Node({"service.http"}));
    Editor()->setCursorPosition(5, 3);

    Action("request_send")->trigger();
    WaitForAnswer();

    EXPECT_EQ(server.Requests().at(0).Bytes.rfind("POST /login HTTP/1.1\r\n", 0), 0u)
        << "login first";
    EXPECT_NE(server.Requests().at(1).Bytes.find("Authorization: Bearer t-42\r\n"),
              std::string::npos);
    EXPECT_TRUE(StatusText().startsWith("Users  |  HTTP 200")) << StatusText().toStdString();
    EXPECT_TRUE(ResultView()->TextBytes().ends_with("--- Body ---\r\n\r\n[\r\n]\r\n"))
        << "the answer shown is laid out";
}

// A .rest file that starts with a comment was written for another tool: it reads as a file of
// several requests, its prompts are asked for, and its response handler file runs on the answer.
TEST_F(HttpFileWindowTest, ARequestFileOfAnotherToolAsksItsPromptsBeforeSending) {
    KeepAliveServer server({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
    Project.Write("other.rest", "# from another tool\r\n# @prompt id Item number\r\n"
                                "# @prompt apiToken\r\nGET " +
                                    server.Url("/items/{{id}}") +
                                    "\r\nAuthorization: Bearer {{apiToken}}\r\n\r\n"
                                    "> ./check.js\r\n");
    Project.Write("check.js", "client.test('answered', () => client.assert(response.status === "
                              "200));\n");
    OpenProject();
    Select(Node({"other"}));
    Editor()->setCursorPosition(3, 0);
    Answer("7");
    Dialogs.PasswordAnswers.push_back(QStringLiteral("s3cret"));

    Action("request_send")->trigger();
    WaitForAnswer();

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().at(0).Bytes.rfind("GET /items/7 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(server.Requests().at(0).Bytes.find("Authorization: Bearer s3cret\r\n"),
              std::string::npos);
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Input), std::vector<QString>{"Item number:"});
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Password), std::vector<QString>{"apiToken:"})
        << "a token is typed unseen";
    EXPECT_TRUE(StatusText().endsWith("  |  Tests: 1 passed, 0 failed"))
        << StatusText().toStdString();

    Answer(std::nullopt);
    Action("request_send")->trigger();
    EXPECT_EQ(StatusText(), "Not sent: a value the request asks for was not given");
    EXPECT_FALSE(Requests().IsSending());
}

TEST_F(HttpFileWindowTest, HttpFilesAreListedCreatedAndRenamedWithTheirExtension) {
    Project.Write("a.rest", "GET http://127.0.0.1/\r\n");
    Project.Write("b.HTTP", "GET http://127.0.0.1/\r\n");
    Project.Write("me.rest", "GET http://127.0.0.1/\r\n");
    Project.Write("me.http", "GET http://127.0.0.1/\r\n");
    OpenProject();
    EXPECT_EQ(TreeShape(), (QStringList{"a", "b.HTTP", "me.http", "me"}))
        << "a file of several requests shows its extension";

    Answer("batch");
    ChooseFromMenu(Action("project_new_http_file"));
    EXPECT_EQ(Dialogs.Log.back().text, "File name (without .http):");
    EXPECT_TRUE(fs::is_regular_file(Project.Path() / "batch.http"));

    Answer("jobs");
    ChooseFromMenu(Action("project_rename"));
    EXPECT_EQ(Dialogs.Log.back().initialText, "batch") << "the name is asked for without extension";
    EXPECT_TRUE(fs::is_regular_file(Project.Path() / "jobs.http"));
    EXPECT_EQ(Requests().Path(), ProjectPath("jobs.http"));
    EXPECT_EQ(Tree()->currentItem()->text(0), "jobs.http");

    Answer("jobs2");
    ChooseFromMenu(Action("project_duplicate"));
    EXPECT_EQ(Dialogs.Log.back().initialText, "jobs_copy");
    EXPECT_TRUE(fs::is_regular_file(Project.Path() / "jobs2.http"));
}

TEST_F(HttpFileWindowTest, AMarkerBesideEachRequestLineSendsThatRequest) {
    KeepAliveServer server({"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"});
    Project.Write("service.http", "### First\r\nGET " + server.Url("/first") +
                                      "\r\n\r\n### Second\r\n# a comment\r\nGET " +
                                      server.Url("/second") + "\r\n");
    Project.Write("plain.rest", "GET " + server.Url("/plain") + "\r\n");
    OpenProject();
    Select(Node({"service.http"}));
    const auto marked = [this](int line) {
        return (Editor()->markersAtLine(line) & (1 << SendMarkers::PlainMarker)) != 0;
    };
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(4));
    EXPECT_TRUE(marked(5));

    Editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(Editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                      Editor()->positionFromLineIndex(0, 0)),
              HighlighterLexer::SeparatorStyle)
        << "the .http colours";

    emit Editor()->marginClicked(SendMarkers::Margin, 5, Qt::NoModifier);
    WaitForAnswer();
    EXPECT_EQ(server.Requests().at(0).Bytes.rfind("GET /second HTTP/1.1\r\n", 0), 0u);

    Select(Node({"plain"}));
    EXPECT_FALSE(marked(0)) << "a .rest file has one request and no markers";
}

TEST_F(HttpFileWindowTest, TheRequestsOfAProjectsHttpFilesShareTheirConnections) {
    KeepAliveServer server({OkAnswer("ok")});
    Project.Write("run.http",
                  "GET " + server.Url("/a") + "\r\n\r\n###\r\nGET " + server.Url("/b") + "\r\n");
    Project.Write("alone.rest", "GET " + server.Url("/c") + "\r\n");
    OpenProject();
    const auto send = [this](const char* caption, int line) {
        Select(Node({caption}));
        Editor()->setCursorPosition(line, 0);
        Action("request_send")->trigger();
        WaitForAnswer();
    };
    send("run.http", 0);
    send("run.http", 3);
    EXPECT_EQ(server.Connections(), 1u) << "the second request took the first one's connection";
    EXPECT_EQ(server.Requests().at(1).Bytes.find("Connection: close"), std::string::npos);

    send("alone", 0);
    EXPECT_EQ(server.Connections(), 2u) << "a .rest request goes alone, as written";
    EXPECT_NE(server.Requests().at(2).Bytes.find("\r\nConnection: close\r\n"), std::string::npos);

    TempFolder other;
    other.Write("run.http", "GET " + server.Url("/d") + "\r\n");
    Window->OpenFolder(QString::fromStdString(other.Path().string()));
    Select(Node({"run.http"}));
    Action("request_send")->trigger();
    WaitForAnswer();
    EXPECT_EQ(server.Connections(), 3u) << "another project opens its own";
}

} // namespace
