#include "curl/curlform.h"

#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view WithoutTrailingSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindStop(std::string_view text, std::size_t from, std::string_view stops) {
    return std::min(text.find_first_of(stops, from), text.size());
}

// A word of a field from `at` to the first of `stops`, trailing blanks dropped; or a word in
// double quotes, where \" and \\ stand for " and \, and what follows the closing quote up to a
// stop is dropped. A quote that is never closed is text. `at` ends on the stop or the end.
std::string ReadWord(std::string_view text, std::size_t& at, std::string_view stops) {
    SkipSpace(text, at);
    if (at < text.size() && text[at] == '"') {
        std::string word;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() &&
                (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word.push_back(text[++i]);
            } else if (text[i] == '"') {
                at = FindStop(text, i + 1, stops);
                return word;
            } else {
                word.push_back(text[i]);
            }
        }
    }
    const std::size_t end = FindStop(text, at, stops);
    const std::string_view word = WithoutTrailingSpace(text.substr(at, end - at));
    at = end;
    return std::string(word);
}

struct MediaType {
    std::string_view Extension;
    std::string_view Type;
};

constexpr std::array CommonMediaTypes = {
    MediaType{"png", "image/png"},         MediaType{"jpg", "image/jpeg"},
    MediaType{"jpeg", "image/jpeg"},       MediaType{"gif", "image/gif"},
    MediaType{"json", "application/json"}, MediaType{"txt", "text/plain"},
    MediaType{"pdf", "application/pdf"},   MediaType{"xml", "application/xml"},
    MediaType{"html", "text/html"},        MediaType{"htm", "text/html"},
    MediaType{"csv", "text/csv"},          MediaType{"zip", "application/zip"},
};

std::string TypeForFileName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = fileName.substr(dot + 1);
        const auto known = std::ranges::find_if(CommonMediaTypes, [&](const MediaType& media) {
            return EqualsIgnoringAsciiCase(media.Extension, extension);
        });
        if (known != CommonMediaTypes.end()) {
            return std::string(known->Type);
        }
    }
    return "application/octet-stream";
}

// The name and filename of Content-Disposition in quotes: a quote or line break would end them.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        quoted.append(c == '"'    ? std::string_view("%22")
                      : c == '\r' ? std::string_view("%0D")
                      : c == '\n' ? std::string_view("%0A")
                                  : std::string_view(&c, 1));
    }
    quoted.push_back('"');
    return quoted;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

class FieldReader {
public:
    FieldReader(std::string_view option, std::string_view field) : Option(option), Field(field) {}

    std::variant<FormPart, CurlImportError> Read() {
        if (!ReadName()) {
            return NoNameError();
        }
        const bool upload = Field.substr(At).starts_with('@');
        const bool fromFile = upload || Field.substr(At).starts_with('<');
        // curl reads "@a,b" as two files.
        const std::string_view stops = upload ? ";," : ";";
        At += fromFile ? 1 : 0;
        (fromFile ? Part.Path : Part.Value) = ReadWord(Field, At, stops);
        if (auto error = ReadModifiers(stops)) {
            return *error;
        }
        if (At < Field.size()) {
            return Error("names several files", "; request text sends one file a part");
        }
        if (fromFile && Part.Path.empty()) {
            return Error("names no file");
        }
        if (Part.Path == "-") {
            return Error("would be read from standard input",
                         "; put the content in the request instead");
        }
        if (upload) {
            Part.FileName = Part.FileName.value_or(Part.Path.substr(Part.Path.rfind('/') + 1));
        } else if (fromFile) {
            // curl gives a text field read from a file no file name, even when one is asked for.
            Part.FileName.reset();
        }
        if (Part.FileName && Part.Type.empty()) {
            Part.Type = TypeForFileName(*Part.FileName);
        }
        if (HasLineBreak(Part.Path) || HasLineBreak(Part.Type) ||
            std::ranges::any_of(Part.Headers, HasLineBreak)) {
            return Error("holds a line break in a path, type or header",
                         ", which request text cannot hold");
        }
        return std::move(Part);
    }

    std::variant<FormPart, CurlImportError> ReadLiteral() {
        if (!ReadName()) {
            return NoNameError();
        }
        Part.Value = Field.substr(At);
        return std::move(Part);
    }

private:
    // The name before the first "=", which `At` then follows.
    bool ReadName() {
        const std::size_t equals = Field.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        Part.Name = Field.substr(0, equals);
        At = equals + 1;
        return true;
    }

