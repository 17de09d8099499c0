// Tests in request files in the window: F5 and Run All run the scripts and checks of the
// requests of a .http file, the Tests tab lists how they went, the send markers show it, and
// the globals the scripts set fill the project's later requests.
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"
#include "support/loopbackserver.h"
#include "window/commandwindow.h"
#include "window/sendmarkers.h"
#include "window/testsview.h"

#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int Plain = 1 << SendMarkers::PlainMarker;
constexpr int Passed = 1 << SendMarkers::PassedMarker;
constexpr int Failed = 1 << SendMarkers::FailedMarker;

const std::string JsonType = "Content-Type: application/json\r\n";

class RequestTestsWindowTest : public CommandWindowTest {
protected:
    // Sends the request at `line` (counted from 0) of the open file, as F5 does.
    void SendAt(int line) {
        Editor()->setCursorPosition(line, 0);
        Action("request_send")->trigger();
        WaitForAnswer();
    }

    void RunAll() {
        Action("request_run_all")->trigger();
        WaitForAnswer();
    }

    QTreeWidget* TestRows() const { return Answers().Tests()->Rows(); }

    // The rows of the Tests tab as "name | outcome", those under a request indented.
    QStringList Rows() const {
        QStringList rows;
        for (int index = 0; index < TestRows()->topLevelItemCount(); ++index) {
            const QTreeWidgetItem* request = TestRows()->topLevelItem(index);
            rows << request->text(TestsView::NameColumn) + " | " +
                        request->text(TestsView::OutcomeColumn);
            for (int child = 0; child < request->childCount(); ++child) {
                rows << "  " + request->child(child)->text(TestsView::NameColumn) + " | " +
                            request->child(child)->text(TestsView::OutcomeColumn);
            }
        }
        return rows;
    }

    // The send marker beside a line (counted from 0): Plain, Passed, Failed or 0.
    int MarkerAt(int line) const { return Editor()->markersAtLine(line) & SendMarkers::AnyMarker; }

    int CaretLine() const {
        int line = 0;
        int index = 0;
        Editor()->getCursorPosition(&line, &index);
        return line;
    }

    // A file of three requests: one whose check passes, one whose check fails, and one that
    // fails before it is sent.
    void WriteRunFile(const KeepAliveServer& server) {
        Project.Write("run.http", "### First\r\nGET " + server.Url("/first") +
                                      "\r\n\r\n?? status == 200\r\n\r\n"
                                      "### Second\r\nGET " +
                                      server.Url("/second") +
                                      "\r\n\r\n?? status == 201\r\n\r\n"
                                      "### Third\r\nGET " +
                                      server.Url("/third/{{missing}}") + "\r\n");
    }
};

