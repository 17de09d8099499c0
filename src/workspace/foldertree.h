#pragma once

#include <filesystem>

// Copies every file below source, at any depth and hidden ones too, to the same place
// below target, creating target and the folders on the way; a file present at the target
// is overwritten. Only files are copied, so a folder without files below it does not
// appear in the copy; links to folders are not followed and special files are skipped.
// A file that cannot be copied is counted and the copy goes on. Copying into source
// itself or below it is refused at once (the paths as given, case ignored). True when
// every file was copied.
bool CopyFolderTree(const std::filesystem::path& source, const std::filesystem::path& target);

// Deletes the folder and everything below it, depth first; stops at the first item that
// cannot be deleted. True when the folder is gone.
bool DeleteFolderTree(const std::filesystem::path& folder);
