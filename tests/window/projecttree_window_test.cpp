#include "window/commandaction.h"
#include "window/projectwindow.h"

#include <QAction>
#include <QScrollBar>

namespace {

bool HasIcon(const QTreeWidgetItem* node, const QIcon& icon) {
    return node->icon(0).pixmap(16, 16).toImage() == icon.pixmap(16, 16).toImage();
}

} // namespace

TEST_F(ProjectWindowTest, OpenFolderShowsFoldersThenRequestFilesAndEmptiesTheEditors) {
    for (const char* name : {"b.rest", "A.rest", "x.REST", "a.b.rest", ".h.rest", "notes.txt",
                             "Alpha/inner.rest", ".git/hidden.rest"}) {
        Project.Write(name, "GET http://x\r\n");
    }
    Project.MakeFolder("zeta");
    Project.MakeFolder("dir.rest");
    Editor()->SetTextBytes("typed while no file was open");
    ResultView()->SetTextBytes("HTTP 200");

    OpenProject();

    QTreeWidgetItem* root = Node();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(root->text(0), QString::fromStdString(Project.Path().filename().string()));
    EXPECT_EQ(ChildCaptions(root),
              (QStringList{"Alpha", "dir.rest", "zeta", ".h", "a.b", "A", "b", "x"}));
    EXPECT_EQ(ChildCaptions(Node({"Alpha"})), QStringList{"inner"});
    EXPECT_EQ(NodePath(Node({"x"})), ProjectPath("x.REST"));
    EXPECT_EQ(NodePath(Node({"Alpha", "inner"})), ProjectPath("Alpha/inner.rest"));
    EXPECT_TRUE(IsFileNode(Node({"A"})));
    EXPECT_FALSE(IsFileNode(Node({"zeta"})));
    EXPECT_TRUE(IsRootNode(root));
    EXPECT_TRUE(HasIcon(root, ProgramIcon(FolderIcon)));
    EXPECT_TRUE(HasIcon(Node({"zeta"}), ProgramIcon(FolderIcon)));
    EXPECT_TRUE(HasIcon(Node({"A"}), ProgramIcon(FileIcon)));
    EXPECT_EQ(Node({"zeta"})->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(Node({"zeta"})->childCount(), 0);

    EXPECT_EQ(Projects().Folder(), ProjectPath());
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_TRUE(ResultView()->IsEmpty());
    EXPECT_EQ(Window->windowTitle(),
              "Korvane v1.0.0" + QString::fromUtf8(" \xE2\x80\x94 ") + ProjectPath());
    EXPECT_EQ(StatusText(), "Opened: " + ProjectPath());
    EXPECT_TRUE(Action("project_refresh")->isEnabled());
    EXPECT_TRUE(Action("project_new_rest_file")->isEnabled());
}

TEST_F(ProjectWindowTest, ARebuildKeepsExpandedFoldersTheSelectionAndTheScrollPosition) {
    Project.Write("users/api/get.rest", "GET http://x\r\n");
    Project.Write("orders/list.rest", "GET http://x\r\n");
    for (int index = 0; index < 60; ++index) {
        Project.Write("many/" + std::to_string(index) + ".rest", "");
    }
    OpenProject();
    Window->resize(600, 300);
    Select(Node({"users", "api", "get"}));
    Node({"users"})->setExpanded(true);
    Node({"users", "api"})->setExpanded(true);
    Node({"many"})->setExpanded(true);
    Tree()->doItemsLayout();
    QScrollBar* scroll = Tree()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(10);

    Projects().Reload();
    RunPosted();

    EXPECT_EQ(Tree()->currentItem(), Node({"users", "api", "get"}));
    EXPECT_TRUE(Node()->isExpanded());
    EXPECT_TRUE(Node({"users"})->isExpanded());
    EXPECT_TRUE(Node({"users", "api"})->isExpanded());
    EXPECT_FALSE(Node({"orders"})->isExpanded());
    EXPECT_EQ(scroll->value(), 10);
    EXPECT_EQ(Requests().Path(), ProjectPath("users/api/get.rest"));

    std::filesystem::remove_all(Project.Path() / "users");
    Projects().Reload();
    EXPECT_EQ(Tree()->currentItem(), nullptr) << "a node that is gone is not selected";
    EXPECT_TRUE(Node({"many"})->isExpanded());
}

TEST_F(ProjectWindowTest, ReloadTreeWithoutAFolderLeavesTreeAndActionsAlone) {
    Projects().Reload();

    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(Action("project_refresh")->isEnabled());
    EXPECT_FALSE(Action("project_new_rest_file")->isEnabled());
}

TEST_F(ProjectWindowTest, OpenFolderWritesTheFileBeingEditedFirst) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    TempFolder other;
    OpenProject();
    Select(Node({"a"}));
    Type("X");

    Window->OpenFolder(QString::fromStdString(other.Path().string()));

    EXPECT_EQ(ReadBytes(file), "XGET http://x\n");
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_EQ(Node()->childCount(), 0);
}