TEST_F(RequestTestsWindowTest, F5ListsTheChecksTestsAndLogOfTheRequestAndColoursItsMarker) {
    KeepAliveServer server({OkAnswer(R"({"items": []})", JsonType)});
    Project.Write("items.http",
                  "### Items\r\nGET " + server.Url("/items") +
                      "\r\n\r\n?? status == 200\r\n"
                      "> {% client.test('two items', () => client.assert("
                      "response.body.items.length === 2, 'got ' + response.body.items.length)); "
                      "client.log('items seen'); %}\r\n"
                      "\r\n### Other\r\nGET " +
                      server.Url("/other") + "\r\n");
    OpenProject();
    Select(Node({"items.http"}));

    SendAt(1);

    EXPECT_EQ(Rows(), (QStringList{"\u2717 Items | HTTP 200", "  \u2713 status == 200 | ",
                                   "  \u2717 two items | got 0", "  log | items seen"}));
    EXPECT_TRUE(Find<QLabel>("tests_heading")->text().startsWith("items.http"));
    EXPECT_TRUE(StatusText().endsWith("  |  Tests: 1 passed, 1 failed"))
        << StatusText().toStdString();
    EXPECT_EQ(MarkerAt(1), Failed);
    EXPECT_EQ(MarkerAt(7), Plain) << "a request that did not run";

    // An edit puts the plain markers back, beside the lines the requests stand on now.
    Type("\r\n");
    QDeadlineTimer deadline(10000);
    while (MarkerAt(2) != Plain && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(MarkerAt(2), Plain);
    EXPECT_EQ(MarkerAt(1), 0);
    EXPECT_EQ(MarkerAt(8), Plain);
}

TEST_F(RequestTestsWindowTest, AGlobalAHandlerSetsFillsTheLaterRequestsOfOtherFiles) {
    KeepAliveServer server({OkAnswer(R"({"token": "t-7"})", JsonType), OkAnswer("[]")});
    Project.Write("login.http", "### Log in\r\nPOST " + server.Url("/login") +
                                    "\r\n\r\n> {% client.global.set('token', "
                                    "response.body.token); %}\r\n");
    Project.Write("items.http",
                  "GET " + server.Url("/items") + "\r\nAuthorization: Bearer {{token}}\r\n");
    Project.Write("plain.rest",
                  "GET " + server.Url("/plain") + "\r\nAuthorization: Bearer {{token}}\r\n");
    OpenProject();

    Select(Node({"login.http"}));
    SendAt(1);
    Select(Node({"items.http"}));
    SendAt(0);
    Select(Node({"plain"}));
    SendAt(0);

    ASSERT_EQ(server.Requests().size(), 3u) << ResultView()->TextBytes();
    EXPECT_NE(server.Requests().at(1).Bytes.find("\r\nAuthorization: Bearer t-7\r\n"),
              std::string::npos);
    EXPECT_NE(server.Requests().at(2).Bytes.find("\r\nAuthorization: Bearer t-7\r\n"),
              std::string::npos)
        << "a request of a .rest file too";
}

TEST_F(RequestTestsWindowTest, ScriptGlobalsListsTheGlobalsAndClearsThem) {
    KeepAliveServer server({OkAnswer(R"({"token": "t-7"})", JsonType)});
    Project.Write("service.http", "POST " + server.Url("/login") +
                                      "\r\n\r\n> {% client.global.set('token', "
                                      "response.body.token); %}\r\n\r\n###\r\nGET " +
                                      server.Url("/items") +
                                      "\r\nAuthorization: Bearer {{token}}\r\n");
    OpenProject();
    Select(Node({"service.http"}));
    SendAt(0);

    Action("view_script_globals")->trigger();
    auto* list = Find<QListWidget>("script_globals_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "token = t-7");

    Find<QPushButton>("script_globals_clear")->click();
    EXPECT_EQ(list->count(), 0);
    SendAt(5);
    EXPECT_EQ(server.Requests().size(), 1u) << "the cleared global no longer fills {{token}}";
    EXPECT_NE(ResultView()->TextBytes().find("{{token}} is not defined"), std::string::npos)
        << ResultView()->TextBytes();
}

TEST_F(RequestTestsWindowTest, RunAllSendsEveryRequestInOrderAndSumsThemUp) {
    KeepAliveServer server({OkAnswer("first"), OkAnswer("second")});
    WriteRunFile(server);
    Project.Write("plain.rest", "GET " + server.Url("/plain") + "\r\n");
    OpenProject();
    Select(Node({"plain"}));
    EXPECT_FALSE(Action("request_run_all")->isEnabled()) << "a file of one request";
    Select(Node({"run.http"}));
    ASSERT_TRUE(Action("request_run_all")->isEnabled());

    Action("request_run_all")->trigger();
    EXPECT_FALSE(Action("request_run_all")->isEnabled()) << "one run at a time";
    WaitForAnswer();

    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests().at(0).Bytes.rfind("GET /first HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.Requests().at(1).Bytes.rfind("GET /second HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(StatusText(), "Run All: tests 1 passed, 1 failed; requests 2 answered, 1 failed");
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 5) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.mid(0, 4),
              (QStringList{"\u2713 First | HTTP 200", "  \u2713 status == 200 | ",
                           "\u2717 Second | HTTP 200",
                           "  \u2717 status == 201 | status is 200, expected == 201"}));
    EXPECT_TRUE(rows.at(4).startsWith("\u2717 Third | Error: ")) << rows.at(4).toStdString();
    EXPECT_NE(ResultView()->TextBytes().find("{{missing}} is not defined"), std::string::npos)
        << "the answer shown is the last request's";
    EXPECT_EQ(MarkerAt(1), Passed);
    EXPECT_EQ(MarkerAt(6), Failed);
    EXPECT_EQ(MarkerAt(11), Failed);
    EXPECT_TRUE(Action("request_run_all")->isEnabled());
}

TEST_F(RequestTestsWindowTest, RunAllStopsAtTheRequestItsCancelReached) {
    std::unique_ptr<LoopbackServer> server = LoopbackServer::Silent();
    Project.Write("run.http",
                  "GET " + server->Url("/a") + "\r\n\r\n###\r\nGET " + server->Url("/b") + "\r\n");
    OpenProject();
    Select(Node({"run.http"}));

    Action("request_run_all")->trigger();
    server->WaitForRequestStart(0);
    Action("request_cancel")->trigger();
    WaitForAnswer();

    EXPECT_EQ(StatusText(), "Run All cancelled after 1 of 2 requests: tests 0 passed, 0 failed; "
                            "requests 0 answered, 1 failed");
    EXPECT_EQ(TestRows()->topLevelItemCount(), 1);
    EXPECT_EQ(server->StopAndCountConnections(), 1u);
}

TEST_F(RequestTestsWindowTest, DoubleClickOrEnterOnARowPutsTheCaretOnItsLine) {
    KeepAliveServer server({OkAnswer("ok")});
    WriteRunFile(server);
    Project.Write("plain.rest", "GET " + server.Url("/plain") + "\r\n");
    OpenProject();
    Select(Node({"run.http"}));
    RunAll();
    Window->show();
    Find<QTabWidget>("answer_tabs")->setCurrentWidget(Answers().Tests());
    Select(Node({"plain"}));

    QTreeWidgetItem* failedCheck = TestRows()->topLevelItem(1)->child(0);
    // A double-click comes after the click of its first press.
    const QPoint point = TestRows()->visualItemRect(failedCheck).center();
    QTest::mouseClick(TestRows()->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(TestRows()->viewport(), Qt::LeftButton, {}, point);

    EXPECT_EQ(Requests().Path(), ProjectPath("run.http")) << "the file of the run opens";
    EXPECT_EQ(CaretLine(), 8) << "the line of the check";

    TestRows()->setCurrentItem(TestRows()->topLevelItem(2));
    QTest::keyClick(TestRows(), Qt::Key_Return);
    EXPECT_EQ(CaretLine(), 11) << "the request line of the third request";
}

} // namespace
