#include "window/projecttree.h"

#include "window/commandaction.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// The last component of the project folder; a folder given with a trailing separator is
// named all the same.
QString RootCaption(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder == QStringLiteral("/") ? folder
                                         : folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void ProjectTree::Shape::Move(const QString& from, const QString& to) {
    QSet<QString> moved;
    for (const QString& path : Expanded) {
        moved.insert(MovedPath(path, from, to));
    }
    Expanded = moved;
    Selected = MovedPath(Selected, from, to);
}

ProjectTree::ProjectTree(QWidget* parent)
    : QTreeWidget(parent), FolderPicture(ProgramIcon(FolderIcon)),
      FilePicture(ProgramIcon(FileIcon)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

QTreeWidgetItem* ProjectTree::DropTargetAt(const QPoint& position) const {
    QTreeWidgetItem* node = itemAt(position);
    if (node == nullptr) {
        return nullptr;
    }
    // The picture and the caption, laid out from the left of the node's cell.
    const QRect cell = visualItemRect(node);
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.widget = this;
    option.font = font();
    option.decorationSize = iconSize();
    const int width = itemDelegate()->sizeHint(option, indexFromItem(node)).width();
    const bool onNode = position.x() >= cell.left() && position.x() < cell.left() + width;
    return onNode ? node : nullptr;
}

bool ProjectTree::CanDrop(const QTreeWidgetItem* node, const QTreeWidgetItem* target) const {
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

bool ProjectTree::AcceptsDrop(const QObject* source, const QPoint& position) const {
    return source == this && CanDrop(currentItem(), DropTargetAt(position));
}

void ProjectTree::Drop(const QObject* source, const QPoint& position) {
    // The toolkit drops only where the drag was accepted; the rules are checked again so
    // that no other drop can move anything.
    if (AcceptsDrop(source, position)) {
        emit NodeDropped(currentItem(), DropTargetAt(position));
    }
}

void ProjectTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (QTreeWidgetItem* node = itemAt(event->position().toPoint())) {
        setCurrentItem(node);
    }
}

void ProjectTree::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mouseReleaseEvent(event);
    }
}

void ProjectTree::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mouseDoubleClickEvent(event);
    }
}

void ProjectTree::dragEnterEvent(QDragEnterEvent* event) {
    // Taking the drag as a whole; each position is judged as the pointer moves.
    event->setAccepted(event->source() == this);
}

void ProjectTree::dragMoveEvent(QDragMoveEvent* event) {
    const bool accept = AcceptsDrop(event->source(), event->position().toPoint());
    if (accept) {
        event->setDropAction(Qt::MoveAction);
    }
    event->setAccepted(accept);
}

void ProjectTree::dropEvent(QDropEvent* event) {
    Drop(event->source(), event->position().toPoint());
    // A drag that ends in a move makes the view remove the dragged row itself; the tree has
    // been brought up to date already.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

ProjectTree::Shape ProjectTree::CaptureShape() {
    Shape shape;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (!IsFileNode(*it) && (*it)->isExpanded()) {
            shape.Expanded.insert(FolderNodePath(ShownFolder, *it));
        }
    }
    if (const QTreeWidgetItem* selected = currentItem()) {
        shape.Selected = PathOf(selected);
    }
    shape.Scroll = verticalScrollBar()->value();
    return shape;
}

void ProjectTree::Show(const QString& folder, const ScannedFolder& scan, const Shape& shape,
                       const QString& fallbackSelection) {
    // The tree repaints once.
    const QSignalBlocker blocker(this);
    setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { setUpdatesEnabled(true); });
    clear();
    ShownFolder = folder;
    // The nodes are put together before the root joins the tree, which then takes them in
    // one step.
    std::unique_ptr<QTreeWidgetItem> newRoot(NewFolderNode(RootCaption(folder), FolderPicture));
    QTreeWidgetItem* root = newRoot.get();
    AddContentNodes(root, folder, scan);
    addTopLevelItem(newRoot.release());
    root->setExpanded(true);
    RestoreShape(shape, fallbackSelection);
}

