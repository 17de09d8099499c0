#pragma once

#include <filesystem>

// The per-user folder of the program, where settings.ini and the writable demo project
// live: $APPDATA/Korvane when APPDATA is set and not empty, else Korvane in the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
std::filesystem::path UserFolder();
