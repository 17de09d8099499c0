/*
 * Turns the parts of a request into the canonical forms that an AWS Signature Version 4 signature
 * hashes. The path and query functions decode what was sent and encode it again through
 * AwsUriEncode, so two spellings of one byte sign alike. Headers are sorted and merged through a
 * map, and the functions share no state.
 */
#include "signin/sigv4canonical.h"

#include "text/asciitext.h"
#include "text/percentencoding.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The path without "." and ".." segments and without the empty ones repeated slashes make.
std::string NormalizedPath(std::string_view path) {
    std::vector<std::string_view> segments;
    // Declared outside the loop so that, once the loop ends, it still holds the last segment,
    // which decides the final slash below.
    std::string_view segment;
    // Running until start passes the size takes the empty segment after a trailing slash; end + 1
    // then goes past the size and ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        segment = path.substr(start, end - start);
        // A ".." above the root has nothing to drop and is ignored, so "/a/../../b" gives "/b".
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string normalized;
    for (const std::string_view kept : segments) {
        normalized.append("/").append(kept);
    }
    // "/a/", "/a/." and "/a/b/.." name a folder and keep their final slash.
    if (normalized.empty() || segment.empty() || segment == "." || segment == "..") {
        normalized.push_back('/');
    }
    return normalized;
}

// A query parameter's name or value in canonical form.
std::string CanonicalQueryPart(std::string_view part) {
    // Decoding first makes "%7E" and "~" sign alike; a "+" stays a plain byte and is encoded as
    // "%2B", and a "/" is encoded too.
    return AwsUriEncode(PercentDecoded(part), false);
}

// The value with blanks trimmed from both ends and each inner run folded to one space.
std::string FoldedValue(std::string_view value) {
    std::string folded;
    bool inBlanks = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            inBlanks = true;
            continue;
        }
        // Blanks before the first other byte are dropped because folded is still empty, and blanks
        // at the end are dropped because no byte follows them: "  a \t b " gives "a b".
        if (inBlanks && !folded.empty()) {
            folded.push_back(' ');
        }
        inBlanks = false;
        folded.push_back(c);
    }
    return folded;
}

} // namespace

std::string AwsUriEncode(std::string_view bytes, bool keepSlashes) {
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        if (IsUnreservedUrlByte(c) || (keepSlashes && c == '/')) {
            encoded.push_back(c);
        } else {
            AppendPercentEncoded(encoded, c);
        }
    }
    return encoded;
}

std::string AwsCanonicalPath(std::string_view path, bool forS3) {
    if (path.empty()) {
        return "/";
    }
    if (!forS3) {
        return AwsUriEncode(NormalizedPath(path), true);
    }
    // Decoded segment by segment, so that an encoded slash stays part of its segment.
    std::string canonical;
    // Each pass takes one segment and the slash after it; a trailing slash appends "/" and empties
    // the path, so "/a/" stays "/a/".
    while (!path.empty()) {
        const std::size_t slash = std::min(path.find('/'), path.size());
        canonical.append(AwsUriEncode(PercentDecoded(path.substr(0, slash)), false));
        if (slash < path.size()) {
            canonical.push_back('/');
        }
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    return canonical;
}

std::string AwsCanonicalQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> parameters;
    while (!query.empty()) {
        const std::size_t ampersand = std::min(query.find('&'), query.size());
        const std::string_view parameter = query.substr(0, ampersand);
        query.remove_prefix(std::min(ampersand + 1, query.size()));
        if (parameter.empty()) {
            continue;
        }
        // A parameter without "=" leaves equals at its size, so its value is the empty view past
        // the end.
        const std::size_t equals = std::min(parameter.find('='), parameter.size());
        parameters.emplace_back(
            CanonicalQueryPart(parameter.substr(0, equals)),
            CanonicalQueryPart(parameter.substr(std::min(equals + 1, parameter.size()))));
    }
    // Pairs compare by name and then by value, byte by byte on the encoded text: "b=2&a=1&a" gives
    // "a=&a=1&b=2".
    std::ranges::sort(parameters);
    std::string canonical;
    for (const auto& [name, value] : parameters) {
        canonical.append(canonical.empty() ? "" : "&").append(name).append("=").append(value);
    }
    return canonical;
}

AwsCanonicalHeaders AwsCanonicalizeHeaders(const std::vector<SignInHeader>& headers) {
    std::map<std::string, std::string> values;
    for (const SignInHeader& header : headers) {
        // The map sorts the lower-case names and keeps one entry for each. A repeated name appends
        // its value after a comma, so "X-A: 1" and "x-a:  2  3" give "x-a:1,2 3".
        const auto [entry, added] =
            values.try_emplace(ToLowerAscii(header.Name), FoldedValue(header.Value));
        if (!added) {
            entry->second.append(",").append(FoldedValue(header.Value));
        }
    }
    AwsCanonicalHeaders canonical;
    for (const auto& [name, value] : values) {
        canonical.Lines.append(name).append(":").append(value).append("\n");
        canonical.SignedNames.append(canonical.SignedNames.empty() ? "" : ";").append(name);
    }
    return canonical;
}
