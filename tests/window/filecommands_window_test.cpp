/*
 * Tests the project tree's file commands in the command window: which tree actions each selection
 * enables, and what new file, new folder, rename, duplicate, delete and open in file manager do to
 * the disk, the tree, the editor and the status text. Each test writes files into the project
 * folder and opens the project. It then selects a node and queues answers on the scripted dialogs
 * before running a command, because the command takes those answers as it asks. Afterwards it
 * compares disk shape, tree shape, the current request path, editor text and the dialog log.
 * Failing cases check that exactly one message appears and that disk and tree stay as they were.
 */
#include "support/undeletablefile.h"
#include "window/commandwindow.h"

#include <QTest>

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace fs = std::filesystem;

using FileCommandsTest = CommandWindowTest;

namespace {

// Content of every file the tests write. Type("X") puts an X in front of it, so a check against
// "X" + Request shows whether the unsaved edit reached the editor or the disk.
constexpr char Request[] = "GET http://127.0.0.1/a\r\n";

} // namespace

// Before a project is open all five tree actions are disabled. After opening, the enabled set
// depends only on what is selected, and new file stays enabled throughout.
TEST_F(FileCommandsTest, TheSelectionEnablesItsCommands) {
    Project.Write("api/a.rest", Request);
    struct Case {
        const char* selection;
        std::function<QTreeWidgetItem*()> node;
        bool newFolder, duplicate, rename, remove, openInFileManager;
    };
    // Expected states per selection. Nothing and the root both allow only new folder and open in
    // file manager. A folder adds rename and delete, and only a file also allows duplicate.
    const Case cases[] = {
        {"nothing", [] { return nullptr; }, true, false, false, false, true},
        {"root", [this] { return Node(); }, true, false, false, false, true},
        {"folder", [this] { return Node({"api"}); }, true, false, true, true, true},
        {"file",
         [this] {
             return Node({"api", "a"});
         },
         true, true, true, true, true},
    };
    // Checked before OpenProject, so this covers the state with no project loaded.
    for (QAction* action :
         {Action("project_new_folder"), Action("project_duplicate"), Action("project_rename"),
          Action("project_delete"), Action("project_open_in_file_manager")}) {
        EXPECT_FALSE(action->isEnabled()) << "no project: " << action->text().toStdString();
    }
    // Each case calls test.node() after the project is open, so the lambdas find nodes in the
    // loaded tree.
    OpenProject();
    for (const Case& test : cases) {
        Select(test.node());
        EXPECT_EQ(Action("project_new_folder")->isEnabled(), test.newFolder) << test.selection;
        EXPECT_EQ(Action("project_duplicate")->isEnabled(), test.duplicate) << test.selection;
        EXPECT_EQ(Action("project_rename")->isEnabled(), test.rename) << test.selection;
        EXPECT_EQ(Action("project_delete")->isEnabled(), test.remove) << test.selection;
        EXPECT_EQ(Action("project_open_in_file_manager")->isEnabled(), test.openInFileManager)
            << test.selection;
        // New file is enabled for every selection, including none and the root.
        EXPECT_TRUE(Action("project_new_rest_file")->isEnabled()) << test.selection;
    }
}

TEST_F(FileCommandsTest, NewFileGoesToItsSortedPlaceInTheFolderOfTheSelectedFile) {
    Project.Write("api/a.rest", Request);
    Project.Write("api/z.rest", Request);
    Project.MakeFolder("api/sub");
    OpenProject();
    // Typing X leaves a.rest with unsaved edits, so the check on a.rest below shows that creating
    // a file saves the current one first.
    Select(Node({"api", "a"}));
    Type("X");
    Answer("m");

    ChooseFromMenu(Action("project_new_rest_file"));

    // Only the input dialog was shown, with an empty initial name. No message or confirmation came
    // in between.
    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "New REST File");
    EXPECT_EQ(Dialogs.Log[0].text, "File name (without .rest):");
    EXPECT_EQ(Dialogs.Log[0].initialText, "");
    const QString path = ProjectPath("api/m.rest");
    EXPECT_EQ(ReadBytes(Project.Path() / "api/m.rest"), "");
    EXPECT_EQ(ReadBytes(Project.Path() / "api/a.rest"), std::string("X") + Request)
        << "the file being edited is saved first";
    // Folders come before files, and each group is in caption order, so m lands between a and z
    // after the folder sub. Refreshing reads the folder again and must give the same order, which
    // shows the insert used the same ordering a fresh scan does.
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"sub", "a", "m", "z"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"api", "m"}));
    EXPECT_EQ(NodePath(Node({"api", "m"})), path);
    // The new empty file becomes the current request, and the status bar shows its full path.
    EXPECT_EQ(Requests().Path(), path);
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_EQ(StatusText(), path);

    Action("project_refresh")->trigger();
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"sub", "a", "m", "z"}));
}

