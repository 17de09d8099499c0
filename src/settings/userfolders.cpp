#include "settings/userfolders.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::filesystem::path HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (!home.empty()) {
        return home;
    }
    // Services and some sandboxes start programs without HOME.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// An XDG base folder from its variable, else its default below the home folder; a relative
// value is invalid and must be ignored.
std::filesystem::path BaseFolder(const char* variable, const std::filesystem::path& fallback) {
    std::filesystem::path folder = EnvironmentValue(variable);
    if (folder.is_absolute()) {
        return folder;
    }
    return HomeFolder() / fallback;
}

} // namespace

std::filesystem::path UserFolder() {
    const std::string appData = EnvironmentValue("APPDATA");
    const std::filesystem::path base =
        appData.empty() ? BaseFolder("XDG_CONFIG_HOME", ".config") : std::filesystem::path(appData);
    return base / "Korvane";
}

std::filesystem::path UserDataFolder() {
    const std::string appData = EnvironmentValue("APPDATA");
    if (!appData.empty()) {
        return std::filesystem::path(appData) / "Korvane";
    }
    return BaseFolder("XDG_DATA_HOME", ".local/share") / "korvane";
}
