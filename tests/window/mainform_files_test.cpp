/*
 * Checks how the project window loads, saves and switches request files as tree nodes are
 * selected. Each test writes files into a temporary project, opens it, selects nodes through
 * Select and Node, types with Type, and then compares CurrentFile, the request editor bytes, the
 * result pane, the status text and the bytes on disk. Loading keeps a file's bytes exactly, while
 * writing a file back turns every line ending into CR LF. Dialog answers are queued on Dialogs
 * before an action, and every dialog shown is appended to Dialogs.Log, so tests can check both the
 * order and the text of the prompts.
 */
#include "window/projectwindow.h"

#include <QAction>
#include <unistd.h>

namespace {

// Returns the request editor's caret as a (line, index) pair, so a single EXPECT_EQ can compare
// both values against a pair such as (0, 0).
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
    // Puts a stale result and a disabled Send in place so the test can show that loading a file
    // resets both.
    Form->SynEditResult->SetTextBytes("HTTP 200");
    Form->actSend->setEnabled(false);

    Select(Node({"ping"}));

    EXPECT_EQ(Form->CurrentFile, ProjectPath("ping.rest"));
    EXPECT_EQ(EditorText(), bytes);
    EXPECT_EQ(Caret(Form->SynEditSend), std::make_pair(0, 0));
    EXPECT_TRUE(Form->SynEditResult->IsEmpty());
    EXPECT_EQ(Form->StatusText(), ProjectPath("ping.rest"));
    EXPECT_TRUE(Form->actSend->isEnabled());
}

TEST_F(ProjectWindowTest, SwitchingFilesWritesEveryLineWithCrLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET http://x\nA: b\n", "GET http://x\r\nA: b\r\n"},
        {"GET http://x\rA: b", "GET http://x\r\nA: b\r\n"},
        {"GET http://x\r\n\r\nbody\r\n", "GET http://x\r\n\r\nbody\r\n"},
        {"\xEF\xBB\xBFGET http://x", "\xEF\xBB\xBFGET http://x\r\n"},
        {"", ""},
    };
    // other.rest is only the target of the switch, so that moving away from case.rest is what
    // triggers its write.
    Project.Write("other.rest", "");
    for (const auto& [loaded, saved] : cases) {
        // Each round overwrites case.rest and reopens the project, so the tree and the editor
        // start from that case's bytes.
        std::filesystem::path file = Project.Write("case.rest", loaded);
        OpenProject();
        Select(Node({"case"}));
        Select(Node({"other"}));
        // Streams the loaded text so a failing case names its input.
        EXPECT_EQ(ReadBytes(file), saved) << loaded;
    }
}

TEST_F(ProjectWindowTest, SavingTurnsTheChangeBarGreen) {
    Project.Write("a.rest", "GET http://x\r\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    ASSERT_TRUE(Form->SynEditSend->HasModifiedLines());

    Form->SaveCurrentFile();

    EXPECT_FALSE(Form->SynEditSend->HasModifiedLines());
    // markersAtLine returns a bit mask with one bit per marker number, so shifting 1 by
    // SavedMarker isolates the saved marker's bit.
    EXPECT_NE(Form->SynEditSend->markersAtLine(0) & (1 << CodeEditor::SavedMarker), 0u);
}

// Selecting a folder, or the root node, neither writes nor reloads anything. The typed X stays
// unsaved, the disk still holds the LF original, and the result pane keeps its text.
TEST_F(ProjectWindowTest, SelectingAFolderLeavesTheEditorAsItWas) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Form->SynEditResult->SetTextBytes("HTTP 200");

    Select(Node({"users"}));
    Select(Node());

    EXPECT_EQ(Form->CurrentFile, ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(std::string(Form->SynEditResult->TextBytes()), "HTTP 200");
    EXPECT_EQ(Form->StatusText(), ProjectPath("a.rest"));
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

// Moving to a folder and back to the same file writes the file with CR LF and loads it again. The
// editor then shows the CR LF text, the caret goes back to (0, 0) from (1, 2), and the result pane
// is cleared.
TEST_F(ProjectWindowTest, SelectingTheShownFileAgainWritesAndReloadsIt) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\nA: b\n");
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Form->SynEditSend->setCursorPosition(1, 2);
    Form->SynEditResult->SetTextBytes("HTTP 200");

    Select(Node({"users"}));
    Select(Node({"a"}));

    EXPECT_EQ(ReadBytes(file), "XGET http://x\r\nA: b\r\n");
    EXPECT_EQ(EditorText(), "XGET http://x\r\nA: b\r\n");
    EXPECT_EQ(Caret(Form->SynEditSend), std::make_pair(0, 0));
    EXPECT_TRUE(Form->SynEditResult->IsEmpty());
}

// Selecting the node that is already current is not a switch, so nothing is written and the typed
// text is not reloaded.
TEST_F(ProjectWindowTest, SelectingTheSelectedNodeDoesNothing) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");

    Select(Node({"a"}));

    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

// Two current-item changes arrive before the posted events run. CurrentFile is still empty until
// RunPosted, which shows the change is handled later and only for the last node.
TEST_F(ProjectWindowTest, TheChangeIsReportedOnceForTheNodeSelectedLast) {
    std::filesystem::path passedOver = Project.Write("a.rest", "GET http://a\n");
    Project.Write("b.rest", "GET http://b\r\n");
    OpenProject();

    Form->TreeView1->setCurrentItem(Node({"a"}));
    Form->TreeView1->setCurrentItem(Node({"b"}));
    EXPECT_TRUE(Form->CurrentFile.isEmpty());
    RunPosted();

    EXPECT_EQ(Form->CurrentFile, ProjectPath("b.rest"));
    // Loading a and then b would have written a back with CR LF.
    EXPECT_EQ(ReadBytes(passedOver), "GET http://a\n");
}

// The file is deleted after the tree was built. Selecting its node leaves a.rest current and
// unwritten, and shows no dialog.
TEST_F(ProjectWindowTest, AFileThatIsGoneIsNotLoaded) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    Project.Write("gone.rest", "");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    std::filesystem::remove(Project.Path() / "gone.rest");

    Select(Node({"gone"}));

    EXPECT_EQ(Form->CurrentFile, ProjectPath("a.rest"));
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
    EXPECT_TRUE(Dialogs.Log.empty());
}

