#include "settings/settings.h"

#include "settings/inifile.h"
#include "settings/userfolders.h"
#include "text/failure.h"
#include "text/textcase.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr char RecentSection[] = "Recent";

std::string FolderKey(std::size_t index) {
    return "Folder" + std::to_string(index);
}

bool IsExistingFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::filesystem::path TAppSettings::GetSettingsFileName() {
    return GetUserFolder() / "settings.ini";
}

void TAppSettings::Load() {
    RecentFolders.clear();
    // A missing file opens as an empty one.
    const IniFile ini = IniFile::Open(GetSettingsFileName());
    const int count = std::min(ini.ReadInteger(RecentSection, "Count", 0), MaxLoadedFolders);
    for (int index = 0; index < count; ++index) {
        std::string folder = ini.ReadString(RecentSection, FolderKey(index)).value_or("");
        if (!folder.empty() && IsExistingFolder(folder)) {
            RecentFolders.push_back(std::move(folder));
        }
    }
}

void TAppSettings::Save() const {
    const std::filesystem::path fileName = GetSettingsFileName();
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
    ini.Save(fileName);
}

void TAppSettings::AddRecentFolder(const std::string& folder) {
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
