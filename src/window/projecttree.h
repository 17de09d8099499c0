#pragma once

#include "workspace/folderscan.h"

#include <QIcon>
#include <QSet>
#include <QTreeWidget>

// The project folder as a tree: one root node, folder nodes and request-file nodes (see
// treenodes.h). Its nodes are moved by dragging them onto folders; the tree only judges and
// reports a drop, whoever owns the files carries it out.
class ProjectTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ProjectTree(QWidget* parent = nullptr);

    // What the user sees of the tree, by path: it survives a rebuild as far as the paths do.
    struct Shape {
        QSet<QString> Expanded;
        QString Selected;
        int Scroll = 0;

        // A folder that moved takes its expanded folders and the selection with it.
        void Move(const QString& from, const QString& to);
    };
    Shape CaptureShape();
    // Shows a scan of a folder, in the shape given; without a selection there, the node of
    // `fallbackSelection` is selected. No selection change is reported for it.
    void Show(const QString& folder, const ScannedFolder& scan, const Shape& shape,
              const QString& fallbackSelection);
    // The folder shown; empty before the first.
    const QString& Folder() const { return ShownFolder; }
    // The paths of every folder shown, the project folder first.
    QStringList FolderPaths();
    // Expands the nodes of those folders that are shown, in one pass over the tree.
    void ExpandFolders(const QSet<QString>& folders);

    // A node's file or folder; the node of a path, or null.
    QString PathOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* FindNode(const QString& path);
    // The node that a new node goes below: the selected root or folder, the folder of the
    // selected file, or the root when nothing is selected.
    QTreeWidgetItem* ParentForNewNode() const;
    // Adds a node for a file or folder that a command has just made and selects it, opening
    // the folders above it; the selection is not reported.
    QTreeWidgetItem* AddFileNode(QTreeWidgetItem* parent, const QString& path);
    QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* parent, const QString& name);
    // Puts a node at its sorted place below parent.
    static void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node);

    // The node whose picture or caption lies at a position of the viewport; the indentation
    // and the space after the caption belong to no node.
    QTreeWidgetItem* DropTargetAt(const QPoint& position) const;
    // Whether a node may move into a target: a folder or the root, neither the node, nor
    // below it, nor its present parent.
    bool CanDrop(const QTreeWidgetItem* node, const QTreeWidgetItem* target) const;
    // Whether a drag from `source` may end at a position: only the tree's own selected node
    // moves.
    bool AcceptsDrop(const QObject* source, const QPoint& position) const;
    // Ends a drag from `source` at a position: reports the move when the rules allow it.
    void Drop(const QObject* source, const QPoint& position);

signals:
    void NodeDropped(QTreeWidgetItem* node, QTreeWidgetItem* target);

protected:
    // A right click selects the node under the pointer, so that the context menu's command
    // works on the node the user clicked; the view's own handling of the click is left out.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The tree starts drags of its nodes by itself; these take the drag events, so the view
    // never moves or inserts nodes on its own.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddContentNodes(QTreeWidgetItem* parent, const QString& folder,
                         const ScannedFolder& contents) const;
    void RestoreShape(const Shape& shape, const QString& fallbackSelection);
    void SelectAddedNode(QTreeWidgetItem* node);

    QIcon FolderPicture;
    QIcon FilePicture;
    QString ShownFolder;
};
