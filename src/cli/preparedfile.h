#pragma once

#include "cli/sendoptions.h"
#include "cli/sendsetup.h"
#include "httpfile/httpfile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A file of the run, read and ready to be sent as many times as the run asks.
struct PreparedFile {
    // As named on the command line or found in a folder; "-" for standard input.
    std::string Path;
    std::string Text;
    // Its requests when it reads as a .http file; none for a file of one request.
    std::optional<HttpFile> Requests;
    // Those of Requests to send, in order: all of them, or the one --name names.
    std::vector<std::size_t> Chosen;
    // Where "< path" bodies are read from.
    std::filesystem::path Folder;
    // Kept by the SendSetups that PrepareFile was given.
    const SendSetup* Setup = nullptr;
};

// Reads the file (or standard input for "-") and finds what it is sent with; the problem, a
// usage error, when it cannot be read or sent as the options ask.
std::variant<PreparedFile, std::string> PrepareFile(const std::string& path,
                                                    const SendOptions& options, SendSetups& setups);
