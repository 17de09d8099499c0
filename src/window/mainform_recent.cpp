#include "window/mainform.h"

#include <QFileInfo>
#include <QMenu>
#include <exception>

void TForm1::UpdateRecentMenu() {
    for (QAction* item : MenuItemRecent->actions()) {
        MenuItemRecent->removeAction(item);
        // This may run inside the click handling of the item itself.
        item->deleteLater();
    }
    if (Settings->RecentFolders.empty()) {
        MenuItemRecent->setEnabled(false);
        return;
    }
    MenuItemRecent->setEnabled(true);
    for (int index = 0; index < static_cast<int>(Settings->RecentFolders.size()); ++index) {
        QString caption = QString::fromStdString(Settings->RecentFolders[index]);
        // The caption shows the path as stored; a single "&" would mark an accelerator.
        auto* item =
            new QAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), MenuItemRecent);
        connect(item, &QAction::triggered, this,
                [this, index] { Guarded([this, index] { RecentFolderClick(index); }); });
        MenuItemRecent->addAction(item);
    }
}

void TForm1::RecentFolderClick(int index) {
    const QString folder = QString::fromStdString(Settings->RecentFolders.at(index));
    if (QFileInfo(folder).isDir()) {
        OpenFolder(folder);
        RememberRecentFolder(folder);
        return;
    }
    Dialogs->ShowMessage(QStringLiteral("Folder no longer exists:\r\n") + folder);
    Settings->RecentFolders.erase(Settings->RecentFolders.begin() + index);
    UpdateRecentMenu();
}

void TForm1::RememberRecentFolder(const QString& folder) {
    Settings->AddRecentFolder(folder.toStdString());
    UpdateRecentMenu();
}

void TForm1::SaveSettings() {
    if (Settings == nullptr) {
        return;
    }
    // The window is going away: report the failure and let the program end.
    try {
        Settings->Save();
    } catch (const std::exception& error) {
        Dialogs->ShowError(QStringLiteral("Could not save the settings:\r\n") +
                           QString::fromUtf8(error.what()));
    }
    Settings.reset();
}
