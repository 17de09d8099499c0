/*
 * Tests moving project nodes by drag and drop in the project tree: which targets take a drop,
 * where a node counts as under the pointer, and what a move does to the disk, the tree, the open
 * request and the editor. Most tests call the tree's CanDrop, DropTargetAt, AcceptsDrop and Drop
 * directly, then RunPosted so queued work finishes before the checks. The one real mouse drag
 * reruns itself in a child process on the minimal platform, whose drag loop consumes mouse events.
 * Refused and failed moves must leave the disk shape, the tree shape and unsaved edits unchanged.
 */
#include "window/commandwindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Every fixture file holds this one request, so finding its bytes after a move shows the content
// survived.
constexpr char Request[] = "GET http://127.0.0.1/a\r\n";

// The offscreen platform ends every drag at once; the minimal one runs the drag loop that
// a desktop runs, fed by the mouse events that reach the application.
constexpr char DragPlatform[] = "minimal";

// Runs the current test again in a child process of this program on the platform that runs
// drags, and fails with the child's output when the test fails there.
void RunOnTheDragPlatform() {
    // The current suite and test name form the gtest filter, so the child runs only this test.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform goes to the child through QT_QPA_PLATFORM with the enable_fonts option, leaving
    // this process's own environment unchanged.
    environment.insert("QT_QPA_PLATFORM", QString(DragPlatform) + ":enable_fonts");
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merged channels gather stdout and stderr into one stream, read once the child exits, for the
    // failure messages.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    // Waits up to 120 seconds, and a timeout fails with whatever output arrived.
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone would also follow from a filter that matched no test, so the output must
    // report one passed test as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

// Sends a synchronous mouse event at a widget-local position, with the left button as the event's
// button and buttons as the held state; the global position is mapped from the widget.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& position,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// A project of two folders, one inside the other, and three files:
// api/inner/deep.rest, api/a.rest, other/, b.rest.
class DragDropTest : public CommandWindowTest {
protected:
    // Expands api and api/inner so their children get visible rows with real rectangles for the
    // pointer tests.
    void SetUp() override {
        Project.Write("api/inner/deep.rest", Request);
        Project.Write("api/a.rest", Request);
        Project.MakeFolder("other");
        Project.Write("b.rest", Request);
        OpenProject();
        Node({"api"})->setExpanded(true);
        Node({"api", "inner"})->setExpanded(true);
    }

    // A point on the node's picture, where the row rule finds the node.
    QPoint OnPicture(QTreeWidgetItem* node) const {
        // x lies half an icon width into the cell, and y is the middle of the row.
        const QRect cell = Tree()->visualItemRect(node);
        return {cell.left() + Tree()->iconSize().width() / 2, cell.center().y()};
    }

    // Drops the selected node where the user releases the button.
    void DropAt(const QPoint& position) {
        // The tree is both the source handed to Drop and the widget that takes the drop.
        Tree()->Drop(Tree(), position);
        RunPosted();
    }
};

// A target takes a drop only if it is the root or a folder that is neither the node's own parent,
// the node itself nor inside it. Files never take a drop, and the root, given as an empty caption
// list, is never dragged.
TEST_F(DragDropTest, OnlyFoldersOutsideTheDraggedNodeAndItsParentTakeADrop) {
    struct Case {
        QStringList node;
        QStringList target;
        bool accepted;
    };
    const Case cases[] = {
        {{"b"}, {"other"}, true},           {{"b"}, {"api", "inner"}, true},
        {{"api", "a"}, {}, true},           {{"api"}, {"other"}, true},
        {{"api", "inner"}, {}, true},       {{"b"}, {"b"}, false},
        {{"b"}, {"api", "a"}, false},       {{"b"}, {}, false},
        {{"api", "a"}, {"api"}, false},     {{"api"}, {"api"}, false},
        {{"api"}, {"api", "inner"}, false}, {{"api"}, {}, false},
        {{"api", "inner"}, {"api"}, false}, {{}, {"other"}, false},
        {{}, {"api", "inner"}, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Tree()->CanDrop(Node(test.node), Node(test.target)), test.accepted)
            << test.node.join('/').toStdString() << " onto " << test.target.join('/').toStdString();
    }
    // A null target or a null dragged node is refused.
    EXPECT_FALSE(Tree()->CanDrop(Node({"b"}), nullptr));
    EXPECT_FALSE(Tree()->CanDrop(nullptr, Node({"other"})));
}

TEST_F(DragDropTest, ANodeIsUnderThePointerFromItsPictureToTheEndOfItsCaption) {
    QTreeWidgetItem* other = Node({"other"});
    const QRect cell = Tree()->visualItemRect(other);
    const QRect below = Tree()->visualItemRect(Node({"b"}));
    // The caption ends at the cell's left edge plus the icon width plus the advance of the caption
    // text.
    const int captionEnd = cell.left() + Tree()->iconSize().width() +
                           Tree()->fontMetrics().horizontalAdvance(other->text(0));
    // The viewport must reach more than 40 pixels past the caption, so the "after it" point at +30
    // lies inside the viewport rather than off its edge.
    ASSERT_GT(Tree()->viewport()->width(), captionEnd + 40);

    EXPECT_EQ(Tree()->DropTargetAt(OnPicture(other)), other);
    EXPECT_EQ(Tree()->DropTargetAt({captionEnd - 2, cell.center().y()}), other);
    EXPECT_EQ(Tree()->DropTargetAt({cell.left() - 2, cell.center().y()}), nullptr) << "indentation";
    EXPECT_EQ(Tree()->DropTargetAt({captionEnd + 30, cell.center().y()}), nullptr) << "after it";
    // The point is 10 pixels below b, the lowest row, where no node is.
    EXPECT_EQ(Tree()->DropTargetAt({cell.left() + 4, below.bottom() + 10}), nullptr) << "below";
}

// Only a drag whose source is the tree itself is taken; another widget or no source is refused,
// and so is a file under the pointer even when the tree is the source.
TEST_F(DragDropTest, DragOverTakesOnlyDragsFromTheTreeItself) {
    Select(Node({"b"}));
    QWidget elsewhere;

    EXPECT_TRUE(Tree()->AcceptsDrop(Tree(), OnPicture(Node({"other"}))));
    EXPECT_FALSE(Tree()->AcceptsDrop(&elsewhere, OnPicture(Node({"other"}))));
    EXPECT_FALSE(Tree()->AcceptsDrop(nullptr, OnPicture(Node({"other"}))));
    EXPECT_FALSE(Tree()->AcceptsDrop(Tree(), OnPicture(Node({"api", "a"}))));
}

// With api selected: b is a file, api is the node itself, api/inner lies inside it and the root is
// its parent. The last point is near the right edge of other's row, past its caption, so no node
// is under it.
TEST_F(DragDropTest, RefusedDropsChangeNothing) {
    Select(Node({"api"}));
    const std::set<std::string> disk = DiskShape();
    const QStringList tree = TreeShape();
    const QRect other = Tree()->visualItemRect(Node({"other"}));
    const QPoint refused[] = {
        OnPicture(Node({"b"})),
        OnPicture(Node({"api"})),
        OnPicture(Node({"api", "inner"})),
        OnPicture(Node()),
        {other.right() - 2, other.center().y()},
    };
    for (const QPoint& position : refused) {
        DropAt(position);

        EXPECT_EQ(DiskShape(), disk);
        EXPECT_EQ(TreeShape(), tree);
    }
    // Even with a folder under the pointer, selecting the root moves nothing, and none of the
    // refused drops shows a dialog.
    Select(Node());
    DropAt(OnPicture(Node({"other"})));
    EXPECT_EQ(DiskShape(), disk) << "the root never moves";
    EXPECT_TRUE(Dialogs.Log.empty());
}

// Moving the file open in the editor saves its unsaved edit into the file at its new place. The
// same tree item moves and stays current, and the file is loaded again from the new path.
TEST_F(DragDropTest, MovingTheEditedFileKeepsItsEditsAndShowsItFromItsNewPlace) {
    Select(Node({"api", "a"}));
    Type("X");
    // The result text and the disabled send action set here show that the move clears the result
    // and enables sending again.
    ResultView()->SetTextBytes("HTTP 200");
    Action("request_send")->setEnabled(false);
    QTreeWidgetItem* moved = Node({"api", "a"});

    DropAt(OnPicture(Node({"api", "inner"})));

    const QString newPath = ProjectPath("api/inner/a.rest");
    EXPECT_FALSE(fs::exists(Project.Path() / "api/a.rest"));
    EXPECT_EQ(ReadBytes(Project.Path() / "api/inner/a.rest"), std::string("X") + Request);
    EXPECT_EQ(ChildCaptions(Node({"api", "inner"})), (QStringList{"a", "deep"}));
    // Pointer equality shows the item was moved under its new parent, not rebuilt.
    EXPECT_EQ(Node({"api", "inner", "a"}), moved);
    EXPECT_EQ(NodePath(moved), newPath);
    EXPECT_EQ(Tree()->currentItem(), moved);
    EXPECT_TRUE(Node({"api", "inner"})->isExpanded());
    EXPECT_EQ(Requests().Path(), newPath);
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    EXPECT_FALSE(Editor()->HasModifiedLines()) << "loaded again after the save";
    EXPECT_TRUE(ResultView()->IsEmpty());
    EXPECT_EQ(StatusText(), newPath);
    EXPECT_TRUE(Action("request_send")->isEnabled());
    EXPECT_TRUE(Dialogs.Log.empty());
}

// Inside api, 0 is placed after the folder inner and before a, and a refresh from disk gives the
// same order, so the place chosen on insert matches the tree's own sorting.
TEST_F(DragDropTest, AMovedFileGoesToItsSortedPlace) {
    Project.Write("0.rest", Request);
    // Reload makes the tree show 0.rest, which was written after the project opened.
    Projects().Reload();
    Node({"api"})->setExpanded(true);
    Select(Node({"0"}));

    DropAt(OnPicture(Node({"api"})));

    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"inner", "0", "a"}));
    Action("project_refresh")->trigger();
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"inner", "0", "a"}));
}

