/*
 * Saves and restores, per project folder in AppSettings::ProjectPlaces, the open request file and
 * the expanded folders, all as paths relative to that folder.
 */
#include "window/projectplace.h"

#include "settings/settings.h"
#include "window/nodepaths.h"
#include "window/projectpane.h"
#include "window/requestpane.h"
#include "workspace/requestfile.h"

void RememberProjectPlace(AppSettings& settings, ProjectPane& project, const RequestPane& request) {
    const QString& folder = project.Folder();
    if (folder.isEmpty()) {
        return;
    }
    AppSettings::ProjectPlace place;
    // Only a file at or below the project folder is remembered; a file from elsewhere leaves
    // OpenFile empty.
    if (IsAtOrBelow(request.Path(), folder)) {
        place.OpenFile = RelativePath(folder, request.Path()).toStdString();
    }
    for (const QString& expanded : project.ExpandedFolders()) {
        // The project folder itself is skipped; only folders below it are kept.
        if (expanded != folder) {
            place.ExpandedFolders.push_back(RelativePath(folder, expanded).toStdString());
        }
    }
    // With nothing to keep, the folder's entry is erased rather than stored empty.
    if (place.OpenFile.empty() && place.ExpandedFolders.empty()) {
        settings.ProjectPlaces.erase(folder.toStdString());
    } else {
        settings.ProjectPlaces[folder.toStdString()] = std::move(place);
    }
}

void ReturnToProjectPlace(const AppSettings& settings, ProjectPane& project, RequestPane& request) {
    const QString& folder = project.Folder();
    const auto found = settings.ProjectPlaces.find(folder.toStdString());
    if (found == settings.ProjectPlaces.end()) {
        return;
    }
    QStringList expanded;
    for (const std::string& relative : found->second.ExpandedFolders) {
        expanded << ChildPath(folder, QString::fromStdString(relative));
    }
    project.ExpandFolders(expanded);
    const QString file = ChildPath(folder, QString::fromStdString(found->second.OpenFile));
    // The file is opened only if one was remembered and it still exists as a request file.
    if (!found->second.OpenFile.empty() && RequestFileExists(ToPath(file))) {
        request.Open(file);
    }
}
