#include "settings/inifile.h"

#include "text/asciitext.h"
#include "text/failure.h"
#include "text/utf8.h"
#include "workspace/requestfile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::optional<std::string_view> SectionHeaderName(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
        return std::nullopt;
    }
    return TrimControls(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
    return line.front() == ';' || line.front() == '#';
}

Failure FileError(const char* what, const std::filesystem::path& fileName, int error) {
    return Failure(std::string(what) + " \"" + fileName.string() + "\": " + std::strerror(error));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

IniFile IniFile::Open(const std::filesystem::path& fileName) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT) {
            return IniFile();
        }
        throw FileError("Could not open file", fileName, errno);
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, count);
    }
    if (std::ferror(file.get())) {
        throw FileError("Could not read file", fileName, errno);
    }
    return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    if (text.starts_with(Utf8ByteOrderMark)) {
        ini.HasByteOrderMark = true;
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    for (std::string_view rawLine : SplitLines(text)) {
        std::string_view line = TrimControls(rawLine);
        if (line.empty()) {
            continue;
        }
        if (std::optional<std::string_view> name = SectionHeaderName(line)) {
            ini.Sections.push_back(Section{std::string(*name), {}});
            continue;
        }
        std::size_t equals = line.find('=');
        if (IsComment(line) || equals == std::string_view::npos) {
            ini.Sections.back().Lines.push_back(Line{false, {}, {}, std::string(rawLine)});
            continue;
        }
        ini.Sections.back().Lines.push_back(Line{true,
                                                 std::string(TrimControls(line.substr(0, equals))),
                                                 std::string(TrimControls(line.substr(equals + 1))),
                                                 {}});
    }
    return ini;
}

void IniFile::Save(const std::filesystem::path& fileName) const {
    if (std::error_code error = WriteFileSafely(fileName, Text())) {
        throw FileError("Could not write file", fileName, error.value());
    }
}

std::string IniFile::Text() const {
    std::string text = HasByteOrderMark ? std::string(Utf8ByteOrderMark) : std::string();
    bool first = true;
    for (const Section& section : Sections) {
        if (!section.Name && section.Lines.empty()) {
            continue;
        }
        if (!first) {
            text += "\r\n";
        }
        first = false;
        if (section.Name) {
            text += "[" + *section.Name + "]\r\n";
        }
        for (const Line& line : section.Lines) {
            text += line.IsKey ? line.Name + "=" + line.Value : line.Text;
            text += "\r\n";
        }
    }
    return text;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view name) const {
    for (std::size_t index = 0; index < Sections.size(); ++index) {
        if (Sections[index].Name && EqualsIgnoringAsciiCase(*Sections[index].Name, name)) {
            return index;
        }
    }
    return std::nullopt;
}

IniFile::Section& IniFile::SectionForWriting(std::string_view name) {
    if (std::optional<std::size_t> index = FindSection(name)) {
        return Sections[*index];
    }
    return Sections.emplace_back(Section{std::string(name), {}});
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
    std::optional<std::size_t> found = FindSection(section);
    if (!found) {
        return std::nullopt;
    }
    for (const Line& line : Sections[*found].Lines) {
        if (line.IsKey && EqualsIgnoringAsciiCase(line.Name, key)) {
            return line.Value;
        }
    }
    return std::nullopt;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    std::optional<std::string> text = ReadString(section, key);
    if (!text) {
        return fallback;
    }
    std::string_view digits = *text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fallback;
    }
    return value;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& target = SectionForWriting(section);
    for (Line& line : target.Lines) {
        if (line.IsKey && EqualsIgnoringAsciiCase(line.Name, key)) {
            line.Value = value;
            return;
        }
    }
    target.Lines.push_back(Line{true, std::string(key), std::string(value), {}});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}
