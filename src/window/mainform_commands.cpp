#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "window/eventhook.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"
#include "workspace/namevalidation.h"
#include "workspace/projectmodel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QUrl>
#include <optional>

namespace {

// Asks for a name until the user gives one that can be used; none when the user cancels or
// enters nothing but blanks. A refused name is shown with the reason, and the dialog opens
// again with it so that it can be corrected.
std::optional<QString> AskForName(DialogSeam& dialogs, const QString& caption,
                                  const QString& prompt, QString initialText) {
    for (;;) {
        const std::optional<QString> answer = dialogs.InputQuery(caption, prompt, initialText);
        if (!answer) {
            return std::nullopt;
        }
        const std::string name = TrimName(answer->toStdString());
        if (name.empty()) {
            return std::nullopt;
        }
        const std::optional<std::string> problem = NameProblem(name);
        if (!problem) {
            return QString::fromStdString(name);
        }
        dialogs.ShowMessage(
            QStringLiteral("Invalid name: %1\r\n%2")
                .arg(QString::fromStdString(name), QString::fromStdString(*problem)));
        initialText = *answer;
    }
}

// The node that a new node goes below: the selected root or folder, the folder of the
// selected file, or the root when nothing is selected.
QTreeWidgetItem* ParentForNewNode(const QTreeWidget* tree) {
    QTreeWidgetItem* node = tree->currentItem();
    if (node == nullptr) {
        return tree->topLevelItem(0);
    }
    return IsFileNode(node) ? node->parent() : node;
}

// Selects a node that a command has just added, opening the folders above it. The command
// loads a new file itself, so the selection is not reported to TreeView1Change, which
// would only load it a second time.
void SelectAddedNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    const QSignalBlocker blocker(tree);
    for (QTreeWidgetItem* above = node->parent(); above != nullptr; above = above->parent()) {
        above->setExpanded(true);
    }
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
}

bool IsRightButtonClick(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
        return false;
    }
}

// A right click selects the node under the pointer, so that the context menu's command
// works on the node the user clicked; the view's own handling of the click is left out.
bool SelectOnRightClick(QTreeWidget* tree, const QEvent* event) {
    if (!IsRightButtonClick(event)) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<const QMouseEvent*>(event);
        if (QTreeWidgetItem* node = tree->itemAt(click->position().toPoint())) {
            tree->setCurrentItem(node);
        }
    }
    return true;
}

} // namespace

void TForm1::ConnectFileCommands() {
    OpenInDesktop = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    Connect(actNewFile, &TForm1::actNewFileExecute);
    Connect(actNewHttpFile, &TForm1::actNewHttpFileExecute);
    Connect(actNewFolder, &TForm1::actNewFolderExecute);
    Connect(actRename, &TForm1::actRenameExecute);
    Connect(actDelete, &TForm1::actDeleteExecute);
    Connect(actDuplicate, &TForm1::actDuplicateExecute);
    Connect(actOpenInFileManager, &TForm1::actOpenInFileManagerExecute);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        Guarded([this] { PopupMenuTreePopup(); });
        PopupMenuTree->exec(TreeView1->viewport()->mapToGlobal(position));
    });
    new EventHook(TreeView1->viewport(),
                  [this](QEvent* event) { return SelectOnRightClick(TreeView1, event); });
}

void TForm1::PopupMenuTreePopup() {
    const QTreeWidgetItem* node = TreeView1->currentItem();
    const bool projectOpen = !RootFolder.isEmpty();
    const bool fileSelected = node != nullptr && IsFileNode(node);
    const bool folderSelected = node != nullptr && !IsRootNode(node) && !IsFileNode(node);
    // New .rest File shares its action with the File menu and the tool bar; ReloadTree
    // enables it as soon as a project is open.
    actNewFolder->setEnabled(projectOpen);
    actDuplicate->setEnabled(fileSelected);
    actRename->setEnabled(fileSelected || folderSelected);
    actDelete->setEnabled(fileSelected || folderSelected);
    actOpenInFileManager->setEnabled(projectOpen);
}

