#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One value a path selects: where its JSON text lies in the answer.
struct JsonPathMatch {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};

struct JsonPathFilterOptions {
    // Set from another thread to stop the filter early; it is looked at often enough that
    // even a 100 MB answer stops within a few milliseconds.
    const std::atomic<bool>* Cancel = nullptr;
    // Matches beyond this many are not kept; the result tells that there were more.
    std::size_t MaxMatches = 10000;
};

struct JsonPathFilterResult {
    enum class Outcome { Filtered, NotJson, BadPath, Cancelled };
    Outcome Result = Outcome::Filtered;
    // Filtered: the selected values in the order they begin in the answer, each once.
    std::vector<JsonPathMatch> Matches;
    // Filtered: more values were selected than MaxMatches.
    bool MoreMatches = false;
    // NotJson: the offset in the answer where reading failed; BadPath: in the path.
    std::size_t ErrorOffset = 0;
    // NotJson, BadPath: what is wrong there.
    std::string ErrorReason;
};

// The values of the JSON answer that the JSONPath selects (see ParseJsonPathQuery for what a
// path may hold). The answer is read once from start to end, without building a tree of it:
// a match is a span of the answer, and a filter reads ahead in its candidate only. The whole
// answer is checked as strict JSON (an optional UTF-8 byte order mark before it, white space
// around it); objects and arrays may nest up to MaxJsonNesting deep.
//
// Matches come in document order and each value once, also where a union or ".." would name
// it twice. Negative indices and slices count the elements of their array ahead of reading
// it, and a filter under ".." is tried on every nested value, so those read parts of the
// answer again.
JsonPathFilterResult FilterJsonPath(std::string_view json, std::string_view path,
                                    const JsonPathFilterOptions& options = {});
