#include "workspace/folderscan.h"

#include "text/asciitext.h"

#include <algorithm>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Identity of a folder on disk: two paths that reach the same folder share it.
struct FolderId {
    dev_t Device;
    ino_t Inode;
    bool operator==(const FolderId&) const = default;
};

bool IdentifyFolder(const fs::path& folder, FolderId& id) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return false;
    }
    id = {status.st_dev, status.st_ino};
    return true;
}

bool IsHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

bool HasRequestFileExtension(std::string_view name) {
    return EndsWithIgnoringAsciiCase(name, ".rest") || EndsWithIgnoringAsciiCase(name, ".http");
}

// Fills folder with what lies in path; ancestors holds the folders from the scanned one
// down to this one.
void ScanContents(const fs::path& path, ScannedFolder& folder, std::vector<FolderId>& ancestors) {
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (!IsHidden(name)) {
                folder.Folders.push_back({std::move(name), {}, {}});
            }
        } else if (HasRequestFileExtension(name) && it->is_regular_file(typeError)) {
            // Pipes and other special files would block the reader: only regular files count.
            folder.RequestFiles.push_back(std::move(name));
        }
    }
    std::sort(folder.Folders.begin(), folder.Folders.end(),
              [](const ScannedFolder& a, const ScannedFolder& b) {
                  return NameLessIgnoringCase(a.Name, b.Name);
              });
    std::sort(folder.RequestFiles.begin(), folder.RequestFiles.end(), NameLessIgnoringCase);

    for (ScannedFolder& subFolder : folder.Folders) {
        fs::path subPath = path / subFolder.Name;
        FolderId id{};
        if (!IdentifyFolder(subPath, id) ||
            std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
            continue;
        }
        ancestors.push_back(id);
        ScanContents(subPath, subFolder, ancestors);
        ancestors.pop_back();
    }
}

} // namespace

ScannedFolder ScanFolderTree(const fs::path& folder) {
    ScannedFolder scanned{folder.filename().string(), {}, {}};
    std::vector<FolderId> ancestors(1);
    if (IdentifyFolder(folder, ancestors.front())) {
        ScanContents(folder, scanned, ancestors);
    }
    return scanned;
}

// Upper-case folding, as the Windows file system orders names ("ab" before "a_b").
bool NameLessIgnoringCase(std::string_view left, std::string_view right) {
    auto folded = [](char a, char b) {
        return static_cast<unsigned char>(ToUpperAscii(a)) <
               static_cast<unsigned char>(ToUpperAscii(b));
    };
    if (std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                     folded)) {
        return true;
    }
    if (std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(),
                                     folded)) {
        return false;
    }
    return left < right;
}
