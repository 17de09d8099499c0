/*
 * Keeps the project folder's tree in step with the disk and with the open request file. Each
 * command asks the user, calls a workspace operation that returns a ProjectChange, and passes it
 * to Accept, which shows a refusal or yields the path reached. Only after that are the tree node
 * and OpenFile updated and PathMoved or PathDeleted emitted. Changes made outside come through the
 * watcher and a single-shot timer to TakeOutsideChanges, which rebuilds only when a fresh scan
 * differs from TreeScan. RebuildTree stores the scan, re-arms the watcher and re-enables the
 * commands, and selection changes are folded into one queued call that opens the file.
 */
#include "window/projectpane.h"

#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/namequery.h"
#include "window/nodepaths.h"
#include "window/openrequestfile.h"
#include "window/projecttree.h"
#include "window/treenodes.h"
#include "workspace/projectmodel.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

ProjectPane::ProjectPane(DialogSeam& dialogs, OpenRequestFile& openFile, QWidget* parent)
    : QWidget(parent), Dialogs(dialogs), OpenFile(openFile) {
    // Created without a parent; adding it to the layout below makes it a child of this pane, which
    // is why the destructor can delete it before QWidget deletes the other children.
    Tree = new ProjectTree;
    Tree->setObjectName(QStringLiteral("project_tree"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tree);
    // The order matters: BuildCommands adds the Rename and Delete actions to Tree, so Tree must
    // exist first. BuildContextMenu lists the actions BuildCommands made. ConnectTree creates the
    // Watcher that RebuildTree later uses.
    BuildCommands();
    BuildContextMenu();
    ConnectTree();
}

// The tree reports to this pane while it goes; it goes first.
ProjectPane::~ProjectPane() {
    delete Tree;
}

void ProjectPane::Guarded(const std::function<void()>& handler) {
    RunGuarded(Dialogs, handler);
}

void ProjectPane::BuildCommands() {
    const QKeySequence none;
    Command.Refresh = MakeCommand(this, {"project_refresh", "&Refresh", "Reload tree",
                                         QKeySequence(Qt::Key_F9), "refresh", false});
    Command.NewRestFile =
        MakeCommand(this, {"project_new_rest_file", "&New .rest File", "Create new REST file",
                           QKeySequence("Ctrl+N"), "new-file", false});
    Command.NewHttpFile =
        MakeCommand(this, {"project_new_http_file", "New .&http File",
                           "Create a file of several requests", none, nullptr, false});
    Command.NewFolder = MakeCommand(
        this, {"project_new_folder", "New &Folder", "Create new folder", none, nullptr, false});
    Command.Rename = MakeCommand(this, {"project_rename", "Rena&me", "Rename file or folder",
                                        QKeySequence(Qt::Key_F2), "rename", false});
    Command.Delete = MakeCommand(this, {"project_delete", "De&lete", "Delete file or folder",
                                        QKeySequence(QKeySequence::Delete), "delete", false});
    Command.Duplicate = MakeCommand(
        this, {"project_duplicate", "&Duplicate", "Duplicate file", none, "duplicate", false});
    Command.OpenInFileManager =
        MakeCommand(this, {"project_open_in_file_manager", "&Open in File Manager",
                           "Open the selected folder in the file manager", none, nullptr, false});
    // F2 and Delete belong to the tree: in the editors they edit text.
    for (QAction* treeAction : {Command.Rename, Command.Delete}) {
        removeAction(treeAction);
        // WidgetShortcut makes these keys fire only while the tree itself has focus; removeAction
        // first takes them off the pane so they are not also reachable from its wider scope.
        treeAction->setShortcutContext(Qt::WidgetShortcut);
        Tree->addAction(treeAction);
    }

    OnTriggered(Command.Refresh, Dialogs, [this] { Refresh(); });
    OnTriggered(Command.NewFolder, Dialogs, [this] { NewFolder(); });
    OnTriggered(Command.Rename, Dialogs, [this] { Rename(); });
    OnTriggered(Command.Delete, Dialogs, [this] { Delete(); });
    OnTriggered(Command.Duplicate, Dialogs, [this] { Duplicate(); });
    OnTriggered(Command.OpenInFileManager, Dialogs, [this] { OpenInFileManager(); });
    OnTriggered(Command.NewRestFile, Dialogs, [this] {
        NewRequestFile(QStringLiteral("New REST File"), QStringLiteral(".rest"));
    });
    OnTriggered(Command.NewHttpFile, Dialogs, [this] {
        NewRequestFile(QStringLiteral("New HTTP File"), QStringLiteral(".http"));
    });
}

void ProjectPane::BuildContextMenu() {
    ContextMenu = new QMenu(this);
    ContextMenu->setObjectName(QStringLiteral("project_context_menu"));
    ContextMenu->addActions({Command.NewFolder, Command.NewRestFile, Command.NewHttpFile,
                             Command.Duplicate, Command.Rename, Command.Delete});
    ContextMenu->addSeparator();
    ContextMenu->addActions({Command.OpenInFileManager, Command.Refresh});
    // For item views Qt reports the position in viewport coordinates, so it is mapped from the
    // viewport and not from the tree widget.
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        ContextMenu->exec(Tree->viewport()->mapToGlobal(position));
    });
}

