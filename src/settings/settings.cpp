#include "settings/settings.h"

#include "settings/inifile.h"
#include "settings/userfolders.h"
#include "text/failure.h"
#include "text/textcase.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr char RecentSection[] = "Recent";
constexpr char EnvironmentsSection[] = "Environments";
constexpr char PlacesSection[] = "Projects";
constexpr char WindowSection[] = "Window";
constexpr char HelpSection[] = "Help";
constexpr char HistorySection[] = "History";

std::string FolderKey(std::size_t index) {
    return "Folder" + std::to_string(index);
}

bool IsExistingFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string EnvironmentKey(std::size_t index) {
    return "Environment" + std::to_string(index);
}

std::map<std::string, std::string> ReadProjectEnvironments(const IniFile& ini) {
    std::map<std::string, std::string> environments;
    const int count = std::min(ini.ReadInteger(EnvironmentsSection, "Count", 0),
                               static_cast<int>(AppSettings::MaxProjectEnvironments));
    for (int index = 0; index < count; ++index) {
        const auto folder = ini.ReadString(EnvironmentsSection, FolderKey(index));
        const auto environment = ini.ReadString(EnvironmentsSection, EnvironmentKey(index));
        if (folder && environment && !folder->empty() && !environment->empty()) {
            environments[*folder] = *environment;
        }
    }
    return environments;
}

void WriteProjectEnvironments(IniFile& ini,
                              const std::map<std::string, std::string>& environments) {
    const std::size_t count = std::min(environments.size(), AppSettings::MaxProjectEnvironments);
    ini.WriteInteger(EnvironmentsSection, "Count", static_cast<int>(count));
    std::size_t index = 0;
    for (auto entry = environments.begin(); index < count; ++entry, ++index) {
        ini.WriteString(EnvironmentsSection, FolderKey(index), entry->first);
        ini.WriteString(EnvironmentsSection, EnvironmentKey(index), entry->second);
    }
}

std::string ExpandedKey(std::size_t project, std::size_t index) {
    return "Expanded" + std::to_string(project) + "." + std::to_string(index);
}

std::map<std::string, AppSettings::ProjectPlace> ReadProjectPlaces(const IniFile& ini) {
    std::map<std::string, AppSettings::ProjectPlace> places;
    const int count = std::min(ini.ReadInteger(PlacesSection, "Count", 0),
                               static_cast<int>(AppSettings::MaxProjectPlaces));
    for (int project = 0; project < count; ++project) {
        const auto folder = ini.ReadString(PlacesSection, FolderKey(project));
        if (!folder || folder->empty()) {
            continue;
        }
        AppSettings::ProjectPlace& place = places[*folder];
        place.OpenFile =
            ini.ReadString(PlacesSection, "OpenFile" + std::to_string(project)).value_or("");
        const int expanded =
            std::min(ini.ReadInteger(PlacesSection, "ExpandedCount" + std::to_string(project), 0),
                     static_cast<int>(AppSettings::MaxExpandedFolders));
        for (int index = 0; index < expanded; ++index) {
            if (auto path = ini.ReadString(PlacesSection, ExpandedKey(project, index))) {
                place.ExpandedFolders.push_back(std::move(*path));
            }
        }
    }
    return places;
}

void WriteProjectPlaces(IniFile& ini,
                        const std::map<std::string, AppSettings::ProjectPlace>& places) {
    const std::size_t count = std::min(places.size(), AppSettings::MaxProjectPlaces);
    ini.WriteInteger(PlacesSection, "Count", static_cast<int>(count));
    std::size_t project = 0;
    for (auto entry = places.begin(); project < count; ++entry, ++project) {
        const AppSettings::ProjectPlace& place = entry->second;
        ini.WriteString(PlacesSection, FolderKey(project), entry->first);
        ini.WriteString(PlacesSection, "OpenFile" + std::to_string(project), place.OpenFile);
        const std::size_t expanded =
            std::min(place.ExpandedFolders.size(), AppSettings::MaxExpandedFolders);
        ini.WriteInteger(PlacesSection, "ExpandedCount" + std::to_string(project),
                         static_cast<int>(expanded));
        for (std::size_t index = 0; index < expanded; ++index) {
            ini.WriteString(PlacesSection, ExpandedKey(project, index),
                            place.ExpandedFolders[index]);
        }
    }
}

// Sizes below one megabyte make no sense and are read as the default.
int ReadMegabytes(const IniFile& ini, const char* key, int fallback) {
    const int value = ini.ReadInteger(HistorySection, key, fallback);
    return value >= 1 ? value : fallback;
}

