#pragma once

#include "curl/curlcommand.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One part of a multipart/form-data body, as -F or --form-string gives it.
struct FormPart {
    // Empty for a field without a name ("=value").
    std::string Name;
    // The part's text when it comes from no file.
    std::string Value;
    // The file whose bytes are the part's content, as the command writes it; empty for text.
    std::string Path;
    // A part with a file name is a file upload.
    std::optional<std::string> FileName;
    // As ";type=" gives it; for a file upload without one, guessed from the file name.
    std::string Type;
    // The part's own header lines from ";headers=".
    std::vector<std::string> Headers;
};

// The "name=content" of -F: "@path" uploads the file, "<path" reads a text field from the file,
// ";type=", ";filename=" and ";headers=" may follow the content, and double quotes keep ";" (and
// "," in a path) inside it. `option` is the option as written, for the error.
std::variant<FormPart, CurlImportError> ReadFormField(std::string_view option,
                                                      std::string_view field);

// The "name=value" of --form-string: the value exactly as written.
std::variant<FormPart, CurlImportError> ReadLiteralFormField(std::string_view option,
                                                             std::string_view field);

// A boundary that no name, value, path or header of the parts holds.
std::string FormBoundary(const std::vector<FormPart>& parts);

// The body's lines from the first boundary line to the closing one; the content of a part from
// a file is a "< path" line.
std::vector<std::string> FormBodyLines(const std::vector<FormPart>& parts,
                                       std::string_view boundary);
