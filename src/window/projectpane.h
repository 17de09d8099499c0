#pragma once

#include "window/projecttree.h"
#include "workspace/folderscan.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class DialogSeam;
class OpenRequestFile;
class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QTreeWidgetItem;
struct ProjectChange;

// The project folder as a tree, with the commands on its files and folders (new, rename,
// duplicate, delete, move by drag and drop, open in the file manager, refresh) and the watch
// for changes made outside. It opens a file by handing it to the open request file, and saves
// that before it changes the disk under it.
class ProjectPane : public QWidget {
    Q_OBJECT
public:
    ProjectPane(DialogSeam& dialogs, OpenRequestFile& openFile, QWidget* parent = nullptr);
    ~ProjectPane() override;

    // The commands this pane brings, for the window's menus and tool bar.
    struct Commands {
        QAction* Refresh;
        QAction* NewRestFile;
        QAction* NewHttpFile;
        QAction* NewFolder;
        QAction* Rename;
        QAction* Delete;
        QAction* Duplicate;
        QAction* OpenInFileManager;
    };
    // The commands on files and folders are enabled for the selected node.
    const Commands& Actions() const { return Command; }

    // Shows the folder with a fresh tree, even when it is the one shown already.
    void ShowFolder(const QString& folder);
    // The project folder; empty while none is open.
    const QString& Folder() const { return RootFolder; }
    // Reads the project folder again; expanded folders, the selection and the scroll
    // position stay as far as they still exist.
    void Reload();
    // Selects a file's node without opening anything; none selects nothing.
    void SelectFile(const QString& path);
    void ClearSelection();
    // Gives the tree the keyboard.
    void FocusTree();
    // The folders expanded in the tree; expanding those of them that are there.
    QStringList ExpandedFolders();
    void ExpandFolders(const QStringList& folders);
    // The folder that new files go to: the selected folder, the folder of the selected file,
    // or the project folder.
    QString SelectedFolder() const;
    // What changed on disk outside the program shows: the tree is read again when its folders
    // or files changed, and an unmodified open file that changed is read again. The pane does
    // this by itself once a burst of changes has calmed down.
    void TakeOutsideChanges();
    // Moves the file or folder of a node into the folder of a target node, as a drop does.
    void MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target);

signals:
    // A file or folder moved on disk, or was deleted, by a command of this pane.
    void PathMoved(const QString& from, const QString& to);
    void PathDeleted(const QString& path);
    // The project folder was read again; files beside the requests may have changed.
    void FolderReread();

private:
    void BuildCommands();
    void BuildContextMenu();
    void ConnectTree();
    void Guarded(const std::function<void()>& handler);

    // Shows a scan of the project folder in the shape given.
    void RebuildTree(const ProjectTree::Shape& shape, ScannedFolder scan);
    void WatchProject();
    void CurrentNodeChanged(QTreeWidgetItem* node);
    void EnableCommandsForSelection();

    // File and folder commands.
    void Refresh();
    void NewRequestFile(const QString& caption, const QString& extension);
    void NewFolder();
    void Rename();
    void Delete();
    void Duplicate();
    void OpenInFileManager();
    // The path a project operation reached; none after its refusal has been shown.
    std::optional<QString> Accept(const ProjectChange& change);
    void RenameFileNode(QTreeWidgetItem* node, const QString& name);
    void RenameFolderNode(QTreeWidgetItem* node, const QString& name);
    // The node's path and the open file follow a file that has moved on disk.
    void FileNodeMoved(QTreeWidgetItem* node, const QString& newPath);
    // After a folder has moved on disk: the open file and the tree's shape follow.
    void FolderNodeMoved(const QString& from, const QString& to);
    bool DeleteFileNode(QTreeWidgetItem* node);
    bool DeleteFolderNode(QTreeWidgetItem* node);
    // Moves what the user confirms removing to the desktop's trash; where there is none for
    // it, deletes it for good once the user agrees to that too. True when it is gone.
    bool RemoveFromDisk(const QString& path, const QString& what,
                        const std::function<ProjectChange()>& deleteForGood);
    void DropFileNode(QTreeWidgetItem* node, QTreeWidgetItem* target, const QString& targetFolder);
    void DropFolderNode(QTreeWidgetItem* node, const QString& targetFolder);

    DialogSeam& Dialogs;
    OpenRequestFile& OpenFile;
    Commands Command{};
    ProjectTree* Tree = nullptr;
    QMenu* ContextMenu = nullptr;
    QFileSystemWatcher* Watcher = nullptr;
    QTimer* OutsideChangeTimer = nullptr;
    QString RootFolder;
    // What was scanned of the project folder last.
    ScannedFolder TreeScan;
    bool SelectionChangePending = false;
};
