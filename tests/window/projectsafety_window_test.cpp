// The window never loses or misplaces the user's work: files changed outside, answers that
// arrive for another file, the status line.
#include "support/compressedbodies.h"
#include "support/loopbackserver.h"
#include "window/commandwindow.h"
#include "window/statusarea.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

namespace fs = std::filesystem;

namespace {

constexpr char Request[] = "GET http://127.0.0.1/a\r\n";

class ProjectSafetyTest : public CommandWindowTest {
protected:
    // Another program writes the file; its time moves on so that the change shows even on
    // a file system with coarse times.
    void WriteOutside(const std::string& relative, const std::string& bytes) {
        const fs::path path = Project.Path() / relative;
        const auto before = fs::last_write_time(path);
        Project.Write(relative, bytes);
        fs::last_write_time(path, before + std::chrono::seconds(2));
    }

    std::string ResultText() const { return std::string(ResultView()->TextBytes()); }
};

TEST_F(ProjectSafetyTest, AnUnmodifiedFileChangedOutsideIsReadAgainNotOverwritten) {
    Project.Write("a.rest", Request);
    Project.Write("b.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    WriteOutside("a.rest", "GET http://127.0.0.1/changed\r\n");

    Action("project_refresh")->trigger();
    RunPosted();

    EXPECT_EQ(ReadBytes(Project.Path() / "a.rest"), "GET http://127.0.0.1/changed\r\n");
    EXPECT_EQ(EditorText(), "GET http://127.0.0.1/changed\r\n");
    EXPECT_TRUE(Dialogs.Log.empty());

    WriteOutside("a.rest", "GET http://127.0.0.1/again\r\n");
    Projects().TakeOutsideChanges();
    EXPECT_EQ(EditorText(), "GET http://127.0.0.1/again\r\n") << "without F9";
}

TEST_F(ProjectSafetyTest, AModifiedFileChangedOutsideAsksWhoseTextWins) {
    struct Case {
        DialogSeam::Choice answer;
        std::string onDisk;
        QString currentFile;
        std::string editor;
    };
    const std::string theirs = "GET http://127.0.0.1/theirs\r\n";
    const Case cases[] = {
        {DialogSeam::Choice::First, std::string("X") + Request, ProjectPath("b.rest"), Request},
        {DialogSeam::Choice::Second, theirs, ProjectPath("b.rest"), Request},
        {DialogSeam::Choice::Cancel, theirs, ProjectPath("a.rest"), std::string("X") + Request},
    };
    for (const Case& test : cases) {
        Project.Write("a.rest", Request);
        Project.Write("b.rest", Request);
        OpenProject();
        Select(Node({"a"}));
        Type("X");
        WriteOutside("a.rest", theirs);
        Dialogs.Log.clear();
        Dialogs.ChooseAnswers = {test.answer};

        Select(Node({"b"}));

        ASSERT_EQ(Dialogs.Log.size(), 1u);
        EXPECT_EQ(Dialogs.Log[0].text,
                  "The file was changed outside Korvane:\r\n" + ProjectPath("a.rest") +
                      "\r\nKeep your text and write it over the file, or take the file's "
                      "version and discard your text?");
        EXPECT_EQ(Dialogs.Log[0].initialText, "Keep My Text|Take the File's Version");
        EXPECT_EQ(ReadBytes(Project.Path() / "a.rest"), test.onDisk);
        EXPECT_EQ(Requests().Path(), test.currentFile);
        EXPECT_EQ(EditorText(), test.editor);
        EXPECT_EQ(Tree()->currentItem(),
                  Requests().Path() == ProjectPath("a.rest") ? Node({"a"}) : Node({"b"}))
            << "a cancelled switch selects the open file again";
    }
}

TEST_F(ProjectSafetyTest, AModifiedFileDeletedOutsideIsOfferedToBeWrittenBack) {
    Project.Write("a.rest", Request);
    Project.Write("b.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    fs::remove(Project.Path() / "a.rest");
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};

    Select(Node({"b"}));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].initialText, "Write It Back|Discard My Text");
    EXPECT_EQ(ReadBytes(Project.Path() / "a.rest"), std::string("X") + Request);
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
}

TEST_F(ProjectSafetyTest, ChangesOutsideShowInTheTreeWithoutLosingItsShape) {
    Project.Write("users/list.rest", Request);
    Project.Write("a.rest", Request);
    OpenProject();
    Node({"users"})->setExpanded(true);
    Select(Node({"users", "list"}));
    Type("X");

    Project.Write("users/create.rest", Request);
    Project.MakeFolder("orders");
    Projects().TakeOutsideChanges();

    EXPECT_EQ(TreeShape(), (QStringList{"orders", "users", "users/create", "users/list", "a"}));
    EXPECT_TRUE(Node({"users"})->isExpanded());
    EXPECT_EQ(Tree()->currentItem(), Node({"users", "list"}));
    EXPECT_EQ(EditorText(), std::string("X") + Request) << "the edits stay, unsaved";
    EXPECT_EQ(ReadBytes(Project.Path() / "users/list.rest"), Request);
}

