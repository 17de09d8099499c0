#pragma once

#include <filesystem>
#include <string>

// The writable copy of the demo project in the per-user folder.
std::filesystem::path DemoProjectFolder();

// Makes sure the writable copy exists, copying the template when it does not; with reset,
// rebuilds an existing copy from the template in a staging folder beside it and swaps it
// in only after the template was copied completely. Throws Failure when the copy cannot be
// made ready.
void PrepareDemoFolder(bool reset, const std::filesystem::path& templateFolder,
                       const std::filesystem::path& demoFolder);