void ProjectPane::ConnectTree() {
    // Changes made outside come in bursts (a checkout touches many files); they are taken
    // together once the burst has calmed down.
    Watcher = new QFileSystemWatcher(this);
    OutsideChangeTimer = new QTimer(this);
    // Every directoryChanged or fileChanged restarts the one-shot timer, so it fires 300 ms after
    // the last change of a burst. Changes at 0, 100 and 250 ms give a single TakeOutsideChanges at
    // about 550 ms.
    OutsideChangeTimer->setSingleShot(true);
    OutsideChangeTimer->setInterval(300);
    connect(Watcher, &QFileSystemWatcher::directoryChanged, OutsideChangeTimer,
            qOverload<>(&QTimer::start));
    connect(Watcher, &QFileSystemWatcher::fileChanged, OutsideChangeTimer,
            qOverload<>(&QTimer::start));
    // The timeout comes from the event loop with no command around it, so the handler is wrapped
    // in Guarded like the triggered commands.
    connect(OutsideChangeTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { TakeOutsideChanges(); }); });

    // The change is reported from the event loop once the handler that moved the selection
    // has returned, once, for the node current then.
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] {
        // While a report is already queued, further changes add nothing; the queued call reads
        // Tree->currentItem() when it runs, not the item the signal named.
        if (SelectionChangePending) {
            return;
        }
        SelectionChangePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the handler runs, so a selection change made while opening the
                // file queues a report of its own.
                SelectionChangePending = false;
                Guarded([this] { CurrentNodeChanged(Tree->currentItem()); });
            },
            Qt::QueuedConnection);
    });
    // The commands follow the selection, however it moved: a click, the keys, a command.
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { EnableCommandsForSelection(); });
    connect(Tree, &ProjectTree::NodeDropped, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem* target) {
                Guarded([this, node, target] { MoveNode(node, target); });
            });
}

void ProjectPane::CurrentNodeChanged(QTreeWidgetItem* node) {
    // Only file nodes open anything; the root, folders and an empty selection are ignored.
    if (node == nullptr || !IsFileNode(node)) {
        return;
    }
    try {
        OpenFile.Open(NodePath(node));
    } catch (const StepCancelled&) {
        // The user kept the open file: the selection goes back to it.
        SelectFile(OpenFile.Path());
    }
}

void ProjectPane::ShowFolder(const QString& folder) {
    RootFolder = folder;
    // A default Shape expands nothing, so whatever was expanded before is dropped even for the
    // same folder.
    RebuildTree(ProjectTree::Shape(), ScanFolderTree(ToPath(RootFolder)));
}

void ProjectPane::Reload() {
    if (RootFolder.isEmpty()) {
        return;
    }
    // The tree's current shape is kept only if it belongs to RootFolder; a shape captured from
    // another folder would not fit this one, so a fresh one is used.
    RebuildTree(Tree->Folder() == RootFolder ? Tree->CaptureShape() : ProjectTree::Shape(),
                ScanFolderTree(ToPath(RootFolder)));
}

void ProjectPane::RebuildTree(const ProjectTree::Shape& shape, ScannedFolder scan) {
    // Stored before anything else, since TakeOutsideChanges compares later scans with it.
    TreeScan = std::move(scan);
    Tree->Show(RootFolder, TreeScan, shape, OpenFile.Path());
    // After Show, so the watcher takes the folder paths of the new tree.
    WatchProject();
    // The rebuilt tree may select a different node, so the per-node commands are set again.
    EnableCommandsForSelection();
    emit FolderReread();
    // A shown project folder is all these three need, so they are enabled here rather than in
    // EnableCommandsForSelection.
    Command.Refresh->setEnabled(true);
    Command.NewRestFile->setEnabled(true);
    Command.NewHttpFile->setEnabled(true);
}

