#include "window/mainform.h"

#include "window/eventhook.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"
#include "workspace/projectmodel.h"

#include <QDropEvent>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace {

// The viewport also sees events while the window is being destroyed; only these may reach
// the window.
bool IsDragEvent(const QEvent* event) {
    const QEvent::Type type = event->type();
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

} // namespace

void TForm1::ConnectDragDrop() {
    // The tree starts drags of its nodes by itself; the hook below takes the drag events of
    // the viewport, so the view never moves or inserts nodes on its own.
    TreeView1->setDragEnabled(true);
    TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    new EventHook(TreeView1->viewport(), [this](QEvent* event) {
        return IsDragEvent(event) && TreeViewportDragEvent(event);
    });
}

bool TForm1::TreeViewportDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        // Taking the drag as a whole; each position is judged as the pointer moves.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        enter->setAccepted(enter->source() == TreeView1);
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        bool accept = false;
        Guarded([&] { accept = TreeView1DragOver(move->source(), move->position().toPoint()); });
        if (accept) {
            move->setDropAction(Qt::MoveAction);
        }
        move->setAccepted(accept);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Guarded([&] { TreeView1DragDrop(drop->source(), drop->position().toPoint()); });
        // A drag that ends in a move makes the view remove the dragged row itself; the tree
        // has been brought up to date already.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

QTreeWidgetItem* TForm1::DropTargetAt(const QPoint& position) const {
    QTreeWidgetItem* node = TreeView1->itemAt(position);
    if (node == nullptr) {
        return nullptr;
    }
    // The picture and the caption, laid out from the left of the node's cell; the
    // indentation and the space after the caption belong to no node.
    const QRect cell = TreeView1->visualItemRect(node);
    QStyleOptionViewItem option;
    option.initFrom(TreeView1);
    option.widget = TreeView1;
    option.font = TreeView1->font();
    option.decorationSize = TreeView1->iconSize();
    const int width =
        TreeView1->itemDelegate()->sizeHint(option, TreeView1->indexFromItem(node)).width();
    const bool onNode = position.x() >= cell.left() && position.x() < cell.left() + width;
    return onNode ? node : nullptr;
}

bool TForm1::CanDrop(const QTreeWidgetItem* node, const QTreeWidgetItem* target) const {
    if (node == nullptr || target == nullptr || target == node) {
        return false;
    }
    if (IsRootNode(node) || IsFileNode(target)) {
        return false;
    }
    for (const QTreeWidgetItem* above = target->parent(); above != nullptr;
         above = above->parent()) {
        if (above == node) {
            return false;
        }
    }
    return target != node->parent();
}

bool TForm1::TreeView1DragOver(const QObject* source, const QPoint& position) const {
    return source == TreeView1 && CanDrop(TreeView1->currentItem(), DropTargetAt(position));
}

void TForm1::TreeView1DragDrop(const QObject* source, const QPoint& position) {
    // The toolkit drops only where the drag was accepted; the rules are checked again so
    // that no other drop can move anything.
    if (!TreeView1DragOver(source, position)) {
        return;
    }
    DropNode(TreeView1->currentItem(), DropTargetAt(position));
}

void TForm1::DropNode(QTreeWidgetItem* node, QTreeWidgetItem* target) {
    const QString targetFolder = FolderNodePath(RootFolder, target);
    if (IsFileNode(node)) {
        DropFileNode(node, target, targetFolder);
    } else {
        DropFolderNode(node, targetFolder);
    }
}

void TForm1::DropFileNode(QTreeWidgetItem* node, QTreeWidgetItem* target,
                          const QString& targetFolder) {
    const std::optional<QString> newPath =
        Accept(MoveRequestFile(ToPath(NodePath(node)), ToPath(targetFolder)));
    if (!newPath) {
        return;
    }
    FileNodeMoved(node, *newPath);
    node->parent()->removeChild(node);
    InsertSorted(target, node);
    target->setExpanded(true);
    // Taking the node out moved the selection away; selecting it again is reported to
    // TreeView1Change, which saves the current file and loads the node's file from its
    // new place once the drop is over.
    TreeView1->setCurrentItem(node);
    TreeView1->scrollToItem(node);
}

void TForm1::DropFolderNode(QTreeWidgetItem* node, const QString& targetFolder) {
    const QString folder = FolderNodePath(RootFolder, node);
    const std::optional<QString> newPath =
        Accept(MoveFolder(ToPath(folder), ToPath(targetFolder), [this] { SaveCurrentFile(); }));
    if (!newPath) {
        return;
    }
    // The target opens to show the folder dropped into it.
    if (QTreeWidgetItem* target = FindNode(targetFolder)) {
        target->setExpanded(true);
    }
    FolderNodeMoved(folder, *newPath);
}
