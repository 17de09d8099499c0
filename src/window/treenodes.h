#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

// The project tree holds one top-level node, the root, for the project folder; below it
// folder nodes and request-file nodes. Only file nodes carry data: the full path of their
// file, in the user role of column 0. A folder's path is rebuilt from the captions.

// The program icons of the nodes.
constexpr char FileIcon[] = "request-file";
constexpr char FolderIcon[] = "folder";

inline bool IsRootNode(const QTreeWidgetItem* node) {
    return node->parent() == nullptr;
}

inline bool IsFileNode(const QTreeWidgetItem* node) {
    return !IsRootNode(node) && node->data(0, Qt::UserRole).isValid();
}

inline QString NodePath(const QTreeWidgetItem* node) {
    return node->data(0, Qt::UserRole).toString();
}

inline void SetNodePath(QTreeWidgetItem* node, const QString& path) {
    node->setData(0, Qt::UserRole, path);
}

// A file node's caption: a .rest file's name without the extension (a.b.rest shows as a.b);
// a file of several requests keeps its extension, so that me.http and me.rest differ.
inline QString FileNodeCaption(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".rest"), Qt::CaseInsensitive)
               ? fileName.left(fileName.size() - 5)
               : fileName;
}

// What the user renames or copies a file by: its name without the extension, which stays.
inline QString FileNameStem(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
}

inline QTreeWidgetItem* NewFolderNode(const QString& name, const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList(name));
    node->setIcon(0, icon);
    return node;
}

inline QTreeWidgetItem* NewFileNode(const QString& fileName, const QString& path,
                                    const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList(FileNodeCaption(fileName)));
    node->setIcon(0, icon);
    SetNodePath(node, path);
    return node;
}
