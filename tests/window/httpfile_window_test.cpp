// Files of several requests in the window: listed in the tree, created from the menu, and F5
// sends the request under the caret, chained requests included.
#include "editor/highlighterlexer.h"
#include "support/loopbackserver.h"
#include "window/commandwindow.h"

#include <QDeadlineTimer>

namespace fs = std::filesystem;

namespace {

using HttpFileWindowTest = CommandWindowTest;

void WaitForAnswer(TForm1& form) {
    QDeadlineTimer deadline(60000);
    while (form.RequestThread != nullptr && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    ASSERT_EQ(form.RequestThread, nullptr) << "the request did not complete";
}

TEST_F(HttpFileWindowTest, F5SendsTheRequestUnderTheCaretWithItsChainedLogin) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n{\"token\": \"t-42\"}",
                           "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"});
    Project.Write("service.http", "### Log in\r\n# @name login\r\nPOST " + server.Url("/login") +
                                      "\r\n\r\n### Users\r\nGET " + server.Url("/users") +
                                      "\r\nAuthorization: Bearer "
                                      "{{login.response.body.$.token}}\r\n");
    OpenProject();
    Select(Node({"service"}));
    Form->SynEditSend->setCursorPosition(5, 3);

    Form->actSend->trigger();
    WaitForAnswer(*Form);

    EXPECT_EQ(server.Request(0).rfind("POST /login HTTP/1.1\r\n", 0), 0u) << "login first";
    EXPECT_NE(server.Request(1).find("Authorization: Bearer t-42\r\n"), std::string::npos);
    EXPECT_TRUE(Form->StatusText().startsWith("Users  |  HTTP 200"))
        << Form->StatusText().toStdString();
    EXPECT_TRUE(Form->SynEditResult->TextBytes().ends_with("--- Body ---\r\n\r\n[\r\n]\r\n"))
        << "the answer shown is laid out";
}

TEST_F(HttpFileWindowTest, HttpFilesAreListedCreatedAndRenamedWithTheirExtension) {
    Project.Write("a.rest", "GET http://127.0.0.1/\r\n");
    Project.Write("b.HTTP", "GET http://127.0.0.1/\r\n");
    OpenProject();
    EXPECT_EQ(TreeShape(), (QStringList{"a", "b"}));

    Answer("batch");
    ChooseFromMenu(Form->actNewHttpFile);
    EXPECT_EQ(Dialogs.Log.back().text, "File name (without .http):");
    EXPECT_TRUE(fs::is_regular_file(Project.Path() / "batch.http"));

    Answer("jobs");
    ChooseFromMenu(Form->actRename);
    EXPECT_TRUE(fs::is_regular_file(Project.Path() / "jobs.http"));
    EXPECT_EQ(Form->CurrentFile, ProjectPath("jobs.http"));
}

TEST_F(HttpFileWindowTest, AMarkerBesideEachRequestLineSendsThatRequest) {
    LoopbackServer server({"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"});
    Project.Write("service.http", "### First\r\nGET " + server.Url("/first") +
                                      "\r\n\r\n### Second\r\n# a comment\r\nGET " +
                                      server.Url("/second") + "\r\n");
    Project.Write("plain.rest", "GET " + server.Url("/plain") + "\r\n");
    OpenProject();
    Select(Node({"service"}));
    const auto marked = [this](int line) {
        return (Form->SynEditSend->markersAtLine(line) & (1 << TForm1::SendMarker)) != 0;
    };
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(4));
    EXPECT_TRUE(marked(5));

    Form->SynEditSend->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(Form->SynEditSend->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                               Form->SynEditSend->positionFromLineIndex(0, 0)),
              HighlighterLexer::SeparatorStyle)
        << "the .http colours";

    Form->SendMarkerClicked(TForm1::SendMarginNumber, 5);
    WaitForAnswer(*Form);
    EXPECT_EQ(server.Request(0).rfind("GET /second HTTP/1.1\r\n", 0), 0u);

    Select(Node({"plain"}));
    EXPECT_FALSE(marked(0)) << "a .rest file has one request and no markers";
}

} // namespace
