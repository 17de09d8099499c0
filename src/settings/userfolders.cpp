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

std::filesystem::path ConfigurationFolder() {
    std::filesystem::path configHome = EnvironmentValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (configHome.is_absolute()) {
        return configHome;
    }
    return HomeFolder() / ".config";
}

} // namespace

std::filesystem::path UserFolder() {
    const std::string appData = EnvironmentValue("APPDATA");
    const std::filesystem::path base =
        appData.empty() ? ConfigurationFolder() : std::filesystem::path(appData);
    return base / "Korvane";
}
