#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The project's files and folders as the tree's commands change them. Each operation takes
// full paths and names already checked by IsAcceptableName. An operation that cannot be
// done changes nothing on disk and says why in Refusal, the message the user reads; a
// failure of the file system beyond that is thrown as Failure.

// What an operation did: the path of the entry it created, copied or moved to, or why it
// did nothing.
struct ProjectChange {
    std::filesystem::path Path;
    std::optional<std::string> Refusal;
};

// The extension of request files, as new files get it unless they are asked for another.
inline constexpr char RequestFileExtension[] = ".rest";

// An empty request file `name` + extension in folder.
ProjectChange CreateRequestFile(const std::filesystem::path& folder, const std::string& name,
                                const std::string& extension = RequestFileExtension);

// A folder `name` in folder.
ProjectChange CreateFolder(const std::filesystem::path& folder, const std::string& name);

// A copy of the request file, named `name` with the file's own extension, beside it.
ProjectChange DuplicateRequestFile(const std::filesystem::path& file, const std::string& name);

// The request file renamed to `name` with its own extension, in its folder.
ProjectChange RenameRequestFile(const std::filesystem::path& file, const std::string& name);

// Runs once a folder's new place is known to be free, just before the folder moves: the
// caller writes out what it holds of the files below. What it throws stops the move.
using BeforeFolderMove = std::function<void()>;

// The folder renamed to `name` in its parent.
ProjectChange RenameFolder(const std::filesystem::path& folder, const std::string& name,
                           const BeforeFolderMove& beforeMove = {});

// The request file moved into targetFolder under its own name.
ProjectChange MoveRequestFile(const std::filesystem::path& file,
                              const std::filesystem::path& targetFolder);

// The folder moved into targetFolder under its own name.
ProjectChange MoveFolder(const std::filesystem::path& folder,
                         const std::filesystem::path& targetFolder,
                         const BeforeFolderMove& beforeMove = {});

// The request file deleted.
ProjectChange DeleteRequestFile(const std::filesystem::path& file);

// The folder deleted with everything below it. Deletion stops at the first entry that
// cannot be deleted; what is gone by then stays gone.
ProjectChange DeleteFolder(const std::filesystem::path& folder);

// Whether something other than a folder lies at path, links followed.
bool FileExists(const std::filesystem::path& path);

// Whether a folder lies at path, links followed.
bool FolderExists(const std::filesystem::path& path);
