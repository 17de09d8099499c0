#include "settings/programdata.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path ProgramDataPath(const fs::path& programFolder, const fs::path& name) {
    const fs::path candidates[] = {
        programFolder / name,
        fs::absolute(programFolder / ".." / "share" / "korvane" / name).lexically_normal(),
        fs::absolute(programFolder / ".." / ".." / name).lexically_normal(),
    };
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) {
            return candidate;
        }
    }
    return candidates[0];
}