void ProjectPane::SelectFile(const QString& path) {
    // QSignalBlocker silences only the tree's own signals, so currentItemChanged does not open
    // anything; the selection model's currentChanged still reaches EnableCommandsForSelection. An
    // empty path clears the selection.
    const QSignalBlocker blocker(Tree);
    Tree->setCurrentItem(path.isEmpty() ? nullptr : Tree->FindNode(path));
}

QStringList ProjectPane::ExpandedFolders() {
    QStringList folders = Tree->CaptureShape().Expanded.values();
    // Sorted so that the same expanded folders always give the same list, whatever order the set
    // returns.
    folders.sort();
    return folders;
}

void ProjectPane::ExpandFolders(const QStringList& folders) {
    Tree->ExpandFolders(QSet<QString>(folders.begin(), folders.end()));
}

void ProjectPane::FocusTree() {
    Tree->setFocus(Qt::ShortcutFocusReason);
}

void ProjectPane::ClearSelection() {
    // With none selected, a click on any node opens it.
    Tree->setCurrentItem(nullptr);
    // In Qt the current item and the selection are separate, so both are cleared.
    Tree->clearSelection();
}

void ProjectPane::WatchProject() {
    // Old directories are removed first so folders moved or deleted since stop being watched; the
    // check skips calling removePaths with an empty list, which Qt warns about.
    if (!Watcher->directories().isEmpty()) {
        Watcher->removePaths(Watcher->directories());
    }
    Watcher->addPaths(Tree->FolderPaths());
}

void ProjectPane::TakeOutsideChanges() {
    if (RootFolder.isEmpty()) {
        return;
    }
    // The open file is asked to take outside changes even when the folder structure turns out to
    // be the same.
    OpenFile.TakeOutsideChange();
    // The scan that finds a change is the one the tree is rebuilt from.
    ScannedFolder scan = ScanFolderTree(ToPath(RootFolder));
    // When nothing changed the tree is left as it is, so selection and scroll position are not
    // disturbed; listeners are still told the folder was read.
    if (scan != TreeScan) {
        RebuildTree(Tree->CaptureShape(), std::move(scan));
    } else {
        emit FolderReread();
    }
}

QString ProjectPane::SelectedFolder() const {
    const QTreeWidgetItem* node = Tree->currentItem();
    // With no node or the root selected, the project folder; a file node yields its parent folder,
    // for example /p/api/login.rest gives /p/api.
    if (node == nullptr || IsRootNode(node)) {
        return RootFolder;
    }
    if (IsFileNode(node)) {
        return ParentFolderOf(NodePath(node));
    }
    return FolderNodePath(RootFolder, node);
}

void ProjectPane::EnableCommandsForSelection() {
    const QTreeWidgetItem* node = Tree->currentItem();
    const bool projectOpen = !RootFolder.isEmpty();
    const bool fileSelected = node != nullptr && IsFileNode(node);
    // The root counts as neither a file nor a folder here, so Rename and Delete are off for it, as
    // the guards in Rename and Delete expect.
    const bool folderSelected = node != nullptr && !IsRootNode(node) && !IsFileNode(node);
    // New .rest File is enabled as soon as a project is open.
    Command.NewFolder->setEnabled(projectOpen);
    Command.Duplicate->setEnabled(fileSelected);
    Command.Rename->setEnabled(fileSelected || folderSelected);
    Command.Delete->setEnabled(fileSelected || folderSelected);
    Command.OpenInFileManager->setEnabled(projectOpen);
}

std::optional<QString> ProjectPane::Accept(const ProjectChange& change) {
    // Callers stop on nullopt before touching the tree or the open file, so a refused operation
    // leaves both as they were.
    if (change.Refusal) {
        Dialogs.ShowMessage(QString::fromStdString(*change.Refusal));
        return std::nullopt;
    }
    return FromPath(change.Path);
}

void ProjectPane::Refresh() {
    // Saving first puts the editor's edits on disk before the folder is read again.
    OpenFile.Save();
    Reload();
}

void ProjectPane::NewRequestFile(const QString& caption, const QString& extension) {
    if (RootFolder.isEmpty()) {
        return;
    }
    const QString folder = SelectedFolder();
    // The node for the new file is taken from the tree while the folder path is taken from
    // SelectedFolder; the node is added only once CreateRequestFile has succeeded.
    QTreeWidgetItem* parent = Tree->ParentForNewNode();
    const std::optional<QString> name = AskForName(
        Dialogs, caption, QStringLiteral("File name (without %1):").arg(extension), QString());
    if (!name) {
        return;
    }
    const std::optional<QString> path =
        Accept(CreateRequestFile(ToPath(folder), name->toStdString(), extension.toStdString()));
    if (!path) {
        return;
    }
    Tree->AddFileNode(parent, *path);
    OpenFile.Open(*path);
}

