#pragma once

#include "environment/variables.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What one {{placeholder}} of a request text comes to when its request is sent.
struct PlaceholderNote {
    // Where it stands in the text, in bytes, braces included.
    std::size_t Start = 0;
    std::size_t Length = 0;
    bool Resolves = false;
    // When it resolves, what it stands for: "NAME = value" (private values masked) or the
    // request whose answer fills it in; else why sending fails on it.
    std::string Text;

    bool operator==(const PlaceholderNote&) const = default;
};

// The placeholders of the parts of `text` that are sent, in the order written: those of
// named variables and, in a file of several requests (a .http file), those that read the
// answer of a request of the file. A name resolves as sending resolves it: a .http file's
// "@name = value" variables in force at the request over the environment's (`context`), and the
// names its "# @prompt" lines ask for. Dynamic forms ({{$uuid}}, {{$processEnv NAME}}, ...) are
// noted only when sending would fail on them whatever the values (an unknown form in a .http
// file); whatever else between braces is no name is left out. One pass over the text, besides
// parsing it as a .http file.
std::vector<PlaceholderNote> NotePlaceholders(std::string_view text, bool severalRequests,
                                              const VariableContext& context);