TEST_F(FileCommandsTest, NewFileNamesAreTrimmedAndGetTheExtensionAdded) {
    struct Case {
        QString typed;
        std::string file;
        QString caption;
    };
    // The extension is always appended, even when the typed name already ends in .rest, as in
    // ping.rest.rest. Leading and trailing blanks, tabs and CR/LF are trimmed before that.
    const Case cases[] = {
        {"ping", "ping.rest", "ping"},
        {"ping.rest", "ping.rest.rest", "ping.rest"},
        {" \tspaced out\r\n", "spaced out.rest", "spaced out"},
    };
    for (const Case& test : cases) {
        // The project is opened again on each pass. Names differ between cases, so files from
        // earlier passes never collide.
        OpenProject();
        Answer(test.typed);

        RunFromMenu("project_new_rest_file");

        EXPECT_TRUE(fs::is_regular_file(Project.Path() / test.file)) << test.file;
        EXPECT_TRUE(ChildCaptions(Node()).contains(test.caption)) << test.file;
        EXPECT_EQ(Requests().Path(), ProjectPath(test.file));
    }
    // No case produced a message dialog.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FileCommandsTest, NewFileOnAnExistingNameSaysSoAndChangesNothing) {
    Project.Write("a.rest", Request);
    Project.Write("b.rest", Request);
    OpenProject();
    // With file b selected the new file goes to the root, where a.rest already exists. The message
    // names the full path, a.rest keeps its content and the editor stays on b.
    Select(Node({"b"}));
    Answer("a");

    RunFromMenu("project_new_rest_file");

    EXPECT_EQ(Messages(), std::vector<QString>{"File already exists: " + ProjectPath("a.rest")});
    EXPECT_EQ(ReadBytes(Project.Path() / "a.rest"), Request);
    EXPECT_EQ(TreeShape(), (QStringList{"a", "b"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
}

TEST_F(FileCommandsTest, NewFileThatCannotBeCreatedReportsTheFileError) {
    Project.MakeFolder("gone");
    OpenProject();
    Select(Node({"gone"}));
    // The folder is removed after it was selected, so the tree still shows it but creating
    // gone/x.rest fails. A false abort answer is queued for the uncaught-error dialog that
    // follows.
    fs::remove(Project.Path() / "gone");
    Answer("x");
    Dialogs.AbortAnswers.push_back(false);

    RunFromMenu("project_new_rest_file");

    const std::vector<QString> errors = Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Unable to create file \"" + ProjectPath("gone/x.rest")))
        << errors[0].toStdString();
    // The failure leaves the tree and the editor as they were: no file node is added and no
    // request is opened.
    EXPECT_EQ(TreeShape(), QStringList{"gone"});
    EXPECT_TRUE(Requests().Path().isEmpty());
}

TEST_F(FileCommandsTest, NewFolderGoesBeforeTheFilesAndLeavesTheEditorAlone) {
    Project.Write("api/a.rest", Request);
    OpenProject();
    Select(Node({"api", "a"}));
    // The X edit is left unsaved here to show that new folder, unlike new file, neither saves nor
    // changes the current request.
    Type("X");
    Answer("v2");

    ChooseFromMenu(Action("project_new_folder"));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "New Folder");
    EXPECT_EQ(Dialogs.Log[0].text, "Folder name:");
    EXPECT_TRUE(fs::is_directory(Project.Path() / "api/v2"));
    // The new folder v2 is placed before the file a even though v2 sorts after a alphabetically,
    // because folders come first. Refresh confirms that order.
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"v2", "a"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"api", "v2"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("api/a.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    EXPECT_EQ(ReadBytes(Project.Path() / "api/a.rest"), Request) << "nothing was saved";

    Action("project_refresh")->trigger();
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"v2", "a"}));
}

// With no selection the folder goes directly under the project root, again before the files.
TEST_F(FileCommandsTest, NewFolderWithNothingSelectedGoesBelowTheRoot) {
    Project.Write("a.rest", Request);
    OpenProject();
    Answer("v2");

    RunFromMenu("project_new_folder");

    EXPECT_EQ(TreeShape(), (QStringList{"v2", "a"}));
    EXPECT_TRUE(fs::is_directory(Project.Path() / "v2"));
}

