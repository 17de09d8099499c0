#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"
#include "workspace/folderscan.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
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

void AddContentNodes(QTreeWidgetItem* parent, const QString& folder, const ScannedFolder& contents,
                     const std::vector<QIcon>& images) {
    for (const ScannedFolder& subFolder : contents.Folders) {
        QString name = QString::fromStdString(subFolder.Name);
        QTreeWidgetItem* node = NewFolderNode(name, images[FolderImage]);
        parent->addChild(node);
        AddContentNodes(node, ChildPath(folder, name), subFolder, images);
    }
    for (const std::string& file : contents.RequestFiles) {
        QString name = QString::fromStdString(file);
        parent->addChild(NewFileNode(name, ChildPath(folder, name), images[FileImage]));
    }
}

} // namespace

void TForm1::ConnectProjectTree() {
    // Changes made outside come in bursts (a checkout touches many files); they are taken
    // together once the burst has calmed down.
    ProjectWatcher = new QFileSystemWatcher(this);
    OutsideChangeTimer = new QTimer(this);
    OutsideChangeTimer->setSingleShot(true);
    OutsideChangeTimer->setInterval(300);
    connect(ProjectWatcher, &QFileSystemWatcher::directoryChanged, OutsideChangeTimer,
            qOverload<>(&QTimer::start));
    connect(ProjectWatcher, &QFileSystemWatcher::fileChanged, OutsideChangeTimer,
            qOverload<>(&QTimer::start));
    connect(OutsideChangeTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { ProjectChangedOutside(); }); });

    // The change is reported from the event loop once the handler that moved the selection
    // has returned, once, for the node current then.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (TreeChangePending) {
            return;
        }
        TreeChangePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                TreeChangePending = false;
                Guarded([this] { TreeView1Change(TreeView1->currentItem()); });
            },
            Qt::QueuedConnection);
    });
}

void TForm1::OpenFolder(const QString& folder) {
    SaveCurrentFile();
    UnbindRequestEditor();
    RootFolder = folder;
    // An opened folder starts with a fresh tree, even when it is the one shown already.
    TreeFolder.clear();
    ReloadTree();
    setWindowTitle(AppTitle + QStringLiteral(" \u2014 ") + folder);
    SetStatusText(QStringLiteral("Opened: ") + folder);
}

// What the user sees of the tree, by path: it survives a rebuild as far as the paths do.
struct TForm1::TreeShape {
    QSet<QString> Expanded;
    QString Selected;
    int Scroll = 0;

    // A folder that moved takes its expanded folders and the selection with it.
    void Move(const QString& from, const QString& to) {
        QSet<QString> moved;
        for (const QString& path : Expanded) {
            moved.insert(MovedPath(path, from, to));
        }
        Expanded = moved;
        Selected = MovedPath(Selected, from, to);
    }
};

void TForm1::ReloadTree() {
    if (RootFolder.isEmpty()) {
        return;
    }
    RebuildTree(TreeFolder == RootFolder ? CaptureTreeShape() : TreeShape(),
                ScanFolderTree(ToPath(RootFolder)));
}

void TForm1::ReloadTreeAfterFolderMove(const QString& from, const QString& to) {
    TreeShape shape = CaptureTreeShape();
    shape.Move(from, to);
    RebuildTree(shape, ScanFolderTree(ToPath(RootFolder)));
}

TForm1::TreeShape TForm1::CaptureTreeShape() const {
    TreeShape shape;
    for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        if (!IsFileNode(*it) && (*it)->isExpanded()) {
            shape.Expanded.insert(FolderNodePath(RootFolder, *it));
        }
    }
    if (const QTreeWidgetItem* selected = TreeView1->currentItem()) {
        shape.Selected =
            IsFileNode(selected) ? NodePath(selected) : FolderNodePath(RootFolder, selected);
    }
    shape.Scroll = TreeView1->verticalScrollBar()->value();
    return shape;
}

