#pragma once

#include <filesystem>

// Where something the program reads at run time (demo/, help/) lies, found from the folder of
// its executable: beside it (a build tree, or the programs copied anywhere), else in
// ../share/korvane (installed under a prefix such as /usr), else two levels above it (a build
// tree below the sources). When none of these exists, the path beside the executable.
std::filesystem::path ProgramDataPath(const std::filesystem::path& programFolder,
                                      const std::filesystem::path& name);
