/*
 * Checks how the project tree is built from a folder and rebuilt: the order and captions of nodes,
 * which files count as requests, the icons, and keeping expansion, selection and scroll position
 * across a rebuild. It also checks that opening a folder, refreshing it or choosing one in the
 * folder dialog first writes the file being edited, with CR LF. Nodes are found by caption path
 * through Node; ChildCaptions, NodePath and IsFileNode read the tree back. Nodes are looked up
 * again after each rebuild, because ReloadTree replaces the items.
 */
#include "window/projectwindow.h"

#include <QScrollBar>

#include <QAction>

namespace {

// Two icons match when they share a cache key, which compares the icon data itself rather than
// rendered pixels.
bool HasIcon(const QTreeWidgetItem* node, const QIcon& icon) {
    return node->icon(0).cacheKey() == icon.cacheKey();
}

} // namespace

// Folders come first, then request files shown without their extension. Both are ordered by file
// name regardless of case, so "a.b.rest" precedes "A.rest" because 'b' < 'r'. The extension
// matches in any case (x.REST), notes.txt and the .git folder are left out, and dir.rest stays a
// folder. An empty folder shows no expand indicator.
TEST_F(ProjectWindowTest, OpenFolderShowsFoldersThenRequestFilesAndEmptiesTheEditors) {
    for (const char* name : {"b.rest", "A.rest", "x.REST", "a.b.rest", ".h.rest", "notes.txt",
                             "Alpha/inner.rest", ".git/hidden.rest"}) {
        Project.Write(name, "GET http://x\r\n");
    }
    Project.MakeFolder("zeta");
    Project.MakeFolder("dir.rest");
    // Text in both editors lets the test show that opening a folder empties them.
    Form->SynEditSend->SetTextBytes("typed while no file was open");
    Form->SynEditResult->SetTextBytes("HTTP 200");

    OpenProject();

    QTreeWidgetItem* root = Node();
    ASSERT_EQ(Form->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(root->text(0), QString::fromStdString(Project.Path().filename().string()));
    EXPECT_EQ(ChildCaptions(root),
              (QStringList{"Alpha", "dir.rest", "zeta", ".h", "a.b", "A", "b", "x"}));
    EXPECT_EQ(ChildCaptions(Node({"Alpha"})), QStringList{"inner"});
    EXPECT_EQ(NodePath(Node({"x"})), ProjectPath("x.REST"));
    EXPECT_EQ(NodePath(Node({"Alpha", "inner"})), ProjectPath("Alpha/inner.rest"));
    EXPECT_TRUE(IsFileNode(Node({"A"})));
    EXPECT_FALSE(IsFileNode(Node({"zeta"})));
    EXPECT_TRUE(IsRootNode(root));
    EXPECT_TRUE(HasIcon(root, Form->ImageList1[FolderImage]));
    EXPECT_TRUE(HasIcon(Node({"zeta"}), Form->ImageList1[FolderImage]));
    EXPECT_TRUE(HasIcon(Node({"A"}), Form->ImageList1[FileImage]));
    EXPECT_EQ(Node({"zeta"})->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(Node({"zeta"})->childCount(), 0);

    // Opening sets the root folder and clears the editors. The title is AppTitle, a separator and
    // the path, and Refresh and New File become enabled.
    EXPECT_EQ(Form->RootFolder, ProjectPath());
    EXPECT_TRUE(Form->CurrentFile.isEmpty());
    EXPECT_TRUE(Form->SynEditSend->IsEmpty());
    EXPECT_TRUE(Form->SynEditResult->IsEmpty());
    EXPECT_EQ(Form->windowTitle(),
              Form->AppTitle + QString::fromUtf8(" \xE2\x80\x94 ") + ProjectPath());
    EXPECT_EQ(Form->StatusText(), "Opened: " + ProjectPath());
    EXPECT_TRUE(Form->actRefresh->isEnabled());
    EXPECT_TRUE(Form->actNewFile->isEnabled());
}

// ReloadTree rebuilds the tree but keeps the selected node, the expanded folders and a scroll
// value of 10. After users is deleted, nothing is selected, while many stays expanded.
TEST_F(ProjectWindowTest, ARebuildKeepsExpandedFoldersTheSelectionAndTheScrollPosition) {
    Project.Write("users/api/get.rest", "GET http://x\r\n");
    Project.Write("orders/list.rest", "GET http://x\r\n");
    for (int index = 0; index < 60; ++index) {
        Project.Write("many/" + std::to_string(index) + ".rest", "");
    }
    OpenProject();
    Form->resize(600, 300);
    Select(Node({"users", "api", "get"}));
    Node({"users"})->setExpanded(true);
    Node({"users", "api"})->setExpanded(true);
    Node({"many"})->setExpanded(true);
    // Forces a layout so the scroll bar maximum counts the 60 expanded entries. The ASSERT_GT
    // makes sure a value of 10 is reachable.
    Form->TreeView1->doItemsLayout();
    QScrollBar* scroll = Form->TreeView1->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(10);

    Form->ReloadTree();
    // Runs the posted selection change so the file stays current after the rebuild.
    RunPosted();

    EXPECT_EQ(Form->TreeView1->currentItem(), Node({"users", "api", "get"}));
    EXPECT_TRUE(Node()->isExpanded());
    EXPECT_TRUE(Node({"users"})->isExpanded());
    EXPECT_TRUE(Node({"users", "api"})->isExpanded());
    EXPECT_FALSE(Node({"orders"})->isExpanded());
    EXPECT_EQ(scroll->value(), 10);
    EXPECT_EQ(Form->CurrentFile, ProjectPath("users/api/get.rest"));

    std::filesystem::remove_all(Project.Path() / "users");
    Form->ReloadTree();
    EXPECT_EQ(Form->TreeView1->currentItem(), nullptr) << "a node that is gone is not selected";
    EXPECT_TRUE(Node({"many"})->isExpanded());
}

// Without a root folder, ReloadTree adds no node and leaves Refresh and New File disabled.
TEST_F(ProjectWindowTest, ReloadTreeWithoutAFolderLeavesTreeAndActionsAlone) {
    Form->ReloadTree();

    EXPECT_EQ(Form->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(Form->actRefresh->isEnabled());
    EXPECT_FALSE(Form->actNewFile->isEnabled());
}

// Opening another folder first writes the edited file with CR LF, then empties the editor. The new
// folder shows a root with no children.
TEST_F(ProjectWindowTest, OpenFolderWritesTheFileBeingEditedFirst) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    TempFolder other;
    OpenProject();
    Select(Node({"a"}));
    Type("X");

    Form->OpenFolder(QString::fromStdString(other.Path().string()));

    EXPECT_EQ(ReadBytes(file), "XGET http://x\r\n");
    EXPECT_TRUE(Form->CurrentFile.isEmpty());
    EXPECT_TRUE(Form->SynEditSend->IsEmpty());
    EXPECT_EQ(Node()->childCount(), 0);
}

// Refresh writes the file with CR LF but does not reload it, so the editor keeps its LF text while
// its modified marks are cleared. The new file appears, the selection stays, and no dialog is
// shown.
TEST_F(ProjectWindowTest, RefreshWritesTheFileFirstAndKeepsItInTheEditor) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Project.Write("added by another program.rest", "");

    Form->actRefresh->trigger();
    RunPosted();

    EXPECT_EQ(ReadBytes(file), "XGET http://x\r\n");
    EXPECT_EQ(Form->CurrentFile, ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_FALSE(Form->SynEditSend->HasModifiedLines());
    EXPECT_EQ(ChildCaptions(Node()), (QStringList{"a", "added by another program"}));
    EXPECT_EQ(Form->TreeView1->currentItem(), Node({"a"}));
    EXPECT_TRUE(Dialogs.Log.empty());
}

// With no node or the root selected, the folder is the root. A folder node gives that folder, and
// a file node gives the folder that holds it.
TEST_F(ProjectWindowTest, TheSelectedFolderFollowsTheSelectedNode) {
    Project.Write("users/api/get.rest", "");
    OpenProject();
    const std::pair<QTreeWidgetItem*, QString> cases[] = {
        {nullptr, ProjectPath()},
        {Node(), ProjectPath()},
        {Node({"users"}), ProjectPath("users")},
        {Node({"users", "api"}), ProjectPath("users/api")},
        {Node({"users", "api", "get"}), ProjectPath("users/api")},
    };
    for (const auto& [node, folder] : cases) {
        Form->TreeView1->setCurrentItem(node);
        EXPECT_EQ(Form->GetSelectedFolder(), folder);
    }
}

// A trailing "/" still names the root after the folder, and child paths get a single separator.
TEST_F(ProjectWindowTest, AFolderGivenWithATrailingSeparatorIsNamedAndJoinedOnce) {
    Project.Write("users/get.rest", "");
    QString folder = ProjectPath() + "/";

    Form->OpenFolder(folder);

    EXPECT_EQ(Node()->text(0), QString::fromStdString(Project.Path().filename().string()));
    EXPECT_EQ(NodePath(Node({"users", "get"})), ProjectPath("users/get.rest"));
    Form->TreeView1->setCurrentItem(Node({"users"}));
    EXPECT_EQ(Form->GetSelectedFolder(), ProjectPath("users"));
}

// A cancelled chooser (nullopt) closes nothing and writes nothing. The typed text stays unsaved
// and no recent folder is added.
TEST_F(ProjectWindowTest, OpenFolderCommandDoesNothingWhenTheChooserIsCancelled) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Dialogs.FolderAnswers = {std::nullopt};

    Form->actOpenFolder->trigger();

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "Select REST project folder");
    EXPECT_TRUE(Form->Settings->RecentFolders.empty());
    EXPECT_EQ(Form->RootFolder, ProjectPath());
    EXPECT_EQ(Form->CurrentFile, ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

// Choosing the open folder again writes the file, reopens the folder with no selection, and
// records it once among the recent folders.
TEST_F(ProjectWindowTest, OpenFolderCommandOpensTheChosenFolderAgain) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Dialogs.FolderAnswers = {ProjectPath()};

    Form->actOpenFolder->trigger();

    EXPECT_EQ(ReadBytes(file), "XGET http://x\r\n");
    EXPECT_TRUE(Form->CurrentFile.isEmpty());
    EXPECT_TRUE(Form->SynEditSend->IsEmpty());
    EXPECT_EQ(Form->StatusText(), "Opened: " + ProjectPath());
    EXPECT_EQ(Form->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(Form->Settings->RecentFolders, std::vector<std::string>{Project.Path().string()});
}

// The link inside sub points back to the project root. It is shown as a folder, listed before the
// file, but the tree does not descend through it, so the node has no children.
TEST_F(ProjectWindowTest, ALinkBackToAnAncestorIsAFolderWithoutChildren) {
    Project.Write("sub/a.rest", "");
    std::filesystem::create_directory_symlink(Project.Path(), Project.Path() / "sub" / "loop");

    OpenProject();

    EXPECT_EQ(ChildCaptions(Node({"sub"})), (QStringList{"loop", "a"}));
    EXPECT_EQ(Node({"sub", "loop"})->childCount(), 0);
}