TEST_F(ProjectWindowTest, RefreshWritesTheFileFirstAndKeepsItInTheEditor) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Project.Write("added by another program.rest", "");

    Action("project_refresh")->trigger();
    RunPosted();

    EXPECT_EQ(ReadBytes(file), "XGET http://x\n");
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_FALSE(Editor()->HasModifiedLines());
    EXPECT_EQ(ChildCaptions(Node()), (QStringList{"a", "added by another program"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"a"}));
    EXPECT_TRUE(Dialogs.Log.empty());
}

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
        Tree()->setCurrentItem(node);
        EXPECT_EQ(Projects().SelectedFolder(), folder);
    }
}

TEST_F(ProjectWindowTest, AFolderGivenWithATrailingSeparatorIsNamedAndJoinedOnce) {
    Project.Write("users/get.rest", "");
    QString folder = ProjectPath() + "/";

    Window->OpenFolder(folder);

    EXPECT_EQ(Node()->text(0), QString::fromStdString(Project.Path().filename().string()));
    EXPECT_EQ(NodePath(Node({"users", "get"})), ProjectPath("users/get.rest"));
    Tree()->setCurrentItem(Node({"users"}));
    EXPECT_EQ(Projects().SelectedFolder(), ProjectPath("users"));
}

TEST_F(ProjectWindowTest, OpenFolderCommandDoesNothingWhenTheChooserIsCancelled) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Dialogs.FolderAnswers = {std::nullopt};

    Action("file_open_folder")->trigger();

    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].title, "Select REST project folder");
    EXPECT_TRUE(RecentMenuCaptions().isEmpty());
    EXPECT_EQ(Projects().Folder(), ProjectPath());
    EXPECT_EQ(Requests().Path(), ProjectPath("a.rest"));
    EXPECT_EQ(EditorText(), "XGET http://x\n");
    EXPECT_EQ(ReadBytes(file), "GET http://x\n");
}

TEST_F(ProjectWindowTest, OpenFolderCommandOpensTheChosenFolderAgain) {
    std::filesystem::path file = Project.Write("a.rest", "GET http://x\n");
    OpenProject();
    Select(Node({"a"}));
    Type("X");
    Dialogs.FolderAnswers = {ProjectPath()};

    Action("file_open_folder")->trigger();

    EXPECT_EQ(ReadBytes(file), "XGET http://x\n");
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_EQ(StatusText(), "Opened: " + ProjectPath());
    EXPECT_EQ(Tree()->currentItem(), nullptr);
    EXPECT_EQ(RecentMenuCaptions(), QStringList{ProjectPath()});
}

TEST_F(ProjectWindowTest, ALinkBackToAnAncestorIsAFolderWithoutChildren) {
    Project.Write("sub/a.rest", "");
    std::filesystem::create_directory_symlink(Project.Path(), Project.Path() / "sub" / "loop");

    OpenProject();

    EXPECT_EQ(ChildCaptions(Node({"sub"})), (QStringList{"loop", "a"}));
    EXPECT_EQ(Node({"sub", "loop"})->childCount(), 0);
}

TEST_F(ProjectWindowTest, ARestartReturnsToTheFileAndFoldersLeftOpenAsFarAsTheyStillExist) {
    Project.Write("api/users/list.rest", "GET http://x\n");
    Project.Write("api/other.rest", "GET http://y\n");
    Project.MakeFolder("docs");
    Dialogs.FolderAnswers = {ProjectPath()};
    Action("file_open_folder")->trigger();
    Node({"api"})->setExpanded(true);
    Node({"api", "users"})->setExpanded(true);
    Select(Node({"api", "users", "list"}));
    CloseWindow();

    StartWindow();
    EXPECT_EQ(Requests().Path(), ProjectPath("api/users/list.rest"));
    EXPECT_EQ(Tree()->currentItem(), Node({"api", "users", "list"}));
    EXPECT_TRUE(Node({"api", "users"})->isExpanded());
    EXPECT_FALSE(Node({"docs"})->isExpanded());

    CloseWindow();
    std::filesystem::remove_all(Project.Path() / "api" / "users");
    Dialogs.Log.clear();
    StartWindow();
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_TRUE(Node({"api"})->isExpanded());
    EXPECT_TRUE(Dialogs.Log.empty());
}