void TForm1::RebuildTree(const TreeShape& shape, ScannedFolder scan) {
    {
        // No selection change is reported for the rebuild, and the tree repaints once.
        const QSignalBlocker blocker(TreeView1);
        TreeView1->setUpdatesEnabled(false);
        const auto resume = qScopeGuard([this] { TreeView1->setUpdatesEnabled(true); });
        TreeView1->clear();
        TreeScan = std::move(scan);
        TreeFolder = RootFolder;
        // The nodes are put together before the root joins the tree, which then takes them
        // in one step.
        std::unique_ptr<QTreeWidgetItem> newRoot(
            NewFolderNode(RootCaption(RootFolder), ImageList1[FolderImage]));
        QTreeWidgetItem* root = newRoot.get();
        LoadFolderNode(root, RootFolder, TreeScan);
        TreeView1->addTopLevelItem(newRoot.release());
        root->setExpanded(true);
        RestoreTreeShape(shape);
    }
    WatchProject();
    LoadProjectEnvironments();
    actRefresh->setEnabled(true);
    actNewFile->setEnabled(true);
    actNewHttpFile->setEnabled(true);
}

void TForm1::RestoreTreeShape(const TreeShape& shape) {
    for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        if (!IsFileNode(*it) && shape.Expanded.contains(FolderNodePath(RootFolder, *it))) {
            (*it)->setExpanded(true);
        }
    }
    QTreeWidgetItem* selected = shape.Selected.isEmpty() ? nullptr : FindNode(shape.Selected);
    if (selected == nullptr && !CurrentFile.isEmpty()) {
        selected = FindNode(CurrentFile);
    }
    if (selected != nullptr) {
        TreeView1->setCurrentItem(selected);
    }
    // The scroll range follows the expanded nodes only once they are laid out.
    TreeView1->doItemsLayout();
    TreeView1->verticalScrollBar()->setValue(shape.Scroll);
}

void TForm1::LoadFolderNode(QTreeWidgetItem* parent, const QString& folder,
                            const ScannedFolder& contents) {
    AddContentNodes(parent, folder, contents, ImageList1);
}

QTreeWidgetItem* TForm1::FindNode(const QString& path) const {
    for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        const QString nodePath = IsFileNode(*it) ? NodePath(*it) : FolderNodePath(RootFolder, *it);
        if (nodePath == path) {
            return *it;
        }
    }
    return nullptr;
}

void TForm1::SelectCurrentFileNode() {
    const QSignalBlocker blocker(TreeView1);
    TreeView1->setCurrentItem(CurrentFile.isEmpty() ? nullptr : FindNode(CurrentFile));
}

void TForm1::WatchProject() {
    if (!ProjectWatcher->directories().isEmpty()) {
        ProjectWatcher->removePaths(ProjectWatcher->directories());
    }
    QStringList folders;
    for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        if (!IsFileNode(*it)) {
            folders << FolderNodePath(RootFolder, *it);
        }
    }
    ProjectWatcher->addPaths(folders);
}

void TForm1::ProjectChangedOutside() {
    if (RootFolder.isEmpty()) {
        return;
    }
    if (!CurrentFile.isEmpty() && CurrentFileStamp && !SynEditSend->HasModifiedLines()) {
        const DiskChange change = ChangeSince(ToPath(CurrentFile), *CurrentFileStamp);
        if (change == DiskChange::Changed) {
            TakeDiskVersion(change);
        }
    }
    // The scan that finds a change is the one the tree is rebuilt from.
    ScannedFolder scan = ScanFolderTree(ToPath(RootFolder));
    if (scan != TreeScan) {
        RebuildTree(CaptureTreeShape(), std::move(scan));
    } else {
        LoadProjectEnvironments();
    }
}

void TForm1::InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node) {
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

QString TForm1::GetSelectedFolder() const {
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr || IsRootNode(node)) {
        return RootFolder;
    }
    if (IsFileNode(node)) {
        return ParentFolderOf(NodePath(node));
    }
    return FolderNodePath(RootFolder, node);
}

void TForm1::actOpenFolderExecute() {
    std::optional<QString> folder =
        Dialogs->ChooseFolder(QStringLiteral("Select REST project folder"));
    if (!folder) {
        return;
    }
    OpenFolder(*folder);
    RememberRecentFolder(*folder);
}

void TForm1::actRefreshExecute() {
    SaveCurrentFile();
    ReloadTree();
}

bool TForm1::OpenStartPath() {
    const QFileInfo start(StartPath);
    if (start.isDir()) {
        const QString folder = start.absoluteFilePath();
        OpenFolder(folder);
        RememberRecentFolder(folder);
        return true;
    }
    if (!start.isFile()) {
        return false;
    }
    const QString folder = start.absolutePath();
    OpenFolder(folder);
    RememberRecentFolder(folder);
    LoadRequestFile(start.absoluteFilePath());
    SelectCurrentFileNode();
    return true;
}
