#include "window/projectwindow.h"

#include <QAction>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::pair<int, int> Caret(const CodeEditor* editor) {
    int line = -1;
    int index = -1;
    editor->getCursorPosition(&line, &index);
    return {line, index};
}

} // namespace

TEST_F(ProjectWindowTest, SelectingAFileLoadsItsBytesUnchanged) {
    const std::string bytes = "\xEF\xBB\xBFGET http://x\nAccept: */*\r\n\r\n{\"a\":1}";
    Project.Write("ping.rest", bytes);
    OpenProject();
    ResultView()->SetTextBytes("HTTP 200");
    Action("request_send")->setEnabled(false);

    Select(Node({"ping"}));

    EXPECT_EQ(Requests().Path(), ProjectPath("ping.rest"));
    EXPECT_EQ(EditorText(), bytes.substr(3)) << "the byte order mark is the file's, not text";
    EXPECT_EQ(Caret(Editor()), std::make_pair(0, 0));
    EXPECT_TRUE(ResultView()->IsEmpty());
    EXPECT_EQ(StatusText(), ProjectPath("ping.rest"));
    EXPECT_TRUE(Action("request_send")->isEnabled());
}

TEST_F(ProjectWindowTest, AFileOnlyLookedAtStaysAsItIsAndAnEditKeepsItsLayout) {
    struct Case {
        std::string loaded;
        std::string edited;
    };
    const Case cases[] = {
        {"GET http://x\nA: b\n", "XGET http://x\nA: b\n"},
        {"GET http://x\rA: b", "XGET http://x\rA: b\r"},
        {"GET http://x\r\n\r\nbody\r\n", "XGET http://x\r\n\r\nbody\r\n"},
        {"\xEF\xBB\xBFGET http://x", "\xEF\xBB\xBFXGET http://x\n"},
        {"GET http://x  ", "XGET http://x\n"},
        {"", "X\n"},
    };
    Project.Write("other.rest", "");
    const auto inode = [](const std::filesystem::path& file) {
        struct stat status {};
        EXPECT_EQ(stat(file.c_str(), &status), 0);
        return status.st_ino;
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = Project.Write("case.rest", c.loaded);
        const ino_t written = inode(file);
        OpenProject();
        Select(Node({"case"}));
        Select(Node({"other"}));
        EXPECT_EQ(ReadBytes(file), c.loaded);
        EXPECT_EQ(inode(file), written) << "not written at all: " << c.loaded;

        Select(Node({"case"}));
        Type("X");
        Select(Node({"other"}));
        EXPECT_EQ(ReadBytes(file), c.edited) << c.loaded;
    }
}

TEST_F(ProjectWindowTest, SavingTurnsTheChangeBarGreen) {
    Project.Write("a.rest", "GET http://x\r\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    ASSERT_TRUE(Editor()->HasModifiedLines());

    Requests().Save();

    EXPECT_FALSE(Editor()->HasModifiedLines());
    EXPECT_NE(Editor()->markersAtLine(0) & (1 << CodeEditor::SavedMarker), 0u);
}

TEST_F(ProjectWindowTest, SelectingAFolderLeavesTheEditorAsItWas) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    ResultView()->SetTextBytes("HTTP 200");

    Select(Node({"users"}));
    Select(Node());

    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(std::string(ResultView()->TextBytes()), "HTTP 200");
    EXPECT_EQ(StatusText(), ProjectPath("a.rest"));
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

TEST_F(ProjectWindowTest, SelectingTheShownFileAgainWritesAndReloadsIt) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\nA: b\n");
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Editor()->setCursorPosition(1, 2);
    ResultView()->SetTextBytes("HTTP 200");

    Select(Node({"users"}));
    Select(Node({"a"}));

    EXPECT_EQ(ReadBytes(file), "XGET http://x\nA: b\n");
    EXPECT_EQ(EditorText(), "XGET http://x\nA: b\n");
    EXPECT_EQ(Caret(Editor()), std::make_pair(0, 0));
    EXPECT_TRUE(ResultView()->IsEmpty());
}

TEST_F(ProjectWindowTest, SelectingTheSelectedNodeDoesNothing) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");

    Select(Node({"a"}));

    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

TEST_F(ProjectWindowTest, TheChangeIsReportedOnceForTheNodeSelectedLast) {
    std::filesystem::path passedOver = Project.Write("a.rest", "GET http://a\n");
    Project.Write("b.rest", "GET http://b\r\n");
    OpenProject();

    Tree()->setCurrentItem(Node({"a"}));
    Tree()->setCurrentItem(Node({"b"}));
    EXPECT_TRUE(Requests().Path().isEmpty());
    RunPosted();

    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
    // Loading a and then b would have written a back with CR LF.
    EXPECT_EQ(ReadBytes(passedOver), "GET http://a\n");
}