std::optional<QString> TForm1::Accept(const ProjectChange& change) {
    if (change.Refusal) {
        Dialogs->ShowMessage(QString::fromStdString(*change.Refusal));
        return std::nullopt;
    }
    return FromPath(change.Path);
}

void TForm1::actNewFileExecute() {
    NewRequestFile(QStringLiteral("New REST File"), QStringLiteral(".rest"));
}

void TForm1::actNewHttpFileExecute() {
    NewRequestFile(QStringLiteral("New HTTP File"), QStringLiteral(".http"));
}

void TForm1::NewRequestFile(const QString& caption, const QString& extension) {
    if (RootFolder.isEmpty()) {
        return;
    }
    const QString folder = GetSelectedFolder();
    QTreeWidgetItem* parent = ParentForNewNode(TreeView1);
    const std::optional<QString> name = AskForName(
        *Dialogs, caption, QStringLiteral("File name (without %1):").arg(extension), QString());
    if (!name) {
        return;
    }
    const std::optional<QString> path =
        Accept(CreateRequestFile(ToPath(folder), name->toStdString(), extension.toStdString()));
    if (!path) {
        return;
    }
    QTreeWidgetItem* node = NewFileNode(FileNameOf(*path), *path, ImageList1[FileImage]);
    InsertSorted(parent, node);
    SelectAddedNode(TreeView1, node);
    LoadRequestFile(*path);
    SynEditSend->setFocus();
}

void TForm1::actNewFolderExecute() {
    if (RootFolder.isEmpty()) {
        return;
    }
    QTreeWidgetItem* parent = ParentForNewNode(TreeView1);
    const std::optional<QString> name = AskForName(*Dialogs, QStringLiteral("New Folder"),
                                                   QStringLiteral("Folder name:"), QString());
    if (!name) {
        return;
    }
    if (!Accept(CreateFolder(ToPath(GetSelectedFolder()), name->toStdString()))) {
        return;
    }
    QTreeWidgetItem* node = NewFolderNode(*name, ImageList1[FolderImage]);
    InsertSorted(parent, node);
    SelectAddedNode(TreeView1, node);
}

void TForm1::actRenameExecute() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr || IsRootNode(node)) {
        return;
    }
    const std::optional<QString> name =
        AskForName(*Dialogs, QStringLiteral("Rename"), QStringLiteral("New name:"), node->text(0));
    if (!name || *name == node->text(0)) {
        return;
    }
    if (IsFileNode(node)) {
        RenameFileNode(node, *name);
    } else {
        RenameFolderNode(node, *name);
    }
}

void TForm1::RenameFileNode(QTreeWidgetItem* node, const QString& name) {
    const std::optional<QString> newPath =
        Accept(RenameRequestFile(ToPath(NodePath(node)), name.toStdString()));
    if (!newPath) {
        return;
    }
    FileNodeMoved(node, *newPath);
    node->setText(0, name);
}

void TForm1::FileNodeMoved(QTreeWidgetItem* node, const QString& newPath) {
    const QString oldPath = NodePath(node);
    // The editor keeps its text and edits; the next save writes them to the new place.
    CurrentFile = MovedPath(CurrentFile, oldPath, newPath);
    SendingFile = MovedPath(SendingFile, oldPath, newPath);
    Answers.Move(ToPath(oldPath), ToPath(newPath));
    StatusFollowsMove(oldPath, newPath);
    SetNodePath(node, newPath);
}

void TForm1::RenameFolderNode(QTreeWidgetItem* node, const QString& name) {
    const QString folder = FolderNodePath(RootFolder, node);
    const std::optional<QString> newPath =
        Accept(RenameFolder(ToPath(folder), name.toStdString(), [this] { SaveCurrentFile(); }));
    if (newPath) {
        FolderNodeMoved(folder, *newPath);
    }
}

void TForm1::FolderNodeMoved(const QString& from, const QString& to) {
    // The open file was saved before the move; the editor stays with it at its new place.
    CurrentFile = MovedPath(CurrentFile, from, to);
    SendingFile = MovedPath(SendingFile, from, to);
    Answers.Move(ToPath(from), ToPath(to));
    StatusFollowsMove(from, to);
    ReloadTreeAfterFolderMove(from, to);
}