void ProjectPane::NewFolder() {
    if (RootFolder.isEmpty()) {
        return;
    }
    QTreeWidgetItem* parent = Tree->ParentForNewNode();
    const std::optional<QString> name = AskForName(Dialogs, QStringLiteral("New Folder"),
                                                   QStringLiteral("Folder name:"), QString());
    if (!name) {
        return;
    }
    if (!Accept(CreateFolder(ToPath(SelectedFolder()), name->toStdString()))) {
        return;
    }
    // Only whether Accept succeeded is used here; the new node is labelled with the name the user
    // typed.
    Tree->AddFolderNode(parent, *name);
}

void ProjectPane::Rename() {
    QTreeWidgetItem* node = Tree->currentItem();
    if (node == nullptr || IsRootNode(node)) {
        return;
    }
    const QString current =
        IsFileNode(node) ? FileNameStem(FileNameOf(NodePath(node))) : node->text(0);
    const std::optional<QString> name =
        AskForName(Dialogs, QStringLiteral("Rename"), QStringLiteral("New name:"), current);
    // A cancelled dialog or an unchanged name does nothing.
    if (!name || *name == current) {
        return;
    }
    if (IsFileNode(node)) {
        RenameFileNode(node, *name);
    } else {
        RenameFolderNode(node, *name);
    }
}

void ProjectPane::RenameFileNode(QTreeWidgetItem* node, const QString& name) {
    const std::optional<QString> newPath =
        Accept(RenameRequestFile(ToPath(NodePath(node)), name.toStdString()));
    if (!newPath) {
        return;
    }
    FileNodeMoved(node, *newPath);
    node->setText(0, FileNodeCaption(FileNameOf(*newPath)));
}

void ProjectPane::FileNodeMoved(QTreeWidgetItem* node, const QString& newPath) {
    // Read before SetNodePath overwrites it; OpenFile and listeners hear of the move before the
    // node takes its new path.
    const QString oldPath = NodePath(node);
    // The editor keeps its text and edits; the next save writes them to the new place.
    OpenFile.Moved(oldPath, newPath);
    emit PathMoved(oldPath, newPath);
    SetNodePath(node, newPath);
}

void ProjectPane::RenameFolderNode(QTreeWidgetItem* node, const QString& name) {
    const QString folder = FolderNodePath(RootFolder, node);
    const std::optional<QString> newPath =
        Accept(RenameFolder(ToPath(folder), name.toStdString(), [this] { OpenFile.Save(); }));
    if (newPath) {
        FolderNodeMoved(folder, *newPath);
    }
}

void ProjectPane::FolderNodeMoved(const QString& from, const QString& to) {
    // The open file was saved before the move; the editor stays with it at its new place.
    OpenFile.Moved(from, to);
    emit PathMoved(from, to);
    // The shape captured before the rescan is carried from the old folder path to the new one, so
    // what was expanded in the moved folder can be expanded again in the rebuilt tree.
    ProjectTree::Shape shape = Tree->CaptureShape();
    shape.Move(from, to);
    RebuildTree(shape, ScanFolderTree(ToPath(RootFolder)));
}

void ProjectPane::Delete() {
    QTreeWidgetItem* node = Tree->currentItem();
    if (node == nullptr || IsRootNode(node)) {
        return;
    }
    // Nothing happens to the tree unless the file or folder is gone from disk; the node is deleted
    // only after the selection has left it, and must not be used afterwards.
    const bool deleted = IsFileNode(node) ? DeleteFileNode(node) : DeleteFolderNode(node);
    if (!deleted) {
        return;
    }
    // No neighbour takes over the selection, so no other file gets opened.
    ClearSelection();
    delete node;
}

bool ProjectPane::DeleteFileNode(QTreeWidgetItem* node) {
    const QString path = NodePath(node);
    const bool removed = RemoveFromDisk(path, QStringLiteral("file '%1'").arg(FileNameOf(path)),
                                        [&] { return DeleteRequestFile(ToPath(path)); });
    if (!removed) {
        return false;
    }
    // Listeners hear of the deletion before the open file is told.
    emit PathDeleted(path);
    OpenFile.Deleted(path);
    return true;
}

