// The history of answers in the window: every answer is kept, listed newest first, filtered,
// opened read-only, sent again and compared; credentials and private values are masked; a
// request kept out with "# @no-log" stays out; a database that cannot be used turns the history
// off with one message and sending goes on.
#include "history/historystore.h"
#include "support/loopbackanswers.h"
#include "support/loopbackserver.h"
#include "support/windowfixture.h"
#include "window/compareview.h"
#include "window/historypane.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class HistoryWindowTest : public WindowTest {
protected:
    std::filesystem::path Database() const {
        return Temp.Path() / "appdata" / "Korvane" / "history.sqlite";
    }
    HistoryPane& History() const { return *Window->findChild<HistoryPane*>(); }
    QTreeView& List() const { return *History().List(); }
    // Opens a project folder holding the given files and opens the first.
    void OpenProject(const std::vector<std::pair<std::string, std::string>>& files) {
        const std::filesystem::path folder = Folder("project");
        for (const auto& [name, text] : files) {
            WriteFile(folder / name, text);
        }
        Window->OpenFolder(Q(folder));
        Requests().Open(Q(folder / files.front().first));
    }
    void Send() {
        Action("request_send")->trigger();
        WaitForAnswer();
    }
    // Runs the event loop until the list shows `rows` entries.
    void WaitForRows(int rows) const {
        QDeadlineTimer deadline(60000);
        while (List().model()->rowCount() != rows && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ASSERT_EQ(List().model()->rowCount(), rows);
    }
    QString Cell(int row, int column) const {
        return List().model()->index(row, column).data().toString();
    }
    void SelectRows(std::initializer_list<int> rows) const {
        List().selectionModel()->clearSelection();
        for (const int row : rows) {
            List().selectionModel()->select(List().model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
            List().selectionModel()->setCurrentIndex(List().model()->index(row, 0),
                                                     QItemSelectionModel::NoUpdate);
        }
    }
    // The entries as the database holds them, newest first.
    std::vector<HistoryEntry> StoredEntries() const {
        auto opened = HistoryStore::Open(Database());
        auto& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
        const auto listed = store.List(HistoryFilter());
        std::vector<HistoryEntry> entries;
        for (const HistorySummary& row : std::get<std::vector<HistorySummary>>(listed)) {
            entries.push_back(*store.Load(row.Id));
        }
        return entries;
    }
};

TEST_F(HistoryWindowTest, AnswersAreKeptNewestFirstOpenedReadOnlySentAgainAndCompared) {
    LoopbackServer server(
        {OkAnswer(R"({"id":7,"token":"s3cret-value"})", "Content-Type: application/json\r\n"),
         "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"});
    CreateWindow();
    OpenProject({{"items.rest", WithHost("GET http://{host}/items\r\n"
                                         "Authorization: Bearer {{token}}\r\n",
                                         server)},
                 {"http-client.env.json", R"({"dev": {"token": "public"}})"},
                 {"http-client.private.env.json", R"({"dev": {"token": "s3cret-value"}})"}});
    Environments()->setCurrentIndex(1);
    Action("view_history")->trigger();
    Send();
    WaitForRows(1);
    Send();
    WaitForRows(2);

    EXPECT_EQ(Cell(0, 3), "404");
    EXPECT_EQ(Cell(1, 3), "200");
    EXPECT_EQ(Cell(1, 1), "GET");
    EXPECT_EQ(Cell(1, 5), "items.rest");
    EXPECT_TRUE(Cell(1, 2).endsWith("/items")) << Cell(1, 2).toStdString();

    const std::vector<HistoryEntry> stored = StoredEntries();
    ASSERT_EQ(stored.size(), 2u);
    const HistoryEntry& first = stored[1];
    for (const std::string* text :
         {&first.RequestText, &first.SentRequest, &first.ResultHead, &first.Body}) {
        EXPECT_EQ(text->find("s3cret-value"), std::string::npos) << *text;
    }
    EXPECT_NE(first.SentRequest.find("Authorization: Bearer ***"), std::string::npos)
        << first.SentRequest;
    EXPECT_EQ(first.Body, R"({"id":7,"token":"***"})");

    SelectRows({1});
    Action("history_open")->trigger();
    EXPECT_EQ(std::string(ResultView()->TextBytes()).substr(0, 8), "HTTP 200");
    EXPECT_NE(ResultView()->TextBytes().find("\"id\" : 7"), std::string::npos)
        << "a JSON body is laid out as a new answer's";
    EXPECT_TRUE(Outcome()->text().startsWith("200 OK")) << Outcome()->text().toStdString();
    EXPECT_TRUE(Outcome()->text().contains("sent ")) << Outcome()->text().toStdString();

    // Its placeholder was kept as written, and fills in from the environment chosen now.
    Action("history_send_again")->trigger();
    ASSERT_TRUE(Requests().IsSending()) << StatusText().toStdString();
    WaitForAnswer();
    EXPECT_NE(server.Request(2).find("Authorization: Bearer s3cret-value\r\n"), std::string::npos)
        << server.Request(2);
    WaitForRows(3);

    SelectRows({1, 2});
    ASSERT_TRUE(Action("history_compare")->isEnabled());
    Action("history_compare")->trigger();
    CompareView* compared = Window->findChild<CompareView*>();
    ASSERT_NE(compared, nullptr);
    QSignalSpy done(compared, &CompareView::Compared);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_NE(compared->LeftView()->TextBytes().find("HTTP 200"), std::string::npos)
        << "the older answer is on the left";
    EXPECT_FALSE(compared->Rows().empty());
}

TEST_F(HistoryWindowTest, FiltersSendAgainAndDelete) {
    LoopbackServer server({OkAnswer("one"), OkAnswer("two"), OkAnswer("three")});
    CreateWindow();
    OpenProject({{"a.rest", WithHost("GET http://{host}/alpha\r\n", server)},
                 {"b.rest", WithHost("POST http://{host}/beta\r\n\r\nx=1", server)}});
    Action("view_history")->trigger();
    Send();
    WaitForRows(1);
    Requests().Open(Q(Temp.Path() / "project" / "b.rest"));
    Send();
    WaitForRows(2);

    Find<QLineEdit>("history_filter")->setText("ALPHA");
    EXPECT_EQ(List().model()->rowCount(), 1);
    Find<QLineEdit>("history_filter")->clear();
    Find<QComboBox>("history_method")->setCurrentText("POST");
    ASSERT_EQ(List().model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 5), "b.rest");
    Find<QComboBox>("history_method")->setCurrentIndex(0);
    Find<QComboBox>("history_status")->setCurrentText("4xx");
    EXPECT_EQ(List().model()->rowCount(), 0);
    Find<QComboBox>("history_status")->setCurrentIndex(0);

    // The GET of a.rest goes again as a request of no file, exactly as it was written.
    SelectRows({1});
    Action("history_send_again")->trigger();
    ASSERT_TRUE(Requests().IsSending()) << StatusText().toStdString();
    WaitForAnswer();
    WaitForRows(3);
    EXPECT_EQ(server.Request(2).substr(0, 16), "GET /alpha HTTP/");
    EXPECT_EQ(Requests().Path(), QString());
    EXPECT_EQ(Cell(0, 5), "");

    SelectRows({0});
    Action("history_delete")->trigger();
    EXPECT_EQ(List().model()->rowCount(), 2);
    Dialogs.ConfirmAnswers.push_back(true);
    Action("history_delete_all")->trigger();
    EXPECT_EQ(List().model()->rowCount(), 0);
    EXPECT_TRUE(StoredEntries().empty());
}

