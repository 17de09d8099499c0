#include "settings/demoproject.h"

#include "settings/userfolders.h"
#include "text/failure.h"
#include "workspace/foldertree.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

void ResetDemoFolder(const fs::path& templateFolder, const fs::path& demoFolder) {
    const fs::path staging = demoFolder.string() + ".reset";
    std::error_code error;
    if (fs::exists(staging, error) && !DeleteFolderTree(staging)) {
        throw Failure("Could not prepare the demo project reset.");
    }
    if (!CopyFolderTree(templateFolder, staging)) {
        DeleteFolderTree(staging);
        throw Failure("Could not copy the demo project template.");
    }
    if (!DeleteFolderTree(demoFolder)) {
        DeleteFolderTree(staging);
        throw Failure("Could not replace the existing demo project.");
    }
    fs::rename(staging, demoFolder, error);
    if (error) {
        throw Failure("Could not activate the reset demo project.");
    }
}

} // namespace

fs::path DemoProjectFolder() {
    return UserFolder() / "Demo Project";
}

void PrepareDemoFolder(bool reset, const fs::path& templateFolder, const fs::path& demoFolder) {
    if (!IsFolder(templateFolder)) {
        throw Failure("Demo project template not found:\r\n" + templateFolder.string());
    }
    if (reset && IsFolder(demoFolder)) {
        ResetDemoFolder(templateFolder, demoFolder);
    } else if (!IsFolder(demoFolder) && !CopyFolderTree(templateFolder, demoFolder)) {
        throw Failure("Could not create the writable demo project.");
    }
}