TEST_F(ProjectSafetyTest, AnAnswerGoesToTheFileThatSentItAndComesBackWithIt) {
    LoopbackServer server({"HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"});
    Project.Write("users/create-user.rest", "POST " + server.Url("/users") + "\r\n");
    Project.Write("other.rest", Request);
    OpenProject();
    Select(Node({"users", "create-user"}));

    Action("request_send")->trigger();
    // The answer is taken from the event loop, so the switch comes first.
    SelectQuietly(Node({"other"}));
    Requests().Open(ProjectPath("other.rest"));
    ResultView()->SetTextBytes("the other file's own result");
    WaitForAnswer();

    EXPECT_EQ(StatusText(), "Answer for users/create-user.rest: HTTP 201");
    EXPECT_EQ(ResultText(), "the other file's own result");

    Select(Node({"users", "create-user"}));
    EXPECT_EQ(ResultText(), "HTTP 201\r\n\r\nContent-Length: 2\r\n\r\n--- Body ---\r\n\r\nok\r\n");
    Select(Node({"other"}));
    EXPECT_TRUE(ResultView()->IsEmpty()) << "no answer yet for this file";
}

TEST_F(ProjectSafetyTest, TheStatusLineIsOnePlainLineThatNeverWidensTheWindow) {
    Window->resize(800, 600);
    Window->show();
    const int width = Window->width();
    const QString longText =
        "HTTP 200  |  GET http://127.0.0.1/" + QString(3000, 'x') + "<b>bold</b>";

    Window->findChild<StatusArea*>()->ShowMessage(longText);
    QCoreApplication::processEvents();

    EXPECT_EQ(Window->width(), width);
    EXPECT_EQ(StatusText(), longText);
    const auto* label = Find<QLabel>("status_message");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_FALSE(label->text().contains('\n'));
}

TEST_F(ProjectSafetyTest, RenameAndDeleteNeverLeaveAGonePathInTheStatusLine) {
    Project.Write("api/a.rest", Request);
    OpenProject();
    Select(Node({"api", "a"}));
    SelectQuietly(Node({"api"}));
    Answer("v2");
    RunFromMenu("project_rename");
    EXPECT_EQ(StatusText(), ProjectPath("v2/a.rest"));

    Dialogs.ConfirmAnswers = {true};
    RunFromMenu("project_delete");
    EXPECT_EQ(StatusText(), "Ready");
}

TEST_F(ProjectSafetyTest, SaveAnswerAsWritesTheBodyExactlyAsReceived) {
    const std::string binary("\x89PNG\r\n\x1A\n\0\xFF\r\nend", 16);
    LoopbackServer server(
        {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 16\r\n\r\n" + binary,
         "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"data.json\"\r\n"
         "Content-Length: 9\r\n\r\n{\"a\":[1]}"});
    Project.Write("logo.rest", "GET " + server.Url("/images/logo.png?size=2") + "\r\n");
    Project.Write("data.rest", "GET " + server.Url("/export") + "\r\n");
    OpenProject();
    struct Case {
        const char* file;
        const char* suggested;
        std::string saved;
    };
    const Case cases[] = {{"logo", "logo.png", binary}, {"data", "data.json", "{\"a\":[1]}"}};
    for (const Case& c : cases) {
        Select(Node({c.file}));
        Action("request_send")->trigger();
        WaitForAnswer();
        const fs::path target = Project.Path() / "saved" / c.suggested;
        fs::create_directories(target.parent_path());
        Dialogs.Log.clear();
        Dialogs.SaveFileAnswers = {QString::fromStdString(target.string())};

        Action("answer_save_as")->trigger();

        ASSERT_EQ(Dialogs.Log.size(), 1u);
        EXPECT_EQ(Dialogs.Log[0].initialText, ProjectPath(c.suggested));
        EXPECT_EQ(ReadBytes(target), c.saved) << c.file << ": as received, not as shown";
    }
}

TEST_F(ProjectSafetyTest, ACompressedAnswerIsSavedAsItCameOrDecodedAsTheUserChooses) {
    const std::string text = "plain text, packed";
    const std::string packed = Gzipped(text);
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                           std::to_string(packed.size()) + "\r\n\r\n" + packed});
    Project.Write("packed.rest", "GET " + server.Url("/notes.txt") + "\r\n");
    OpenProject();
    Select(Node({"packed"}));
    Action("request_send")->trigger();
    WaitForAnswer();
    const std::pair<DialogSeam::Choice, std::string> cases[] = {{DialogSeam::Choice::First, packed},
                                                                {DialogSeam::Choice::Second, text}};
    for (const auto& [choice, saved] : cases) {
        const fs::path target = Project.Path() / "notes.txt";
        Dialogs.ChooseAnswers = {choice};
        Dialogs.SaveFileAnswers = {QString::fromStdString(target.string())};
        Action("answer_save_as")->trigger();
        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Choose).back(),
                  "The answer's body came in gzip. Save it as it came, or decoded?");
        EXPECT_EQ(ReadBytes(target), saved);
    }
}

} // namespace
