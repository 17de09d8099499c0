#pragma once

#include <filesystem>

// The per-user folder of the program, where settings.ini and the writable demo project
// live: $APPDATA/Korvane when APPDATA is set and not empty, else Korvane in the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
std::filesystem::path UserFolder();

// The per-user folder of the program's data, where the history of answers is kept:
// $APPDATA/Korvane when APPDATA is set and not empty, else korvane in the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share).
std::filesystem::path UserDataFolder();
