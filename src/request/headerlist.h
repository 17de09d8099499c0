#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Header lines in order: the entries "name: value" of a request, or the lines of a response
// exactly as received. A line's name is its text before the first colon, trimmed, and names
// match with ASCII letter case ignored; a line without a colon has no name and matches none.
class HeaderList {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    HeaderList() = default;
    HeaderList(std::initializer_list<std::string> lines) : Lines(lines) {}

    const std::vector<std::string>& Entries() const { return Lines; }
    std::vector<std::string>::const_iterator begin() const { return Lines.begin(); }
    std::vector<std::string>::const_iterator end() const { return Lines.end(); }
    std::size_t size() const { return Lines.size(); }
    bool empty() const { return Lines.empty(); }

    // Adds a line as it stands, after the others.
    void Append(std::string line) { Lines.push_back(std::move(line)); }

    // The index of the first line named `name`, or npos.
    std::size_t Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != npos; }
    // The trimmed value of the first line named `name`; empty when there is none.
    std::string_view Value(std::string_view name) const;
    // The trimmed values of every line named `name`, in order.
    std::vector<std::string_view> Values(std::string_view name) const;

    // Sets "name: value": the first line with that name is replaced where it stands, so that
    // the new letter case and value take the old place; otherwise the entry is appended.
    void SetHeader(std::string_view name, std::string_view value);
    // Removes every line named `name`.
    void Remove(std::string_view name);

    bool operator==(const HeaderList&) const = default;

private:
    std::vector<std::string> Lines;
};

// Whether the header line `line` is named `name`, by the rule of HeaderList.
bool IsHeaderNamed(std::string_view line, std::string_view name);