void ProjectTree::ExpandFolders(const QSet<QString>& folders) {
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (!IsFileNode(*it) && folders.contains(FolderNodePath(ShownFolder, *it))) {
            (*it)->setExpanded(true);
        }
    }
}

void ProjectTree::RestoreShape(const Shape& shape, const QString& fallbackSelection) {
    ExpandFolders(shape.Expanded);
    QTreeWidgetItem* selected = shape.Selected.isEmpty() ? nullptr : FindNode(shape.Selected);
    if (selected == nullptr && !fallbackSelection.isEmpty()) {
        selected = FindNode(fallbackSelection);
    }
    if (selected != nullptr) {
        setCurrentItem(selected);
    }
    // The scroll range follows the expanded nodes only once they are laid out.
    doItemsLayout();
    verticalScrollBar()->setValue(shape.Scroll);
}

void ProjectTree::AddContentNodes(QTreeWidgetItem* parent, const QString& folder,
                                  const ScannedFolder& contents) const {
    for (const ScannedFolder& subFolder : contents.Folders) {
        const QString name = QString::fromStdString(subFolder.Name);
        QTreeWidgetItem* node = NewFolderNode(name, FolderPicture);
        parent->addChild(node);
        AddContentNodes(node, ChildPath(folder, name), subFolder);
    }
    for (const std::string& file : contents.RequestFiles) {
        const QString name = QString::fromStdString(file);
        parent->addChild(NewFileNode(name, ChildPath(folder, name), FilePicture));
    }
}

QStringList ProjectTree::FolderPaths() {
    QStringList folders;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (!IsFileNode(*it)) {
            folders << FolderNodePath(ShownFolder, *it);
        }
    }
    return folders;
}

QString ProjectTree::PathOf(const QTreeWidgetItem* node) const {
    return IsFileNode(node) ? NodePath(node) : FolderNodePath(ShownFolder, node);
}

QTreeWidgetItem* ProjectTree::FindNode(const QString& path) {
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (PathOf(*it) == path) {
            return *it;
        }
    }
    return nullptr;
}

QTreeWidgetItem* ProjectTree::ParentForNewNode() const {
    QTreeWidgetItem* node = currentItem();
    if (node == nullptr) {
        return topLevelItem(0);
    }
    return IsFileNode(node) ? node->parent() : node;
}

QTreeWidgetItem* ProjectTree::AddFileNode(QTreeWidgetItem* parent, const QString& path) {
    QTreeWidgetItem* node = NewFileNode(FileNameOf(path), path, FilePicture);
    InsertSorted(parent, node);
    SelectAddedNode(node);
    return node;
}

QTreeWidgetItem* ProjectTree::AddFolderNode(QTreeWidgetItem* parent, const QString& name) {
    QTreeWidgetItem* node = NewFolderNode(name, FolderPicture);
    InsertSorted(parent, node);
    SelectAddedNode(node);
    return node;
}

void ProjectTree::SelectAddedNode(QTreeWidgetItem* node) {
    // The command that added the node opens a new file itself; a reported selection would
    // only open it a second time.
    const QSignalBlocker blocker(this);
    for (QTreeWidgetItem* above = node->parent(); above != nullptr; above = above->parent()) {
        above->setExpanded(true);
    }
    setCurrentItem(node);
    scrollToItem(node);
}

void ProjectTree::InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node) {
    // Folders come first, then files, each group by name as the folder scan orders them.
    // The node is not in the tree yet, so a file node is told by the path it carries.
    const auto key = [](const QTreeWidgetItem* item) {
        const QString path = NodePath(item);
        return std::make_pair(!path.isEmpty(),
                              (path.isEmpty() ? item->text(0) : FileNameOf(path)).toStdString());
    };
    const auto [nodeIsFile, nodeName] = key(node);
    int index = 0;
    for (; index < parent->childCount(); ++index) {
        const auto [isFile, name] = key(parent->child(index));
        if (nodeIsFile < isFile || (nodeIsFile == isFile && NameLessIgnoringCase(nodeName, name))) {
            break;
        }
    }
    parent->insertChild(index, node);
}