    // ";type=...", ";filename=..." and ";headers=..." after the content. What follows a type up
    // to another of these belongs to it ("type=text/plain; charset=utf-8"); anything else is
    // skipped, as curl does.
    std::optional<CurlImportError> ReadModifiers(std::string_view stops) {
        std::size_t typeStart = 0;
        std::size_t typeEnd = 0;
        bool inType = false;
        while (At < Field.size() && Field[At] == ';') {
            ++At;
            SkipSpace(Field, At);
            const std::string_view rest = Field.substr(At);
            const bool named = StartsWithIgnoringCase(rest, "filename=") ||
                               StartsWithIgnoringCase(rest, "headers=") ||
                               StartsWithIgnoringCase(rest, "encoder=");
            if (StartsWithIgnoringCase(rest, "type=")) {
                At += 5;
                SkipSpace(Field, At);
                typeStart = At;
                typeEnd = SkipPiece(stops);
                inType = true;
            } else if (inType && !named) {
                typeEnd = SkipPiece(stops);
            } else if (StartsWithIgnoringCase(rest, "filename=")) {
                At += 9;
                Part.FileName = ReadWord(Field, At, stops);
                inType = false;
            } else if (StartsWithIgnoringCase(rest, "headers=")) {
                At += 8;
                const bool fromFile =
                    Field.substr(At).starts_with('@') || Field.substr(At).starts_with('<');
                if (fromFile) {
                    return Error("reads its headers from a file",
                                 "; put them in the request instead");
                }
                Part.Headers.push_back(ReadWord(Field, At, stops));
                inType = false;
            } else if (StartsWithIgnoringCase(rest, "encoder=")) {
                return Error("sets an encoder", ", which request text cannot apply");
            } else {
                ReadWord(Field, At, stops);
            }
        }
        if (typeEnd > typeStart) {
            Part.Type = Field.substr(typeStart, typeEnd - typeStart);
        }
        return std::nullopt;
    }

    // Moves `At` to the next stop; the end of the text skipped without trailing blanks.
    std::size_t SkipPiece(std::string_view stops) {
        const std::size_t start = At;
        At = FindStop(Field, At, stops);
        return start + WithoutTrailingSpace(Field.substr(start, At - start)).size();
    }

    CurlImportError NoNameError() const {
        return Error("has no \"=\" between its name and its content");
    }

    // "Error: The form field "NAME" <what> (<option> <field>)<advice>".
    CurlImportError Error(std::string_view what, std::string_view advice = {}) const {
        const std::string name = Part.Name.empty() ? "" : " \"" + Part.Name + "\"";
        return CurlImportError{"Error: The form field" + name + " " + std::string(what) + " (" +
                               std::string(Option) + " " + EscapeControlBytes(Field) + ")" +
                               std::string(advice)};
    }

    std::string_view Option;
    std::string_view Field;
    std::size_t At = 0;
    FormPart Part;
};

} // namespace

std::variant<FormPart, CurlImportError> ReadFormField(std::string_view option,
                                                      std::string_view field) {
    return FieldReader(option, field).Read();
}

std::variant<FormPart, CurlImportError> ReadLiteralFormField(std::string_view option,
                                                             std::string_view field) {
    return FieldReader(option, field).ReadLiteral();
}

std::string FormBoundary(const std::vector<FormPart>& parts) {
    static constexpr std::string_view Base = "korvane-form-Q7x2Rk9Wm4Tz";
    const auto heldByParts = [&](const std::string& boundary) {
        const auto holds = [&](std::string_view text) {
            return text.find(boundary) != std::string_view::npos;
        };
        return std::ranges::any_of(parts, [&](const FormPart& part) {
            return holds(part.Name) || holds(part.Value) || holds(part.Path) ||
                   holds(part.FileName.value_or("")) || holds(part.Type) ||
                   std::ranges::any_of(part.Headers, holds);
        });
    };
    std::string boundary(Base);
    for (int variant = 1; heldByParts(boundary); ++variant) {
        boundary = std::string(Base) + "-" + std::to_string(variant);
    }
    return boundary;
}

std::vector<std::string> FormBodyLines(const std::vector<FormPart>& parts,
                                       std::string_view boundary) {
    const std::string separator = std::string("--").append(boundary);
    std::vector<std::string> lines;
    for (const FormPart& part : parts) {
        lines.push_back(separator);
        std::string disposition = "Content-Disposition: form-data";
        if (!part.Name.empty()) {
            disposition.append("; name=").append(Quoted(part.Name));
        }
        if (part.FileName) {
            disposition.append("; filename=").append(Quoted(*part.FileName));
        }
        lines.push_back(std::move(disposition));
        if (!part.Type.empty()) {
            lines.push_back("Content-Type: " + part.Type);
        }
        lines.insert(lines.end(), part.Headers.begin(), part.Headers.end());
        lines.emplace_back();
        if (!part.Path.empty()) {
            lines.push_back("< " + part.Path);
        } else if (part.Value.empty()) {
            lines.emplace_back();
        } else {
            for (const std::string_view line : SplitLines(part.Value)) {
                lines.emplace_back(line);
            }
        }
    }
    lines.push_back(separator + "--");
    return lines;
}
