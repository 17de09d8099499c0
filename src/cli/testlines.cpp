#include "cli/testlines.h"

#include "text/asciitext.h"

namespace {

std::string Where(const std::string& path, int line) {
    return EscapeControlBytes(path) + ":" + std::to_string(line) + "  ";
}

} // namespace

std::string TestLines(const std::string& path, const RequestResult& request,
                      const std::string& suffix) {
    const std::string label = EscapeControlBytes(request.Label);
    std::string lines;
    for (const std::string& entry : request.Log) {
        std::vector<std::string_view> entryLines = SplitLines(entry);
        if (entryLines.empty()) {
            entryLines.emplace_back();
        }
        for (const std::string_view line : entryLines) {
            lines += "LOG   " + Where(path, request.Line) + label + suffix + ": " +
                     EscapeControlBytes(line) + "\n";
        }
    }
    for (const TestResult& test : request.Tests) {
        lines += (test.Passed ? "PASS  " : "FAIL  ") + Where(path, test.Line) + label + " > " +
                 EscapeControlBytes(test.Name) + suffix + "  (" + MillisecondsText(test.Time) + ")";
        lines += test.Passed ? "\n" : ": " + EscapeControlBytes(test.Message) + "\n";
    }
    if (!request.Failure.empty()) {
        lines += "ERROR " + Where(path, request.Line) + label + suffix + ": " +
                 EscapeControlBytes(request.Failure) + "\n";
    }
    return lines;
}