TEST_F(FileCommandsTest, NewFolderWhereSomethingOfThatNameExistsSaysSo) {
    Project.MakeFolder("api");
    // The file has no .rest extension, so it never shows in the tree. TreeShape therefore lists
    // only api, yet the name notes is still taken on disk.
    Project.Write("notes", "a file without the extension");
    // A clash with an existing folder and a clash with a file of that name give different
    // messages.
    const std::pair<QString, QString> cases[] = {
        {"api", "Folder already exists: " + ProjectPath("api")},
        {"notes", "Could not create folder: " + ProjectPath("notes")},
    };
    OpenProject();
    for (const auto& [name, message] : cases) {
        // The log is cleared each pass so that only this pass's message is compared.
        Dialogs.Log.clear();
        Answer(name);

        RunFromMenu("project_new_folder");

        EXPECT_EQ(Messages(), std::vector<QString>{message});
        EXPECT_EQ(TreeShape(), QStringList{"api"});
    }
}

TEST_F(FileCommandsTest, RefusedNamesSayWhyAndAskAgainBeforeAnythingChanges) {
    Project.Write("api/a.rest", Request);
    Project.Write("b.rest", Request);
    // Each refused name with the reason shown after "Invalid name: <name>" and CRLF. Names with a
    // slash, control characters, a leading dot, or exactly "." or "..", are all refused.
    const std::pair<QString, QString> names[] = {
        {"..", "\".\" and \"..\" name folders that exist already."},
        {".", "\".\" and \"..\" name folders that exist already."},
        {"a/b", "A name cannot hold \"/\"."},
        {"../b", "A name cannot hold \"/\"."},
        {"x\x01y", "A name cannot hold control characters."},
        {"tab\there", "A name cannot hold control characters."},
        {".env", "Names starting with \".\" are hidden in the project tree."},
    };
    struct Command {
        const char* name;
        QStringList selection;
        const char* action;
    };
    // Every command that asks for a name is run with every refused name: 5 commands × 7 names
    // gives 35 passes.
    const Command commands[] = {
        {"new file", {"api"}, "project_new_rest_file"},
        {"new folder", {"api"}, "project_new_folder"},
        {"rename file", {"api", "a"}, "project_rename"},
        {"rename folder", {"api"}, "project_rename"},
        {"duplicate", {"api", "a"}, "project_duplicate"},
    };
    OpenProject();
    // Disk and tree are recorded once. Every pass must leave both unchanged, since a refused name
    // must never touch either.
    const std::set<std::string> disk = DiskShape();
    const QStringList tree = TreeShape();
    for (const Command& command : commands) {
        for (const auto& [name, reason] : names) {
            Select(Node(command.selection));
            const QString current = Requests().Path();
            Dialogs.Log.clear();
            Answer(name);
            // The second answer cancels the prompt that is shown again after the message, ending
            // the command.
            Answer(std::nullopt);

            RunFromMenu(command.action);
            // Posted events are run before the checks so that any work the command queued has
            // already taken place.
            RunPosted();

            EXPECT_EQ(Messages(), std::vector<QString>{"Invalid name: " + name + "\r\n" + reason})
                << command.name << " " << name.toStdString();
            // The log holds the first prompt, the message and the repeated prompt, in that order.
            // The third entry starts filled with the refused name, so the user can correct it.
            ASSERT_EQ(Dialogs.Log.size(), 3u) << "asked again after the message";
            EXPECT_EQ(Dialogs.Log[2].initialText, name) << "with the name typed";
            EXPECT_EQ(DiskShape(), disk) << command.name << " " << name.toStdString();
            EXPECT_EQ(TreeShape(), tree) << command.name << " " << name.toStdString();
            EXPECT_EQ(Requests().Path(), current) << command.name;
        }
    }
}

TEST_F(FileCommandsTest, CancelOrANameOfBlanksEndsACommandSilently) {
    Project.Write("api/a.rest", Request);
    // Cancel, an empty string and a name of only blanks are each tried with every command that
    // asks for a name.
    const std::optional<QString> answers[] = {std::nullopt, "", " \t "};
    const char* const commands[] = {"project_new_rest_file", "project_new_folder", "project_rename",
                                    "project_duplicate"};
    OpenProject();
    Select(Node({"api", "a"}));
    const std::set<std::string> disk = DiskShape();
    for (auto command : commands) {
        for (const std::optional<QString>& answer : answers) {
            Dialogs.Log.clear();
            Answer(answer);

            RunFromMenu(command);

            // Only the input dialog appears, with no message, and neither disk nor tree changes.
            ASSERT_EQ(Dialogs.Log.size(), 1u) << "only the input dialog";
            EXPECT_EQ(DiskShape(), disk);
            EXPECT_EQ(TreeShape(), (QStringList{"api", "api/a"}));
        }
    }
}

