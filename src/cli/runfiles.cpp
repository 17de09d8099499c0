#include "cli/runfiles.h"

#include "httpfile/httpfile.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& input) {
    std::error_code error;
    return input != "-" && fs::is_directory(input, error);
}

// The .http files below `folder`, sorted by path; the problem when it cannot be walked.
std::variant<std::vector<std::string>, std::string> HttpFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_regular_file(typeError) &&
            IsHttpFileName(entry->path().filename().string())) {
            found.push_back(entry->path().string());
        }
    }
    if (error) {
        return "cannot read folder '" + folder + "': " + error.message();
    }
    if (found.empty()) {
        return "'" + folder + "' holds no .http file";
    }
    std::ranges::sort(found);
    return found;
}

} // namespace

std::variant<std::vector<std::string>, std::string>
ListRunFiles(const std::vector<std::string>& inputs) {
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        if (!IsFolder(input)) {
            files.push_back(input);
            continue;
        }
        std::variant<std::vector<std::string>, std::string> found = HttpFilesIn(input);
        if (const std::string* problem = std::get_if<std::string>(&found)) {
            return *problem;
        }
        const std::vector<std::string>& inFolder = std::get<std::vector<std::string>>(found);
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

bool NamesAFolder(const std::vector<std::string>& inputs) {
    return std::ranges::any_of(inputs, IsFolder);
}

std::vector<std::string> ShardOf(std::vector<std::string> files, SendOptions::Shard slice) {
    std::ranges::sort(files);
    std::vector<std::string> taken;
    for (std::size_t place = slice.Index - 1; place < files.size(); place += slice.Count) {
        taken.push_back(std::move(files[place]));
    }
    return taken;
}
