#pragma once

#include "httpfile/httpfile.h"

#include <optional>
#include <string>
#include <string_view>

// What a "# @word ..." or "// @word ..." comment above a request line says about the request.
struct CommentDirective {
    // "# @name NAME": the request's name; empty for every other comment.
    std::string Name;
    // Why the comment stops the request, naming what it asks for; empty when it does not.
    std::string Problem;
};

// Reads the comment (trimmed, "#" or "//" included) written on `line` into `settings`. A
// comment that is no directive, or a directive that only describes the request ("@title",
// "@description"), changes nothing. A directive that other tools honour but this program does
// not ("@proxy", "@loop", ...) is a problem rather than a request sent otherwise than the file
// says.
CommentDirective ReadCommentDirective(std::string_view comment, int line,
                                      RequestSettings& settings);
