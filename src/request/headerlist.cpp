/*
 * Looks up, reads, replaces and removes the header lines of a HeaderList by name. Find, Value,
 * Values, SetHeader and Remove all test names through IsHeaderNamed, so they agree on which lines
 * a name matches.
 */
#include "request/headerlist.h"

#include "text/asciitext.h"

#include <algorithm>

namespace {

// Callers pass only lines that IsHeaderNamed accepted, so a colon is always present. The value is
// everything after the first colon, trimmed: "Host: a:80" gives "a:80".
std::string_view ValueOf(std::string_view line) {
    return TrimControls(line.substr(line.find(':') + 1));
}

} // namespace

bool IsHeaderNamed(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos &&
           EqualsIgnoringAsciiCase(TrimControls(line.substr(0, colon)), name);
}

std::size_t HeaderList::Find(std::string_view name) const {
    const auto found = std::ranges::find_if(
        Lines, [name](const std::string& line) { return IsHeaderNamed(line, name); });
    return found == Lines.end() ? npos : static_cast<std::size_t>(found - Lines.begin());
}

std::string_view HeaderList::Value(std::string_view name) const {
    const std::size_t found = Find(name);
    return found == npos ? std::string_view() : ValueOf(Lines[found]);
}

std::vector<std::string_view> HeaderList::Values(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const std::string& line : Lines) {
        if (IsHeaderNamed(line, name)) {
            values.push_back(ValueOf(line));
        }
    }
    return values;
}

void HeaderList::SetHeader(std::string_view name, std::string_view value) {
    std::string entry;
    entry.reserve(name.size() + 2 + value.size());
    entry.append(name).append(": ").append(value);
    // Find runs on the existing lines before anything changes, so a replaced line keeps its index.
    // Later lines with the same name stay as they are.
    const std::size_t existing = Find(name);
    if (existing == npos) {
        Lines.push_back(std::move(entry));
    } else {
        Lines[existing] = std::move(entry);
    }
}

void HeaderList::Remove(std::string_view name) {
    std::erase_if(Lines, [name](const std::string& line) { return IsHeaderNamed(line, name); });
}