bool ProjectPane::DeleteFolderNode(QTreeWidgetItem* node) {
    const QString path = FolderNodePath(RootFolder, node);
    // What could be deleted before a failure stays deleted, and the node stays.
    const bool removed =
        RemoveFromDisk(path, QStringLiteral("folder '%1' and all its contents").arg(node->text(0)),
                       [&] { return DeleteFolder(ToPath(path)); });
    if (!removed) {
        return false;
    }
    emit PathDeleted(path);
    OpenFile.Deleted(path);
    return true;
}

bool ProjectPane::RemoveFromDisk(const QString& path, const QString& what,
                                 const std::function<ProjectChange()>& deleteForGood) {
    // Declining here returns before anything is saved or removed.
    if (!Dialogs.Confirm(QStringLiteral("Move %1 to the trash?").arg(what))) {
        return false;
    }
    // Edits reach the disk first: the trash gets them, and a file elsewhere keeps them.
    OpenFile.Save();
    // Success in the trash needs no ProjectChange, so Accept is not involved.
    if (Dialogs.MoveToTrash(path)) {
        return true;
    }
    // The && means deleteForGood runs only after the second confirmation, and the result is true
    // only when its change is accepted.
    return Dialogs.Confirm(
               QStringLiteral("There is no trash for %1 here. Delete it for good?").arg(what)) &&
           Accept(deleteForGood()).has_value();
}

void ProjectPane::Duplicate() {
    QTreeWidgetItem* node = Tree->currentItem();
    if (node == nullptr || !IsFileNode(node)) {
        return;
    }
    // QFileInfo::suffix takes what follows the last dot, so a.http gives .http; the offered name
    // is the stem plus _copy, as in login_copy.
    const QString extension = QStringLiteral(".") + QFileInfo(NodePath(node)).suffix();
    const std::optional<QString> name =
        AskForName(Dialogs, QStringLiteral("Duplicate"),
                   QStringLiteral("New file name (without %1):").arg(extension),
                   FileNameStem(FileNameOf(NodePath(node))) + QStringLiteral("_copy"));
    if (!name) {
        return;
    }
    // The copy takes what is on disk; unsaved edits reach the source when the copy opens.
    const std::optional<QString> copy =
        Accept(DuplicateRequestFile(ToPath(NodePath(node)), name->toStdString()));
    if (!copy) {
        return;
    }
    // The copy's node goes beside the source, under the same parent, and the copy is then opened.
    Tree->AddFileNode(node->parent(), *copy);
    OpenFile.Open(*copy);
}

void ProjectPane::OpenInFileManager() {
    if (RootFolder.isEmpty()) {
        return;
    }
    const QString folder = SelectedFolder();
    // A missing folder gets a message naming it, distinct from the desktop failing to open an
    // existing one.
    if (!FolderExists(ToPath(folder))) {
        Dialogs.ShowError(QStringLiteral("Folder not found:\r\n") + folder);
        return;
    }
    if (!Dialogs.OpenInDesktop(QUrl::fromLocalFile(folder))) {
        Dialogs.ShowError(QStringLiteral("Could not open the folder in the file manager."));
    }
}

void ProjectPane::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target) {
    const QString targetFolder = FolderNodePath(RootFolder, target);
    if (IsFileNode(node)) {
        DropFileNode(node, target, targetFolder);
    } else {
        DropFolderNode(node, targetFolder);
    }
}

void ProjectPane::DropFileNode(QTreeWidgetItem* node, QTreeWidgetItem* target,
                               const QString& targetFolder) {
    const std::optional<QString> newPath =
        Accept(MoveRequestFile(ToPath(NodePath(node)), ToPath(targetFolder)));
    if (!newPath) {
        return;
    }
    FileNodeMoved(node, *newPath);
    // The node is taken from its old parent and placed in sorted order under the target, which is
    // expanded to show it.
    node->parent()->removeChild(node);
    ProjectTree::InsertSorted(target, node);
    target->setExpanded(true);
    // Taking the node out moved the selection away; selecting it again is reported, which
    // saves the open file and opens the node's file from its new place once the drop is over.
    Tree->setCurrentItem(node);
    Tree->scrollToItem(node);
}

void ProjectPane::DropFolderNode(QTreeWidgetItem* node, const QString& targetFolder) {
    const QString folder = FolderNodePath(RootFolder, node);
    const std::optional<QString> newPath =
        Accept(MoveFolder(ToPath(folder), ToPath(targetFolder), [this] { OpenFile.Save(); }));
    if (!newPath) {
        return;
    }
    // The target opens to show the folder dropped into it.
    if (QTreeWidgetItem* target = Tree->FindNode(targetFolder)) {
        target->setExpanded(true);
    }
    FolderNodeMoved(folder, *newPath);
}
