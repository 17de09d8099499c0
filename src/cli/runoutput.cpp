#include "cli/runoutput.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        bytes.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
    }
    return true;
}

bool RunOutput::Out(std::string_view text) {
    if (Hold) {
        Keep(STDOUT_FILENO, text);
    } else if (!OutLost) {
        OutLost = !WriteAll(STDOUT_FILENO, text);
    }
    return !OutLost;
}

void RunOutput::Err(std::string_view text) {
    if (Hold) {
        Keep(STDERR_FILENO, text);
    } else {
        WriteAll(STDERR_FILENO, text);
    }
}

bool RunOutput::Release() {
    for (const auto& [descriptor, text] : Held) {
        if (!WriteAll(descriptor, text) && descriptor == STDOUT_FILENO) {
            OutLost = true;
        }
    }
    Held.clear();
    return !OutLost;
}

void RunOutput::Keep(int descriptor, std::string_view text) {
    if (Held.empty() || Held.back().first != descriptor) {
        Held.emplace_back(descriptor, std::string());
    }
    Held.back().second += text;
}