// MoveNode is called directly, bypassing the drop rules. On a name clash a message appears,
// nothing moves, the target's file keeps its content and the unsaved edit is not written. A file
// deleted behind the tree's back then fails with its own message and stays in the tree.
TEST_F(DragDropTest, AFileMovedOntoItsOwnNameOrVanishedStaysWhereItWas) {
    Project.Write("other/b.rest", "another b");
    Projects().Reload();
    Select(Node({"b"}));
    Type("X");
    const std::set<std::string> disk = DiskShape();

    Projects().MoveNode(Node({"b"}), Node({"other"}));
    RunPosted();

    EXPECT_EQ(Messages(),
              std::vector<QString>{"A file with that name already exists in the target folder."});
    EXPECT_EQ(DiskShape(), disk);
    EXPECT_EQ(ReadBytes(Project.Path() / "other/b.rest"), "another b");
    EXPECT_EQ(ReadBytes(Project.Path() / "b.rest"), Request) << "nothing saved";
    EXPECT_EQ(NodePath(Node({"b"})), ProjectPath("b.rest"));
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));

    // Clearing the log makes Messages show only the second attempt.
    Dialogs.Log.clear();
    fs::remove(Project.Path() / "api/a.rest");
    Projects().MoveNode(Node({"api", "a"}), Node({"other"}));
    RunPosted();

    EXPECT_EQ(Messages(), std::vector<QString>{"Could not move file."});
    EXPECT_EQ(ChildCaptions(Node({"api"})), (QStringList{"inner", "a"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
}

// Moving a folder that does not hold the open file saves the edit to b.rest first, then keeps the
// editor text, the result and the send action as they were. The moved folder becomes current under
// other, and other is expanded.
TEST_F(DragDropTest, MovingAFolderSavesTheEditedFileAndKeepsItOpen) {
    Select(Node({"b"}));
    Type("X");
    ResultView()->SetTextBytes("HTTP 200");
    Select(Node({"api"}));

    DropAt(OnPicture(Node({"other"})));

    EXPECT_EQ(ReadBytes(Project.Path() / "b.rest"), std::string("X") + Request);
    EXPECT_FALSE(fs::exists(Project.Path() / "api"));
    EXPECT_EQ(ReadBytes(Project.Path() / "other/api/inner/deep.rest"), Request);
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
    EXPECT_EQ(EditorText(), std::string("X") + Request);
    EXPECT_EQ(std::string(ResultView()->TextBytes()), "HTTP 200");
    EXPECT_TRUE(Action("request_send")->isEnabled());
    // TreeShape lists paths depth-first with folders before files.
    EXPECT_EQ(TreeShape(), (QStringList{"other", "other/api", "other/api/inner",
                                        "other/api/inner/deep", "other/api/a", "b"}));
    EXPECT_EQ(Tree()->currentItem(), Node({"other", "api"}));
    EXPECT_TRUE(Node()->isExpanded());
    EXPECT_TRUE(Node({"other"})->isExpanded()) << "the target opens to show the folder";
}

TEST_F(DragDropTest, AFolderMovedOntoItsOwnNameOrVanishedStaysWhereItWas) {
    Project.MakeFolder("other/api");
    Project.MakeFolder("third");
    Projects().Reload();
    Select(Node({"b"}));
    Type("X");
    const std::set<std::string> disk = DiskShape();

    Projects().MoveNode(Node({"api"}), Node({"other"}));

    EXPECT_EQ(Messages(),
              std::vector<QString>{"A folder with that name already exists in the target folder."});
    EXPECT_EQ(DiskShape(), disk);
    EXPECT_EQ(ReadBytes(Project.Path() / "b.rest"), Request) << "nothing saved";
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));

    // Clearing the log makes Messages show only the second attempt.
    Dialogs.Log.clear();
    fs::remove_all(Project.Path() / "api");
    Projects().MoveNode(Node({"api"}), Node({"third"}));

    EXPECT_EQ(Messages(), std::vector<QString>{"Could not move folder."});
    EXPECT_EQ(ReadBytes(Project.Path() / "b.rest"), std::string("X") + Request)
        << "saved before the move";
    EXPECT_EQ(Requests().Path(), ProjectPath("b.rest"));
    EXPECT_TRUE(Node({"api"}) != nullptr);
}

