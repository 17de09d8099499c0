#pragma once

#include "window/treenodes.h"

#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <filesystem>

// Paths of the project tree's nodes, with "/" between the parts.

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

// Whether path is the folder itself or lies below it.
inline bool IsAtOrBelow(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(ChildPath(folder, QString()));
}

// The path after the folder `from` has moved to `to`: paths at or below it follow it, others
// stay as they are.
inline QString MovedPath(const QString& path, const QString& from, const QString& to) {
    if (path == from) {
        return to;
    }
    const QString below = ChildPath(from, QString());
    return path.startsWith(below) ? ChildPath(to, path.mid(below.size())) : path;
}

// A path below the project folder as the user reads it, relative to that folder.
inline QString RelativePath(const QString& rootFolder, const QString& path) {
    const QString below = ChildPath(rootFolder, QString());
    return path.startsWith(below) ? path.mid(below.size()) : path;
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

// A path of the window as the plain layers take it, and back; both are UTF-8.
inline std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

inline QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