AppSettings::HistorySettings ReadHistorySettings(const IniFile& ini) {
    const AppSettings::HistorySettings defaults;
    AppSettings::HistorySettings history;
    history.Keep = ini.ReadInteger(HistorySection, "Keep", 1) != 0;
    history.MaskSecrets = ini.ReadInteger(HistorySection, "MaskSecrets", 1) != 0;
    history.MaxMegabytes = ReadMegabytes(ini, "MaxMegabytes", defaults.MaxMegabytes);
    history.BodyLimitMegabytes =
        ReadMegabytes(ini, "BodyLimitMegabytes", defaults.BodyLimitMegabytes);
    return history;
}

void WriteHistorySettings(IniFile& ini, const AppSettings::HistorySettings& history) {
    ini.WriteInteger(HistorySection, "Keep", history.Keep ? 1 : 0);
    ini.WriteInteger(HistorySection, "MaskSecrets", history.MaskSecrets ? 1 : 0);
    ini.WriteInteger(HistorySection, "MaxMegabytes", history.MaxMegabytes);
    ini.WriteInteger(HistorySection, "BodyLimitMegabytes", history.BodyLimitMegabytes);
}

} // namespace

std::filesystem::path AppSettings::SettingsFileName() {
    return UserFolder() / "settings.ini";
}

void AppSettings::Load() {
    RecentFolders.clear();
    // A missing file opens as an empty one.
    const IniFile ini = IniFile::Open(SettingsFileName());
    const int count = std::min(ini.ReadInteger(RecentSection, "Count", 0), MaxLoadedFolders);
    for (int index = 0; index < count; ++index) {
        std::string folder = ini.ReadString(RecentSection, FolderKey(index)).value_or("");
        if (!folder.empty() && IsExistingFolder(folder)) {
            RecentFolders.push_back(std::move(folder));
        }
    }
    ProjectEnvironments = ReadProjectEnvironments(ini);
    ProjectPlaces = ReadProjectPlaces(ini);
    ProjectSplitter = ini.ReadString(WindowSection, "ProjectSplitter").value_or("");
    RequestSplitter = ini.ReadString(WindowSection, "RequestSplitter").value_or("");
    LocalEchoService = ini.ReadInteger(HelpSection, "LocalEchoService", 0) != 0;
    History = ReadHistorySettings(ini);
}

void AppSettings::Save() const {
    const std::filesystem::path fileName = SettingsFileName();
    std::error_code error;
    std::filesystem::create_directories(fileName.parent_path(), error);
    if (error) {
        throw Failure("Could not create folder \"" + fileName.parent_path().string() +
                      "\": " + error.message());
    }
    IniFile ini = IniFile::Open(fileName);
    ini.WriteInteger(RecentSection, "Count", static_cast<int>(RecentFolders.size()));
    for (std::size_t index = 0; index < RecentFolders.size(); ++index) {
        ini.WriteString(RecentSection, FolderKey(index), RecentFolders[index]);
    }
    if (!ProjectEnvironments.empty()) {
        WriteProjectEnvironments(ini, ProjectEnvironments);
    }
    if (!ProjectPlaces.empty()) {
        WriteProjectPlaces(ini, ProjectPlaces);
    }
    if (!ProjectSplitter.empty() || !RequestSplitter.empty()) {
        ini.WriteString(WindowSection, "ProjectSplitter", ProjectSplitter);
        ini.WriteString(WindowSection, "RequestSplitter", RequestSplitter);
    }
    if (LocalEchoService || ini.ReadString(HelpSection, "LocalEchoService")) {
        ini.WriteInteger(HelpSection, "LocalEchoService", LocalEchoService ? 1 : 0);
    }
    if (History != HistorySettings() || ini.ReadString(HistorySection, "Keep")) {
        WriteHistorySettings(ini, History);
    }
    ini.Save(fileName);
}

void AppSettings::AddRecentFolder(const std::string& folder) {
    auto same =
        std::find_if(RecentFolders.begin(), RecentFolders.end(),
                     [&](const std::string& entry) { return SameTextIgnoringCase(entry, folder); });
    if (same != RecentFolders.end()) {
        RecentFolders.erase(same);
    }
    RecentFolders.insert(RecentFolders.begin(), folder);
    if (RecentFolders.size() > MaxRecentFolders) {
        RecentFolders.resize(MaxRecentFolders);
    }
}
