#include "window/recentfoldersmenu.h"

RecentFoldersMenu::RecentFoldersMenu(QWidget* parent)
    : QMenu(QStringLiteral("Recent &Folders"), parent) {
    setObjectName(QStringLiteral("recent_folders_menu"));
    setEnabled(false);
}

void RecentFoldersMenu::ShowFolders(const std::vector<std::string>& folders) {
    for (QAction* item : actions()) {
        removeAction(item);
        // This may run inside the click handling of the item itself.
        item->deleteLater();
    }
    setEnabled(!folders.empty());
    for (int index = 0; index < static_cast<int>(folders.size()); ++index) {
        QString caption = QString::fromStdString(folders[index]);
        // The caption shows the path as stored; a single "&" would mark an accelerator.
        auto* item = new QAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        connect(item, &QAction::triggered, this, [this, index] { emit FolderChosen(index); });
        addAction(item);
    }
}