TEST_F(FileCommandsTest, RenamingTheCurrentFileKeepsItsEditsUnsavedInTheEditor) {
    Project.Write("a.rest", Request);
    Project.Write("m.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Answer("zz");

    ChooseFromMenu(Action("project_rename"));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "Rename");
    EXPECT_EQ(Dialogs.Log[0].text, "New name:");
    // The rename prompt starts with the caption, which has no .rest extension.
    EXPECT_EQ(Dialogs.Log[0].initialText, "a");
    EXPECT_FALSE(fs::exists(Project.Path() / "a.rest"));
    EXPECT_EQ(ReadBytes(Project.Path() / "zz.rest"), Request);
    // The renamed node keeps its place, so zz stays ahead of m rather than being sorted after it.
    EXPECT_EQ(ChildCaptions(Node()), (QStringList{"zz", "m"}));
    EXPECT_EQ(NodePath(Node({"zz"})), ProjectPath("zz.rest"));
    EXPECT_EQ(Requests().Path(), ProjectPath("zz.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    // The status bar follows the rename instead of showing the old path.
    EXPECT_EQ(StatusText(), ProjectPath("zz.rest")) << "no path that is gone";

    // Saving after the rename writes the X kept in the editor into zz.rest, which shows the edit
    // survived without being saved during the rename.
    Requests().Save();
    EXPECT_EQ(ReadBytes(Project.Path() / "zz.rest"), std::string("X") + Request);
}

TEST_F(FileCommandsTest, RenamingToTheSameCaptionDoesNothing) {
    Project.Write("api/a.rest", Request);
    OpenProject();
    // Both a folder and a file are renamed to their own caption. Only the input dialog appears and
    // nothing on disk or in the tree changes.
    for (const QStringList& selection : {QStringList{"api"}, QStringList{"api", "a"}}) {
        Select(Node(selection));
        Dialogs.Log.clear();
        Answer(selection.last());

        RunFromMenu("project_rename");

        EXPECT_EQ(Dialogs.Log.size(), 1u);
        EXPECT_EQ(TreeShape(), (QStringList{"api", "api/a"}));
    }
}

TEST_F(FileCommandsTest, RenamingOntoAnExistingNameSaysSoAndSavesNothing) {
    Project.Write("api/a.rest", Request);
    Project.Write("api/b.rest", "b");
    Project.MakeFolder("v2");
    Project.Write("c.rest", Request);
    OpenProject();
    Select(Node({"c"}));
    // c.rest is left unsaved, and SelectQuietly changes the selection without opening another
    // file. Both cases therefore run while c is still the current request.
    Type("X");
    struct Case {
        QStringList selection;
        QString name;
        QString message;
    };
    // A file renamed onto a sibling file, and the folder api renamed onto the existing root folder
    // v2. Each is reported as already existing.
    const Case cases[] = {
        {{"api", "a"}, "b", "File already exists: " + ProjectPath("api/b.rest")},
        {{"api"}, "v2", "Folder already exists: " + ProjectPath("v2")},
    };
    const std::set<std::string> disk = DiskShape();
    for (const Case& test : cases) {
        SelectQuietly(Node(test.selection));
        Dialogs.Log.clear();
        Answer(test.name);

        RunFromMenu("project_rename");

        EXPECT_EQ(Messages(), std::vector<QString>{test.message});
        EXPECT_EQ(DiskShape(), disk);
        EXPECT_EQ(ReadBytes(Project.Path() / "api/b.rest"), "b");
        // Neither collision saves the current file, so c.rest still holds the plain request.
        EXPECT_EQ(ReadBytes(Project.Path() / "c.rest"), Request) << "not saved";
        EXPECT_EQ(Requests().Path(), ProjectPath("c.rest"));
    }
}

TEST_F(FileCommandsTest, RenamingAFolderSavesTheCurrentFileAndKeepsTheEditorAndTheTree) {
    Project.Write("api/a.rest", Request);
    Project.Write("docs/b.rest", Request);
    Project.Write("other.rest", Request);
    OpenProject();
    // docs is expanded by hand so the test can check that renaming a different folder keeps it
    // open.
    Node({"docs"})->setExpanded(true);
    Select(Node({"other"}));
    Type("X");
    ResultView()->SetTextBytes("HTTP 200");
    Select(Node({"api"}));
    Answer("v2");

    ChooseFromMenu(Action("project_rename"));

    // Renaming a folder saves the current file first, even though other.rest is not inside that
    // folder.
    EXPECT_EQ(ReadBytes(Project.Path() / "other.rest"), std::string("X") + Request);
    EXPECT_EQ(ReadBytes(Project.Path() / "v2/a.rest"), Request);
    EXPECT_FALSE(fs::exists(Project.Path() / "api"));
    EXPECT_EQ(Requests().Path(), ProjectPath("other.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    // The result view and the send action are unaffected, because the current request did not
    // move.
    EXPECT_EQ(std::string(ResultView()->TextBytes()), "HTTP 200");
    EXPECT_TRUE(Action("request_send")->isEnabled());
    // Folders come before files: docs and v2 are listed ahead of other.rest, and the renamed
    // folder stays selected.
    EXPECT_EQ(TreeShape(), (QStringList{"docs", "docs/b", "v2", "v2/a", "other"}));
    EXPECT_TRUE(Node({"docs"})->isExpanded()) << "an unrelated folder stays open";
    EXPECT_EQ(Tree()->currentItem(), Node({"v2"}));
}

TEST_F(FileCommandsTest, RenamingTheFolderOfTheOpenFileKeepsItOpenAtItsNewPlace) {
    Project.Write("api/a.rest", Request);
    OpenProject();
    Node({"api"})->setExpanded(true);
    Select(Node({"api", "a"}));
    Type("X");
    // SelectQuietly moves the selection to the folder of the open file without opening anything
    // else, so a.rest stays current with its X edit.
    SelectQuietly(Node({"api"}));
    Answer("v2");

    ChooseFromMenu(Action("project_rename"));

    // The edit is saved before the move, so it shows up at the new path v2/a.rest.
    EXPECT_EQ(ReadBytes(Project.Path() / "v2/a.rest"), std::string("X") + Request);
    EXPECT_EQ(Requests().Path(), ProjectPath("v2/a.rest"));
    EXPECT_EQ(StatusText(), ProjectPath("v2/a.rest"));
    EXPECT_TRUE(Node({"v2"})->isExpanded());
    Type("Y");
    Requests().Save();
    // Typing after the rename puts Y in front of the X, and the next save writes to the new path.
    // This shows the editor follows the moved file.
    EXPECT_EQ(ReadBytes(Project.Path() / "v2/a.rest"), std::string("YX") + Request);
    EXPECT_FALSE(fs::exists(Project.Path() / "api"));
}

TEST_F(FileCommandsTest, RenamingSomethingThatVanishedFromDiskSaysSo) {
    Project.Write("api/a.rest", Request);
    Project.Write("other.rest", Request);
    OpenProject();
    Select(Node({"other"}));
    Type("X");
    // The folder goes from disk while its nodes stay in the tree, so both renames fail.
    fs::remove_all(Project.Path() / "api");
    const std::pair<QStringList, QString> cases[] = {
        {{"api", "a"}, "Could not rename file."},
        {{"api"}, "Could not rename folder."},
    };
    for (const auto& [selection, message] : cases) {
        SelectQuietly(Node(selection));
        Dialogs.Log.clear();
        Answer("new");

        RunFromMenu("project_rename");

        EXPECT_EQ(Messages(), std::vector<QString>{message});
        // The stale nodes remain after each failure, and the current request is unchanged.
        EXPECT_EQ(TreeShape(), (QStringList{"api", "api/a", "other"}));
        EXPECT_EQ(Requests().Path(), ProjectPath("other.rest"));
    }
    // The X on disk shows that renaming the folder saved the current file before it tried to
    // rename.
    EXPECT_EQ(ReadBytes(Project.Path() / "other.rest"), std::string("X") + Request)
        << "the folder's rename saved first";
}

TEST_F(FileCommandsTest, DeletingTheCurrentFileEmptiesTheEditorsAndDisablesSend) {
    Project.Write("a.rest", Request);
    Project.Write("b.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    ResultView()->SetTextBytes("HTTP 200");
    // A true answer accepts the trash confirmation. The move to the trash is recorded in
    // Dialogs.Trashed.
    Dialogs.ConfirmAnswers.push_back(true);

    ChooseFromMenu(Action("project_delete"));

    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm),
              std::vector<QString>{"Move file 'a.rest' to the trash?"});
    EXPECT_EQ(Dialogs.Trashed, std::vector<QString>{ProjectPath("a.rest")});
    EXPECT_FALSE(fs::exists(Project.Path() / "a.rest"));
    EXPECT_EQ(TreeShape(), QStringList{"b"});
    // Deleting the current file clears the selection, both editors and the current path, and
    // disables send.
    EXPECT_EQ(Tree()->currentItem(), nullptr);
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_TRUE(ResultView()->IsEmpty());
    EXPECT_FALSE(Action("request_send")->isEnabled());
}

TEST_F(FileCommandsTest, DeletingAnotherFileLeavesTheEditorsAlone) {
    Project.Write("a.rest", Request);
    Project.Write("b.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    // b is selected without opening it, so a remains current with unsaved edits while b is
    // deleted.
    SelectQuietly(Node({"b"}));
    Dialogs.ConfirmAnswers.push_back(true);

    RunFromMenu("project_delete");
    RunPosted();

    EXPECT_FALSE(fs::exists(Project.Path() / "b.rest"));
    EXPECT_EQ(TreeShape(), QStringList{"a"});
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    EXPECT_TRUE(Action("request_send")->isEnabled());
}

TEST_F(FileCommandsTest, DeleteAnsweredNoOrFailingChangesNothing) {
    Project.Write("a.rest", Request);
    Project.Write("api/b.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    // A no answer to the confirmation cancels both a file delete and a folder delete without any
    // message.
    for (const QStringList& selection : {QStringList{"a"}, QStringList{"api"}}) {
        SelectQuietly(Node(selection));
        Dialogs.ConfirmAnswers.push_back(false);
        RunFromMenu("project_delete");
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(TreeShape(), (QStringList{"api", "api/b", "a"}));

    // Without a trash the file is deleted for good only if the user agrees to that too.
    Dialogs.HasTrash = false;
    SelectQuietly(Node({"api", "b"}));
    Dialogs.Log.clear();
    // Without a trash, a second confirmation asks whether to delete the file for good. Answering
    // no there keeps the file.
    Dialogs.ConfirmAnswers = {true, false};
    RunFromMenu("project_delete");
    EXPECT_EQ(
        Dialogs.Texts(ScriptedDialogs::Kind::Confirm),
        (std::vector<QString>{"Move file 'b.rest' to the trash?",
                              "There is no trash for file 'b.rest' here. Delete it for good?"}));
    EXPECT_TRUE(fs::exists(Project.Path() / "api/b.rest"));

    // The file is removed from disk while its node stays. Deleting it for good then fails with a
    // message, and the node is kept.
    fs::remove(Project.Path() / "api/b.rest");
    Dialogs.ConfirmAnswers = {true, true};

    RunFromMenu("project_delete");

    EXPECT_EQ(Messages(), std::vector<QString>{"Could not delete file."});
    EXPECT_EQ(TreeShape(), (QStringList{"api", "api/b", "a"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
}

TEST_F(FileCommandsTest, DeletingAFolderLetsGoOnlyOfAnOpenFileBelowIt) {
    // The current file is either outside the folder, in api2 (whose name starts with "api" but
    // which is not below api), or inside api. Only a file below api is let go.
    const std::pair<QStringList, bool> cases[] = {
        {{"other"}, false},
        {{"api2", "x"}, false},
        {{"api", "a"}, true},
    };
    for (const auto& [current, below] : cases) {
        // The hidden file and the .git folder do not appear in the tree but live inside api. The
        // checks below require api to be gone entirely, contents included.
        for (const char* file : {"api/a.rest", "api/.hidden.rest", "api/.git/config",
                                 "api/sub/c.rest", "api2/x.rest", "other.rest"}) {
            Project.Write(file, Request);
        }
        OpenProject();
        Select(Node(current));
        Type("X");
        const QString currentFile = Requests().Path();
        Select(Node({"api"}));
        Dialogs.Log.clear();
        Dialogs.ConfirmAnswers.push_back(true);

        ChooseFromMenu(Action("project_delete"));

        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm),
                  std::vector<QString>{"Move folder 'api' and all its contents to the trash?"});
        EXPECT_FALSE(fs::exists(Project.Path() / "api"));
        // In every case the api node is removed and the selection is cleared.
        EXPECT_EQ(TreeShape(), (QStringList{"api2", "api2/x", "other"}));
        EXPECT_EQ(Tree()->currentItem(), nullptr);
        if (below) {
            EXPECT_TRUE(Requests().Path().isEmpty());
            EXPECT_TRUE(Editor()->IsEmpty());
            EXPECT_FALSE(Action("request_send")->isEnabled());
        } else {
            // When the current file is not below the folder, its X edit is saved to disk and it
            // stays open with send enabled.
            EXPECT_EQ(ReadBytes(currentFile.toStdString()), std::string("X") + Request);
            EXPECT_EQ(Requests().Path(), currentFile);
            EXPECT_EQ(EditorText(), std::string("X") + Request);
            EXPECT_TRUE(Action("request_send")->isEnabled());
        }
    }
}

TEST_F(FileCommandsTest, AFolderStaysWhenTheFileBeingEditedElsewhereCannotBeSaved) {
    Project.Write("api/a.rest", Request);
    Project.Write("gone/b.rest", Request);
    OpenProject();
    Select(Node({"gone", "b"}));
    Type("X");
    // The current file's folder is removed from disk, so saving it before the delete has nowhere
    // to write to.
    fs::remove_all(Project.Path() / "gone");
    SelectQuietly(Node({"api"}));
    // The queued confirm, choice and abort answers script the prompts that the delete and the
    // failed save bring up, in the order the command asks them.
    Dialogs.ConfirmAnswers = {true, false};
    Dialogs.ChooseAnswers = {DialogSeam::Choice::First};
    Dialogs.AbortAnswers.push_back(false);

    ChooseFromMenu(Action("project_delete"));

    const std::vector<QString> errors = Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Unable to create file")) << errors[0].toStdString();
    // The failed save stops the delete: api and its file remain, and the current file keeps its X
    // in the editor.
    EXPECT_EQ(ReadBytes(Project.Path() / "api/a.rest"), Request);
    EXPECT_EQ(TreeShape(), (QStringList{"api", "api/a", "gone", "gone/b"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("gone/b.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
}

TEST_F(FileCommandsTest, AFolderWhoseDeletionFailsPartWayKeepsItsNode) {
    Project.Write("api/a.rest", Request);
    Project.Write("api/z.rest", Request);
    Project.Write("other.rest", Request);
    // Sets up a file inside api that cannot be deleted. The test is skipped where the file system
    // cannot provide such a file.
    UndeletableFile stuck(Project.Path() / "api/locked/stuck.rest");
    if (!stuck.Active()) {
        GTEST_SKIP() << "this file system cannot protect a file from deletion";
    }
    OpenProject();
    Select(Node({"other"}));
    Type("X");
    Select(Node({"api"}));
    Dialogs.HasTrash = false;
    Dialogs.ConfirmAnswers = {true, true};

    RunFromMenu("project_delete");
    RunPosted();

    // Without a trash the delete is done for good and stops at the stuck file. The api node keeps
    // its whole subtree and stays selected.
    EXPECT_EQ(Messages(), std::vector<QString>{"Could not delete folder."});
    EXPECT_TRUE(fs::exists(Project.Path() / "api/locked/stuck.rest"));
    EXPECT_EQ(TreeShape(),
              (QStringList{"api", "api/locked", "api/locked/stuck", "api/a", "api/z", "other"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"api"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("other.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
}

TEST_F(FileCommandsTest, DuplicatingTheEditedFileCopiesWhatIsOnDisk) {
    Project.Write("api/a.rest", Request);
    Project.Write("api/b.rest", Request);
    OpenProject();
    Select(Node({"api", "a"}));
    Type("X");
    Answer("a_copy");

    ChooseFromMenu(Action("project_duplicate"));

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "Duplicate");
    EXPECT_EQ(Dialogs.Log[0].text, "New file name (without .rest):");
    // The duplicate prompt starts with the caption followed by "_copy".
    EXPECT_EQ(Dialogs.Log[0].initialText, "a_copy");
    // The copy holds the content on disk, without the unsaved X, while the X ends up saved in
    // a.rest once the copy becomes current.
    EXPECT_EQ(ReadBytes(Project.Path() / "api/a_copy.rest"), Request);
    EXPECT_EQ(ReadBytes(Project.Path() / "api/a.rest"), std::string("X") + Request);
    // The copy is placed in caption order among the files, between a and b.
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"a", "a_copy", "b"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"api", "a_copy"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("api/a_copy.rest"));
    EXPECT_EQ(EditorText(), Request);
}

TEST_F(FileCommandsTest, DuplicateOntoAnExistingNameOrFromAVanishedFileSaysSo) {
    Project.Write("a.rest", Request);
    Project.Write("gone.rest", Request);
    OpenProject();
    Select(Node({"a"}));
    // The name of the selected file itself counts as an existing file.
    Answer("a");

    RunFromMenu("project_duplicate");

    EXPECT_EQ(Messages(), std::vector<QString>{"File already exists: " + ProjectPath("a.rest")});

    // The file disappears under its node, so duplicating it fails with a message. The tree and the
    // current request stay as they were.
    fs::remove(Project.Path() / "gone.rest");
    SelectQuietly(Node({"gone"}));
    Dialogs.Log.clear();
    Answer("copy");

    RunFromMenu("project_duplicate");

    EXPECT_EQ(Messages(), std::vector<QString>{"Could not duplicate file."});
    EXPECT_EQ(TreeShape(), (QStringList{"a", "gone"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
}

TEST_F(FileCommandsTest, OpenInFileManagerOpensTheSelectedFolder) {
    Project.Write("api/sub/a.rest", Request);
    OpenProject();
    // No selection opens the project root. A folder opens itself, and a file opens the folder that
    // holds it.
    const std::pair<QStringList, std::string> cases[] = {
        {{}, ""},
        {{"api"}, "api"},
        {{"api", "sub", "a"}, "api/sub"},
    };
    for (const auto& [selection, folder] : cases) {
        SelectQuietly(selection.isEmpty() ? nullptr : Node(selection));
        Dialogs.OpenedInDesktop.clear();

        ChooseFromMenu(Action("project_open_in_file_manager"));

        EXPECT_EQ(Dialogs.OpenedInDesktop,
                  std::vector<QUrl>{QUrl::fromLocalFile(ProjectPath(folder))})
            << folder;
    }
    // Opening a folder shows no dialogs.
    EXPECT_TRUE(Dialogs.Log.empty());
}

TEST_F(FileCommandsTest, OpenInFileManagerReportsAMissingFolderAndAFailure) {
    Project.Write("api/a.rest", Request);
    // DesktopOpens set to false makes the desktop open fail, so the first run reports that it
    // could not open the folder.
    Dialogs.DesktopOpens = false;
    OpenProject();
    SelectQuietly(Node({"api"}));

    RunFromMenu("project_open_in_file_manager");
    fs::remove_all(Project.Path() / "api");
    // Once the folder is gone the command reports it as missing without trying the desktop again,
    // so exactly one open attempt is recorded.
    RunFromMenu("project_open_in_file_manager");

    EXPECT_EQ(Dialogs.OpenedInDesktop.size(), 1u);
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              (std::vector<QString>{"Could not open the folder in the file manager.",
                                    "Folder not found:\r\n" + ProjectPath("api")}));
}

TEST_F(FileCommandsTest, ARightClickSelectsTheNodeUnderThePointerForTheMenusCommand) {
    Project.Write("a.rest", Request);
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"a"}));
    QWidget* viewport = Tree()->viewport();
    // Sends a right-button press and release to the viewport at the given point, then runs posted
    // events so any follow-up work has taken place.
    const auto rightClick = [viewport](QPointF at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent right(type, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &right);
        }
        RunPosted();
    };
    const QPointF onUsers = Tree()->visualItemRect(Node({"users"})).center();
    // Checks that the centre of the node's rectangle hits that node, so the click below really
    // lands on users.
    ASSERT_EQ(Tree()->itemAt(onUsers.toPoint()), Node({"users"}));

    rightClick(onUsers);
    EXPECT_EQ(Tree()->currentItem(), Node({"users"}));
    Answer("create");
    ChooseFromMenu(Action("project_new_rest_file"));
    // The new file goes into the folder chosen by the right click rather than beside the earlier
    // selection, a.
    EXPECT_TRUE(fs::exists(Project.Path() / "users/create.rest")) << "in the folder clicked";

    // A point near the bottom of the viewport, below the last node. A right click there leaves the
    // current item unchanged.
    rightClick(QPointF(5, viewport->height() - 2));
    EXPECT_EQ(Tree()->currentItem(), Node({"users", "create"}))
        << "a click on no node keeps the selection";
}

TEST_F(FileCommandsTest, TheArrowKeysTakeTheCommandsWithTheSelection) {
    Project.Write("a.rest", Request);
    Project.MakeFolder("users");
    OpenProject();
    Select(Node({"users"}));
    ASSERT_FALSE(Action("project_duplicate")->isEnabled());

    // The Down key moves the current item from users to a. The actions that only a file allows are
    // then enabled, which shows that keyboard moves update the commands too.
    QTest::keyClick(Tree(), Qt::Key_Down);

    EXPECT_EQ(Tree()->currentItem(), Node({"a"}));
    EXPECT_TRUE(Action("project_duplicate")->isEnabled());
    EXPECT_TRUE(Action("project_rename")->isEnabled());
    EXPECT_TRUE(Action("project_delete")->isEnabled());
}
