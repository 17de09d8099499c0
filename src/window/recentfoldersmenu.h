#pragma once

#include <QMenu>
#include <string>
#include <vector>

// File > Recent Folders: one item per folder, the most recent first, disabled while there
// is none.
class RecentFoldersMenu : public QMenu {
    Q_OBJECT
public:
    explicit RecentFoldersMenu(QWidget* parent = nullptr);

    void ShowFolders(const std::vector<std::string>& folders);

signals:
    // The item at this place of the list was chosen.
    void FolderChosen(int index);
};
