/*
 * Carries out the project tree's create, duplicate, rename, move and delete commands on disk. Each
 * returns a ProjectChange, built either by Done with the resulting path or by Refused with the
 * user's message. Renames and moves share MoveFileTo and MoveFolderTo, which check that the target
 * is free and then hand off to MoveEntry. Folder moves run the caller's BeforeFolderMove between
 * that check and the move. FileExists and FolderExists follow links and count a path whose status
 * cannot be read as absent.
 */
#include "workspace/projectmodel.h"

#include "workspace/foldertree.h"
#include "workspace/requestfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

ProjectChange Done(fs::path path) {
    return {std::move(path), std::nullopt};
}

ProjectChange Refused(std::string message) {
    return {{}, std::move(message)};
}

// Moves or renames an entry to a place where nothing lies yet. The file system refuses a
// target that has appeared since the caller looked, so nothing is ever replaced.
bool MoveEntry(const fs::path& from, const fs::path& to) {
    // With RENAME_NOREPLACE, checking for a target and moving onto it are one step in the kernel.
    // AT_FDCWD resolves relative paths against the working directory, as rename would.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL and ENOSYS mean that the file system or kernel lacks the no-replace flag. Any other
    // error, such as EEXIST for a target that has appeared, is a real refusal.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: the check just made has to do.
    std::error_code error;
    // symlink_status does not follow links, so a dangling link at the target still counts as
    // taken.
    if (fs::exists(fs::symlink_status(to, error))) {
        return false;
    }
    fs::rename(from, to, error);
    return !error;
}

// What a move or rename says when its target is taken and when the move fails.
struct MoveMessages {
    std::string Taken;
    std::string Failed;
};

ProjectChange MoveFileTo(const fs::path& file, const fs::path& newPath,
                         const MoveMessages& messages) {
    // FileExists ignores folders, so a folder already at newPath is only caught by MoveEntry and
    // gets the Failed message rather than Taken.
    if (FileExists(newPath)) {
        return Refused(messages.Taken);
    }
    return MoveEntry(file, newPath) ? Done(newPath) : Refused(messages.Failed);
}

ProjectChange MoveFolderTo(const fs::path& folder, const fs::path& newPath,
                           const MoveMessages& messages, const BeforeFolderMove& beforeMove) {
    if (FolderExists(newPath)) {
        return Refused(messages.Taken);
    }
    // The hook runs only once the target is known to be free; an exception from it leaves this
    // function before anything has moved.
    if (beforeMove) {
        beforeMove();
    }
    return MoveEntry(folder, newPath) ? Done(newPath) : Refused(messages.Failed);
}

// A name typed without extension, with the extension of the file it is for.
fs::path WithExtensionOf(const std::string& name, const fs::path& file) {
    // Typing "b" for the file "a.rest" gives "b.rest"; for a file without an extension the name is
    // used as it stands.
    return name + file.extension().string();
}

} // namespace

ProjectChange CreateRequestFile(const fs::path& folder, const std::string& name,
                                const std::string& extension) {
    const fs::path path = folder / (name + extension);
    if (FileExists(path)) {
        return Refused("File already exists: " + path.string());
    }
    // WriteRequestFile throws Failure when it cannot create the file, rather than returning a
    // refusal.
    WriteRequestFile(path, {});
    return Done(path);
}

ProjectChange CreateFolder(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / name;
    if (FolderExists(path)) {
        return Refused("Folder already exists: " + path.string());
    }
    std::error_code error;
    // create_directory returns false without an error when something already lies at path, for
    // example a file with that name, so both results are checked.
    if (!fs::create_directory(path, error) || error) {
        return Refused("Could not create folder: " + path.string());
    }
    return Done(path);
}

ProjectChange DuplicateRequestFile(const fs::path& file, const std::string& name) {
    const fs::path copy = file.parent_path() / WithExtensionOf(name, file);
    if (FileExists(copy)) {
        return Refused("File already exists: " + copy.string());
    }
    std::error_code error;
    // copy_options::none makes copy_file fail on a target that appeared after the check, so
    // nothing is overwritten.
    if (!fs::copy_file(file, copy, fs::copy_options::none, error) || error) {
        return Refused("Could not duplicate file.");
    }
    return Done(copy);
}

ProjectChange RenameRequestFile(const fs::path& file, const std::string& name) {
    const fs::path newPath = file.parent_path() / WithExtensionOf(name, file);
    return MoveFileTo(file, newPath,
                      {"File already exists: " + newPath.string(), "Could not rename file."});
}

ProjectChange RenameFolder(const fs::path& folder, const std::string& name,
                           const BeforeFolderMove& beforeMove) {
    const fs::path newPath = folder.parent_path() / name;
    return MoveFolderTo(folder, newPath,
                        {"Folder already exists: " + newPath.string(), "Could not rename folder."},
                        beforeMove);
}

ProjectChange MoveRequestFile(const fs::path& file, const fs::path& targetFolder) {
    return MoveFileTo(
        file, targetFolder / file.filename(),
        {"A file with that name already exists in the target folder.", "Could not move file."});
}

ProjectChange MoveFolder(const fs::path& folder, const fs::path& targetFolder,
                         const BeforeFolderMove& beforeMove) {
    return MoveFolderTo(
        folder, targetFolder / folder.filename(),
        {"A folder with that name already exists in the target folder.", "Could not move folder."},
        beforeMove);
}

ProjectChange DeleteRequestFile(const fs::path& file) {
    std::error_code error;
    // remove returns false when nothing lay at file, so a file that is already gone is also
    // refused.
    if (!fs::remove(file, error) || error) {
        return Refused("Could not delete file.");
    }
    return Done(file);
}

ProjectChange DeleteFolder(const fs::path& folder) {
    if (!DeleteFolderTree(folder)) {
        return Refused("Could not delete folder.");
    }
    return Done(folder);
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // status follows links, and on an error it reports the path as not found, so exists is false.
    return fs::exists(status) && !fs::is_directory(status);
}

bool FolderExists(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}