TEST_F(ProjectWindowTest, AFileThatIsGoneIsNotLoaded) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    Project.Write("gone.rest", "");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    std::filesystem::remove(Project.Path() / "gone.rest");

    Select(Node({"gone"}));

    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
    EXPECT_TRUE(Dialogs.Log.empty());
}

TEST_F(ProjectWindowTest, AnUnmodifiedFileDeletedByAnotherProgramStaysDeletedOnSwitch) {
    Project.Write("a.rest", "GET http://x\n");
    Project.Write("b.rest", "");
    OpenProject();
    Select(Node({"a"}));
    std::filesystem::remove(Project.Path() / "a.rest");

    Select(Node({"b"}));

    EXPECT_FALSE(std::filesystem::exists(Project.Path() / "a.rest"));
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
    EXPECT_TRUE(Dialogs.Log.empty());
}

TEST_F(ProjectWindowTest, WhenTheFolderIsGoneTheSwitchFailsAndTheUserMayDiscardTheText) {
    Project.Write("sub/a.rest", "GET http://a\n");
    Project.Write("b.rest", "GET http://b\n");
    OpenProject();
    Select(Node({"sub", "a"}));
    Type("X");
    std::filesystem::remove_all(Project.Path() / "sub");
    const QString failure =
        "Unable to create file \"" + ProjectPath("sub/a.rest") + "\": No such file or directory";
    const QString offer = "The request could not be saved to:\r\n" + ProjectPath("sub/a.rest") +
                          "\r\nDiscard the unsaved text and close the file?";

    Dialogs.AbortAnswers = {false};
    Dialogs.ConfirmAnswers = {false};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    Select(Node({"b"}));

    ASSERT_EQ(Dialogs.Log.size(), 3u);
    EXPECT_EQ(Dialogs.Log[0].kind, ScriptedDialogs::Kind::Choose) << "write it back?";
    EXPECT_EQ(Dialogs.Log[1].kind, ScriptedDialogs::Kind::UncaughtError);
    EXPECT_TRUE(Dialogs.Log[1].text.startsWith(failure + ".\r\n\r\n"))
        << Dialogs.Log[1].text.toStdString();
    EXPECT_EQ(Dialogs.Log[2].kind, ScriptedDialogs::Kind::Confirm);
    EXPECT_EQ(Dialogs.Log[2].text, offer);
    EXPECT_EQ(Requests().Path(), ProjectPath("sub/a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://a\n");

    Dialogs.AbortAnswers = {false};
    Dialogs.ConfirmAnswers = {true};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    Action("project_refresh")->trigger();
    RunPosted();

    EXPECT_EQ(Dialogs.Log.size(), 6u);
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_EQ(Tree()->currentItem(), nullptr);

    Select(Node({"b"}));

    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
    EXPECT_EQ(EditorText(), "GET http://b\n");
    EXPECT_EQ(Dialogs.Log.size(), 6u);
}

TEST_F(ProjectWindowTest, ClosingWritesTheFileOrStaysOpenWithAMessage) {
    Project.Write("sub/a.rest", "GET http://a\n");
    OpenProject();
    Select(Node({"sub", "a"}));
    Type("X");
    ASSERT_TRUE(Window->close());
    EXPECT_EQ(ReadBytes(Project.Path() / "sub" / "a.rest"), "XGET http://a\n");

    Type("Y");
    std::filesystem::remove_all(Project.Path() / "sub");
    Dialogs.ConfirmAnswers = {false};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    EXPECT_FALSE(Window->close());
    RunPosted();

    ASSERT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"Could not save request:\r\nUnable to create file \"" +
                                   ProjectPath("sub/a.rest") + "\": No such file or directory"});
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm).size(), 1u);
    EXPECT_EQ(Requests().Path(), ProjectPath("sub/a.rest"));
}

TEST_F(ProjectWindowTest, AFileThatCannotBeReadLeavesTheEditorOnThePreviousFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may read every file";
    }
    std::filesystem::path previous = Project.Write("a.rest", "GET http://a\n");
    std::filesystem::path locked = Project.Write("locked.rest", "GET http://locked\r\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    OpenProject();
    Select(Node({"a"}));
    Type("X");

    Dialogs.AbortAnswers = {false};
    Select(Node({"locked"}));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_TRUE(Dialogs.Log[0].text.startsWith(
        "Unable to open file \"" + ProjectPath("locked.rest") + "\": Permission denied."));
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://a\n");
    EXPECT_EQ(ReadBytes(previous), "XGET http://a\n");
    Requests().Save();
    EXPECT_EQ(ReadBytes(previous), "XGET http://a\n");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadBytes(locked), "GET http://locked\r\n");
}