void TForm1::StatusFollowsMove(const QString& from, const QString& to) {
    const QString text = StatusText();
    for (const QString& prefix : {QString(), QStringLiteral("Opened: ")}) {
        if (text.startsWith(prefix) && IsAtOrBelow(text.mid(prefix.size()), from)) {
            SetStatusText(prefix + MovedPath(text.mid(prefix.size()), from, to));
        }
    }
}

void TForm1::StatusFollowsDelete(const QString& path) {
    if (IsAtOrBelow(StatusText(), path)) {
        SetStatusText(QStringLiteral("Ready"));
    }
}

void TForm1::actDeleteExecute() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr || IsRootNode(node)) {
        return;
    }
    const bool deleted = IsFileNode(node) ? DeleteFileNode(node) : DeleteFolderNode(node);
    if (!deleted) {
        return;
    }
    // No neighbour takes over the selection, so no other file gets loaded.
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();
    delete node;
}

bool TForm1::DeleteFileNode(QTreeWidgetItem* node) {
    const QString path = NodePath(node);
    if (!Dialogs->Confirm(QStringLiteral("Delete file '%1'?").arg(FileNameOf(path)))) {
        return false;
    }
    if (!Accept(DeleteRequestFile(ToPath(path)))) {
        return false;
    }
    Answers.Forget(ToPath(path));
    StatusFollowsDelete(path);
    if (CurrentFile == path) {
        UnbindRequestEditor();
        actSend->setEnabled(false);
    }
    return true;
}

bool TForm1::DeleteFolderNode(QTreeWidgetItem* node) {
    const QString path = FolderNodePath(RootFolder, node);
    if (!Dialogs->Confirm(
            QStringLiteral("Delete folder '%1' and all its contents?").arg(node->text(0)))) {
        return false;
    }
    // The editor lets go of its file below; edits of a file outside the folder are kept.
    const bool openFileBelow = IsAtOrBelow(CurrentFile, path);
    if (!openFileBelow) {
        SaveCurrentFile();
    }
    // What could be deleted before a failure stays deleted, and the node stays.
    if (!Accept(DeleteFolder(ToPath(path)))) {
        return false;
    }
    Answers.Forget(ToPath(path));
    StatusFollowsDelete(path);
    if (openFileBelow) {
        UnbindRequestEditor();
        actSend->setEnabled(false);
    }
    return true;
}

void TForm1::actDuplicateExecute() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr || !IsFileNode(node)) {
        return;
    }
    const QString extension = QStringLiteral(".") + QFileInfo(NodePath(node)).suffix();
    const std::optional<QString> name =
        AskForName(*Dialogs, QStringLiteral("Duplicate"),
                   QStringLiteral("New file name (without %1):").arg(extension),
                   node->text(0) + QStringLiteral("_copy"));
    if (!name) {
        return;
    }
    // The copy takes what is on disk; unsaved edits reach the source when the copy loads.
    const std::optional<QString> copy =
        Accept(DuplicateRequestFile(ToPath(NodePath(node)), name->toStdString()));
    if (!copy) {
        return;
    }
    QTreeWidgetItem* copyNode = NewFileNode(FileNameOf(*copy), *copy, ImageList1[FileImage]);
    InsertSorted(node->parent(), copyNode);
    SelectAddedNode(TreeView1, copyNode);
    LoadRequestFile(*copy);
}

void TForm1::actOpenInFileManagerExecute() {
    if (RootFolder.isEmpty()) {
        return;
    }
    const QString folder = GetSelectedFolder();
    if (!FolderExists(ToPath(folder))) {
        Dialogs->ShowError(QStringLiteral("Folder not found:\r\n") + folder);
        return;
    }
    if (!OpenInDesktop(QUrl::fromLocalFile(folder))) {
        Dialogs->ShowError(QStringLiteral("Could not open the folder in the file manager."));
    }
}
