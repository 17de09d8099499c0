#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Which entries the history list shows. Empty or absent parts let every entry through.
struct HistoryFilter {
    // Status codes from From to To, both included.
    struct StatusRange {
        int From = 0;
        int To = 0;

        // The status class of a first digit: Class(2) is 200 to 299.
        static StatusRange Class(int firstDigit) {
            return {firstDigit * 100, firstDigit * 100 + 99};
        }
        // Requests that got no answer.
        static StatusRange Failed() { return {0, 0}; }
    };

    // The project folder, exactly.
    std::string ProjectFolder;
    // Found, case ignored, in the URL, the file, the method, the status text or the request
    // text. "%" and "_" stand for themselves.
    std::string Text;
    // The method, case ignored.
    std::string Method;
    std::optional<StatusRange> Status;
    // The request file's path, exactly.
    std::optional<std::string> File;
    // The newest entries are listed first; at most this many.
    std::size_t Limit = 10000;
};