// An unmodified file has nothing to write back, so switching away does not recreate it after
// another program deleted it.
TEST_F(ProjectWindowTest, AnUnmodifiedFileDeletedByAnotherProgramStaysDeletedOnSwitch) {
    Project.Write("a.rest", "GET http://x\n");
    Project.Write("b.rest", "");
    OpenProject();
    Select(Node({"a"}));
    std::filesystem::remove(Project.Path() / "a.rest");

    Select(Node({"b"}));

    EXPECT_FALSE(std::filesystem::exists(Project.Path() / "a.rest"));
    EXPECT_EQ(Form->CurrentFile, ProjectPath("b.rest"));
    EXPECT_TRUE(Dialogs.Log.empty());
}

// Removing the folder makes the write-back fail. The user is asked in turn whether to write, shown
// the error, and offered to discard the text.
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

    // The queued answers are used in order: the first choice answers the write prompt, false
    // answers OK rather than Abort on the error, and false declines the discard.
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
    // With the discard declined, the editor stays on the unsaved file and keeps the typed text.
    EXPECT_EQ(Form->CurrentFile, ProjectPath("sub/a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://a\n");

    Dialogs.AbortAnswers = {false};
    Dialogs.ConfirmAnswers = {true};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    // Refresh tries the same write, so the same three dialogs appear again. This time the discard
    // is accepted, which closes the file and clears the selection.
    Form->actRefresh->trigger();
    RunPosted();

    // 6 is the 3 dialogs from the failed switch plus 3 from the refresh.
    EXPECT_EQ(Dialogs.Log.size(), 6u);
    EXPECT_TRUE(Form->CurrentFile.isEmpty());
    EXPECT_TRUE(Form->SynEditSend->IsEmpty());
    EXPECT_EQ(Form->TreeView1->currentItem(), nullptr);

    // With nothing left to write, selecting b loads it without any further dialog.
    Select(Node({"b"}));

    EXPECT_EQ(Form->CurrentFile, ProjectPath("b.rest"));
    EXPECT_EQ(EditorText(), "GET http://b\n");
    EXPECT_EQ(Dialogs.Log.size(), 6u);
}

// A close query writes the edited file with CR LF and allows the close. Once the folder is gone,
// the write fails, an Error message prefixed "Could not save request:" and one Confirm are shown,
// the close is refused, and the file stays current.
TEST_F(ProjectWindowTest, ClosingWritesTheFileOrStaysOpenWithAMessage) {
    Project.Write("sub/a.rest", "GET http://a\n");
    OpenProject();
    Select(Node({"sub", "a"}));
    Type("X");
    ASSERT_TRUE(Form->FormCloseQuery());
    EXPECT_EQ(ReadBytes(Project.Path() / "sub" / "a.rest"), "XGET http://a\r\n");

    Type("Y");
    std::filesystem::remove_all(Project.Path() / "sub");
    Dialogs.ConfirmAnswers = {false};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    EXPECT_FALSE(Form->FormCloseQuery());
    RunPosted();

    ASSERT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"Could not save request:\r\nUnable to create file \"" +
                                   ProjectPath("sub/a.rest") + "\": No such file or directory"});
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm).size(), 1u);
    EXPECT_EQ(Form->CurrentFile, ProjectPath("sub/a.rest"));
}

TEST_F(ProjectWindowTest, AFileThatCannotBeReadLeavesTheEditorOnThePreviousFile) {
    // Running as root would let the read succeed despite the permissions, so the test would not
    // reach the failure.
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
    // The previous file is written before the locked one is read, which is why a.rest already
    // holds CR LF when the open fails.
    Select(Node({"locked"}));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_TRUE(Dialogs.Log[0].text.startsWith(
        "Unable to open file \"" + ProjectPath("locked.rest") + "\": Permission denied."));
    EXPECT_EQ(Form->CurrentFile, ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://a\n");
    EXPECT_EQ(ReadBytes(previous), "XGET http://a\r\n");
    // A second save leaves a.rest's bytes the same.
    Form->SaveCurrentFile();
    EXPECT_EQ(ReadBytes(previous), "XGET http://a\r\n");
    // Gives read access back so the locked file can be checked. Its bytes are unchanged, so the
    // failed switch wrote nothing to it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadBytes(locked), "GET http://locked\r\n");
}
