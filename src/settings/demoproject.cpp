#include "settings/demoproject.h"

#include "workspace/foldertree.h"
#include "settings/userfolders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<std::string> ResetDemoFolder(const fs::path& templateFolder,
                                           const fs::path& demoFolder) {
    const fs::path staging = demoFolder.string() + ".reset";
    std::error_code error;
    if (fs::exists(staging, error) && !DeleteFolderTree(staging)) {
        return "Could not prepare the demo project reset.";
    }
    if (!CopyFolderTree(templateFolder, staging)) {
        DeleteFolderTree(staging);
        return "Could not copy the demo project template.";
    }
    if (!DeleteFolderTree(demoFolder)) {
        DeleteFolderTree(staging);
        return "Could not replace the existing demo project.";
    }
    fs::rename(staging, demoFolder, error);
    if (error) {
        return "Could not activate the reset demo project.";
    }
    return std::nullopt;
}

} // namespace

fs::path DemoTemplateFolder(const fs::path& programFolder) {
    const fs::path beside = programFolder / "demo";
    if (IsFolder(beside)) {
        return beside;
    }
    const fs::path twoLevelsUp =
        fs::absolute(programFolder / ".." / ".." / "demo").lexically_normal();
    return IsFolder(twoLevelsUp) ? twoLevelsUp : beside;
}

fs::path DemoProjectFolder() {
    return GetUserFolder() / "Demo Project";
}

std::optional<std::string> PrepareDemoFolder(bool reset, const fs::path& templateFolder,
                                             const fs::path& demoFolder) {
    if (!IsFolder(templateFolder)) {
        return "Demo project template not found:\r\n" + templateFolder.string();
    }
    if (reset && IsFolder(demoFolder)) {
        return ResetDemoFolder(templateFolder, demoFolder);
    }
    if (IsFolder(demoFolder)) {
        return std::nullopt;
    }
    if (!CopyFolderTree(templateFolder, demoFolder)) {
        return "Could not create the writable demo project.";
    }
    return std::nullopt;
}