TEST_F(HistoryWindowTest, EachRequestOfARunIsKeptButThoseMarkedNoLog) {
    LoopbackServer server({OkAnswer("first"), OkAnswer("second")});
    CreateWindow();
    OpenProject({{"run.http", WithHost("### one\r\nGET http://{host}/one\r\n\r\n"
                                       "### two\r\n# @no-log\r\nGET http://{host}/two\r\n\r\n"
                                       "### three\r\nGET http://{host}/three\r\n",
                                       server)}});
    Action("view_history")->trigger();
    Action("request_run_all")->trigger();
    WaitForAnswer();
    WaitForRows(2);

    const std::vector<HistoryEntry> stored = StoredEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].RequestText, WithHost("### one\r\nGET http://{host}/one\r\n\r\n", server));
    EXPECT_EQ(stored[0].RequestText, WithHost("### three\r\nGET http://{host}/three\r\n", server));
}

TEST_F(HistoryWindowTest, AnUnusableDatabaseTurnsTheHistoryOffAndSendingGoesOn) {
    LoopbackServer server({OkAnswer("fine")});
    WriteFile(Database(), std::string(8192, 'x'));
    CreateWindow();
    OpenProject({{"a.rest", WithHost("GET http://{host}/\r\n", server)}});
    Action("view_history")->trigger();
    QLabel* problem = Find<QLabel>("history_problem");
    QDeadlineTimer deadline(60000);
    while (problem->text().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(problem->text().startsWith("History is off: ")) << problem->text().toStdString();

    Send();
    EXPECT_NE(ResultView()->TextBytes().find("fine"), std::string::npos);
    EXPECT_EQ(List().model()->rowCount(), 0);
    for (const auto& shown : Dialogs.Log) {
        ADD_FAILURE() << "no dialog holds up the user: " << shown.text.toStdString();
    }
}

TEST_F(HistoryWindowTest, NothingIsKeptWhileKeepingIsOff) {
    LoopbackServer server({OkAnswer("fine")});
    WriteSettings("[History]\r\nKeep=0\r\n");
    CreateWindow();
    OpenProject({{"a.rest", WithHost("GET http://{host}/\r\n", server)}});
    EXPECT_FALSE(Action("history_keep")->isChecked());
    Send();
    EXPECT_FALSE(std::filesystem::exists(Database()));
    EXPECT_TRUE(Find<QLabel>("history_problem")->text().contains("View > Keep History"));
}

} // namespace