// The events carry the model's own row data but have no source in the tree, so the enter event is
// refused and the later drop changes nothing.
TEST_F(DragDropTest, DropsFromOutsideTheTreeAreIgnored) {
    Select(Node({"b"}));
    const QStringList tree = TreeShape();
    QAbstractItemModel* model = Tree()->model();
    // unique_ptr keeps the row data alive for both events and frees it at the end.
    std::unique_ptr<QMimeData> rows(model->mimeData({Tree()->indexFromItem(Node({"b"}))}));
    QWidget* viewport = Tree()->viewport();
    const QPoint target = OnPicture(Node({"other"}));

    QDragEnterEvent enter(target, Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(target, Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    RunPosted();

    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(TreeShape(), tree);
    EXPECT_TRUE(fs::exists(Project.Path() / "b.rest"));
}

TEST_F(DragDropTest, ARealDragOfAFileOntoAFolderMovesItThroughTheTreesViewport) {
    // On any other platform the test only reruns itself in the child and returns; the body below
    // runs in the child.
    if (QApplication::platformName() != DragPlatform) {
        RunOnTheDragPlatform();
        return;
    }
    // Showing the window lets the viewport take real mouse events and start a drag.
    Window->show();
    Select(Node({"b"}));
    QWidget* viewport = Tree()->viewport();
    const QPoint start = OnPicture(Node({"b"}));
    const QPoint target = OnPicture(Node({"other"}));

    // The tree runs the drag in a loop of its own; the pointer moves onto the folder and
    // the button goes up once that loop runs.
    bool dragRan = false;
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] {
        // Finding a QDrag child of the tree shows that the release happened inside a real drag
        // rather than as a plain click.
        dragRan = Tree()->findChild<QDrag*>() != nullptr;
        SendMouse(viewport, QEvent::MouseMove, target, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, target, Qt::NoButton);
    });
    release.start(0);
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A one-pixel move and then one past startDragDistance let the tree's own threshold start the
    // drag.
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(1, 0), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 5, 0),
              Qt::LeftButton);
    RunPosted();

    ASSERT_TRUE(dragRan);
    EXPECT_FALSE(fs::exists(Project.Path() / "b.rest"));
    EXPECT_EQ(ReadBytes(Project.Path() / "other/b.rest"), Request);
    EXPECT_EQ(TreeShape(),
              (QStringList{"api", "api/inner", "api/inner/deep", "api/a", "other", "other/b"}))
        << "the view took no row away by itself";
    EXPECT_EQ(Tree()->currentItem(), Node({"other", "b"}));
    EXPECT_EQ(Requests().Path(), ProjectPath("other/b.rest"));
    EXPECT_TRUE(Dialogs.Log.empty());
}
