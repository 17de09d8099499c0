#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The settings store: the project folders opened last, most recent first, kept in
// settings.ini in the per-user folder. Failures to read or write the file are thrown.
class AppSettings {
public:
    // Absolute folder paths as UTF-8, most recent first, exactly as they were added.
    std::vector<std::string> RecentFolders;

    static std::filesystem::path SettingsFileName();

    // Replaces the list with the folders of settings.ini that still exist, at most
    // MaxLoadedFolders.
    void Load();
    // Writes the list into settings.ini and keeps the rest of the file.
    void Save() const;
    // Puts the folder first, dropping an equal entry (case ignored) and any beyond ten.
    void AddRecentFolder(const std::string& folder);

    static constexpr std::size_t MaxRecentFolders = 10;

    // The environment selected last in each project folder: folder path to environment name.
    std::map<std::string, std::string> ProjectEnvironments;
    static constexpr std::size_t MaxProjectEnvironments = 100;

    // How the user split the window: the splitters' states as the toolkit saves them, in
    // Base64; empty for the first layout.
    std::string ProjectSplitter;
    std::string RequestSplitter;

    // Whether the local echo service was on when the window closed; it starts again with it.
    bool LocalEchoService = false;

    // The history of answers: whether answers are kept, whether credentials and the private
    // environment's values are masked in it, the most its database may take and the largest
    // body kept whole (a larger one keeps its first and last bytes).
    struct HistorySettings {
        bool Keep = true;
        bool MaskSecrets = true;
        int MaxMegabytes = 512;
        int BodyLimitMegabytes = 10;

        friend bool operator==(const HistorySettings&, const HistorySettings&) = default;
    };
    HistorySettings History;

    // Where the user left each project folder: the request file open in it and the folders
    // expanded in its tree, both relative to the project folder.
    struct ProjectPlace {
        std::string OpenFile;
        std::vector<std::string> ExpandedFolders;

        friend bool operator==(const ProjectPlace&, const ProjectPlace&) = default;
    };
    std::map<std::string, ProjectPlace> ProjectPlaces;
    static constexpr std::size_t MaxProjectPlaces = 100;
    static constexpr std::size_t MaxExpandedFolders = 1000;

    // Load reads no further entries than this, whatever "Count" says: a hand-edited list
    // may be longer than ten, but a huge count must not hold up the start.
    static constexpr int MaxLoadedFolders = 100;
};
