#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "workspace/folderscan.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"

#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTreeWidget>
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
    ReloadTree();
    setWindowTitle(AppTitle + QStringLiteral(" \u2014 ") + folder);
    SetStatusText(QStringLiteral("Opened: ") + folder);
}

void TForm1::ReloadTree() {
    if (RootFolder.isEmpty()) {
        return;
    }
    {
        // No selection change is reported for the rebuild, and the tree repaints once.
        const QSignalBlocker blocker(TreeView1);
        TreeView1->setUpdatesEnabled(false);
        const auto resume = qScopeGuard([this] { TreeView1->setUpdatesEnabled(true); });
        TreeView1->clear();
        // The nodes are put together before the root joins the tree, which then takes them
        // in one step.
        std::unique_ptr<QTreeWidgetItem> newRoot(
            NewFolderNode(RootCaption(RootFolder), ImageList1[FolderImage]));
        QTreeWidgetItem* root = newRoot.get();
        LoadFolderNode(root, RootFolder);
        TreeView1->addTopLevelItem(newRoot.release());
        root->setExpanded(true);
    }
    actRefresh->setEnabled(true);
    actNewFile->setEnabled(true);
}

void TForm1::LoadFolderNode(QTreeWidgetItem* parent, const QString& folder) {
    AddContentNodes(parent, folder, ScanFolderTree(folder.toStdString()), ImageList1);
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
