#include "workspace/foldertree.h"

#include "text/textcase.h"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string WithTrailingSeparator(const fs::path& path) {
    std::string text = path.string();
    if (!text.ends_with(fs::path::preferred_separator)) {
        text += fs::path::preferred_separator;
    }
    return text;
}

bool CopyOneFile(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
        return false;
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        return false;
    }
    // The copy is the user's to edit even when the shipped file is read-only.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    error);
    return !error;
}

// Copies the files below source into target; returns how many could not be copied.
int CopyFilesBelow(const fs::path& source, const fs::path& target) {
    int failed = 0;
    std::error_code listError;
    for (fs::directory_iterator entries(source, listError), end; entries != end;
         entries.increment(listError)) {
        const fs::directory_entry& entry = *entries;
        const fs::path destination = target / entry.path().filename();
        std::error_code kindError;
        if (entry.is_directory(kindError) && !entry.is_symlink(kindError)) {
            failed += CopyFilesBelow(entry.path(), destination);
        } else if (entry.is_regular_file(kindError)) {
            failed += CopyOneFile(entry.path(), destination) ? 0 : 1;
        }
    }
    // A folder that cannot be listed hides its files: count it as one failure.
    return listError ? failed + 1 : failed;
}

} // namespace

bool CopyFolderTree(const fs::path& source, const fs::path& target) {
    if (StartsWithIgnoringCase(WithTrailingSeparator(target), WithTrailingSeparator(source))) {
        return false;
    }
    // The target exists afterwards even when the source holds no file, so that an empty
    // template still gives a project that can be opened.
    std::error_code error;
    fs::create_directories(target, error);
    if (error) {
        return false;
    }
    return CopyFilesBelow(source, target) == 0;
}

bool DeleteFolderTree(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    return !error;
}
