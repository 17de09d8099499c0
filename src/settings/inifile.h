#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI file held in memory that keeps everything it does not understand: sections,
// keys, comment lines and other lines stay in their order, and a byte-order mark that the
// file began with is written back. Names of sections and keys match ignoring case; spaces
// around names and values are ignored when reading; empty lines are dropped. Written text
// has CR LF after every line, each key as Key=Value, one empty line between sections and
// none after the last.
class IniFile {
public:
    // The content of the file, or an empty file when none exists. Throws Failure
    // when the file exists but cannot be read.
    static IniFile Open(const std::filesystem::path& fileName);
    static IniFile Parse(std::string_view text);

    // Writes the whole text into a temporary sibling that then takes the file's place, so
    // that a failed save leaves the old file whole; throws Failure when that fails.
    void Save(const std::filesystem::path& fileName) const;
    std::string Text() const;

    // The value of the first key of that name in the first section of that name.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // The value as a decimal number, or the fallback when it is missing or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

    // Replaces the value of a key where it stands, or adds the key at the end of its
    // section; a missing section is added at the end of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

private:
    // A key line has a name and a value; any other line (a comment, text without "=") is
    // kept word for word in `Text`.
    struct Line {
        bool IsKey = false;
        std::string Name;
        std::string Value;
        std::string Text;
    };
    // The lines before the first section header form a section without a name.
    struct Section {
        std::optional<std::string> Name;
        std::vector<Line> Lines;
    };

    std::optional<std::size_t> FindSection(std::string_view name) const;
    Section& SectionForWriting(std::string_view name);

    bool HasByteOrderMark = false;
    std::vector<Section> Sections = std::vector<Section>(1);
};
