#pragma once

#include "window/treenodes.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

// Paths of the project tree's nodes, with "/" between the parts, and what lies there.

// folder, a separator and name; no second separator when folder already ends in one.
inline QString ChildPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder that holds the entry at path.
inline QString ParentFolderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// The last component of path: a file's name with its extension.
inline QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder that the root or a folder node stands for: the project folder, then the
// captions of the node and of its ancestors below the root, from the top down.
inline QString FolderNodePath(const QString& rootFolder, const QTreeWidgetItem* node) {
    QStringList captions;
    for (; !IsRootNode(node); node = node->parent()) {
        captions.prepend(node->text(0));
    }
    return captions.isEmpty() ? rootFolder : ChildPath(rootFolder, captions.join(QLatin1Char('/')));
}

// Whether something other than a folder lies at path, links followed.
inline bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Whether a folder lies at path, links followed.
inline bool FolderExists(const QString& path) {
    return QFileInfo(path).isDir();
}
