#include "import/importwriter.h"

#include "environment/environments.h"
#include "import/importnames.h"
#include "text/failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The parts of a relative path written with '/'; refused unless each is a plain, safe name.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (part.empty() || SafeFileName(part, {}) != part) {
            throw Failure("Not written: \"" + path + "\" is not a path below the folder");
        }
        parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// `name`, or the first of "name 2", "name 3", ... (the number before the extension of a file)
// that nothing in `folder` has, not even a dangling link.
std::string FreeName(const fs::path& folder, const std::string& name, bool isFile) {
    const std::size_t dot = isFile ? name.rfind('.') : std::string::npos;
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
    std::string candidate = name;
    std::error_code error;
    for (int number = 2; fs::exists(fs::symlink_status(folder / candidate, error)); ++number) {
        candidate = stem + " " + std::to_string(number) + extension;
    }
    return candidate;
}

// The folder `name` in `parent`: the one this import made for that name already, else a new
// one under a free name.
fs::path FolderFor(const fs::path& parent, const std::string& name,
                   std::map<fs::path, fs::path>& madeFolders) {
    const fs::path planned = parent / name;
    if (const auto made = madeFolders.find(planned); made != madeFolders.end()) {
        return made->second;
    }
    const fs::path folder = parent / FreeName(parent, name, false);
    std::error_code error;
    if (!fs::create_directory(folder, error) || error) {
        throw Failure("Could not create folder \"" + folder.string() +
                      "\": " + (error ? error.message() : std::string("it is there already")));
    }
    madeFolders.emplace(planned, folder);
    return folder;
}

// Writes a new file; fails rather than replace one that appeared meanwhile.
void WriteNewFile(const fs::path& file, const std::string& text) {
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(file.c_str(), "wbx"), std::fclose);
    if (!stream) {
        throw Failure("Could not write \"" + file.string() + "\": " + std::strerror(errno));
    }
    if (std::fwrite(text.data(), 1, text.size(), stream.get()) != text.size() ||
        std::fflush(stream.get()) != 0) {
        throw Failure("Could not write \"" + file.string() + "\": " + std::strerror(errno));
    }
}

std::string Relative(const fs::path& file, const fs::path& destination) {
    return file.lexically_relative(destination).generic_string();
}

void WriteFile(const fs::path& destination, const std::string& path, const std::string& text,
               std::map<fs::path, fs::path>& madeFolders, ImportWriteReport& report) {
    const std::vector<std::string> parts = PathParts(path);
    fs::path folder = destination;
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        folder = FolderFor(folder, parts[index], madeFolders);
    }
    const fs::path file = folder / FreeName(folder, parts.back(), true);
    WriteNewFile(file, text);
    const std::string written = Relative(file, destination);
    if (written != path) {
        report.Renamed.push_back({path, "there already: written as " + written});
    }
    report.Written.push_back(written);
}

} // namespace

ImportWriteReport WriteImportedCollection(const ImportedCollection& collection,
                                          const fs::path& destination) {
    std::error_code error;
    fs::create_directories(destination, error);
    if (error || !fs::is_directory(destination)) {
        throw Failure("Could not create folder \"" + destination.string() +
                      "\": " + (error ? error.message() : "a file has that name"));
    }
    ImportWriteReport report;
    std::map<fs::path, fs::path> madeFolders;
    for (const ImportedFile& file : collection.Files) {
        WriteFile(destination, file.Path, file.Text, madeFolders, report);
    }
    if (!collection.PublicEnvironment.empty()) {
        WriteFile(destination, PublicEnvironmentFile, collection.PublicEnvironment, madeFolders,
                  report);
    }
    if (!collection.PrivateEnvironment.empty()) {
        WriteFile(destination, PrivateEnvironmentFile, collection.PrivateEnvironment, madeFolders,
                  report);
        KeepPrivateEnvironmentFileOutOfGit(destination);
    }
    return report;
}
