#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Request files are read and written as bytes, without any conversion.

// Whether a request file can be loaded from path: a regular file, links followed.
bool RequestFileExists(const std::filesystem::path& path);

// The file's bytes. Throws Failure "Unable to open file "<path>": <reason>".
std::string ReadRequestFile(const std::filesystem::path& path);

// Replaces the file's content with bytes, creating the file when missing. The bytes go to a
// temporary sibling that then takes the file's place, so a failed write leaves the old
// content whole; a link keeps pointing at its target, which is what changes, and the
// permissions of an existing file are kept. A file that may not be written fails as before.
// Throws Failure "Unable to create file "<path>": <reason>".
void WriteRequestFile(const std::filesystem::path& path, std::string_view bytes);

// How a request file lays its text out, kept when the file is written again: a UTF-8 byte
// order mark, and the line break it uses (its first one; the platform's for a file without).
struct TextLayout {
    bool ByteOrderMark = false;
    std::string LineBreak = "\n";

    friend bool operator==(const TextLayout&, const TextLayout&) = default;
};
TextLayout LayoutOf(std::string_view fileBytes);
// The file's text as an editor shows it: without its byte order mark.
std::string_view TextOf(std::string_view fileBytes);
// The bytes a file of that layout holds for a text whose lines end as the layout says.
std::string FileBytes(const TextLayout& layout, std::string_view text);

// What a file held when it was read or written, to tell later whether it changed on disk.
struct FileStamp {
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Modified;
    std::size_t Hash = 0;
};

// The stamp of the file at path that holds bytes, just read or written.
FileStamp StampOf(const std::filesystem::path& path, std::string_view bytes);

enum class DiskChange { None, Changed, Deleted };

// How the file at path differs from its stamp: a file whose size and time are unchanged,
// or whose bytes are the same (a checkout that wrote the same content), has not changed.
DiskChange ChangeSince(const std::filesystem::path& path, const FileStamp& stamp);

// The same safe write for any file whose failure its caller words itself; returns the error
// that stopped it, or none.
std::error_code WriteFileSafely(const std::filesystem::path& path, std::string_view bytes);
