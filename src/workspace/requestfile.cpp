/*
 * Reads and writes request files as raw bytes through POSIX calls, and tells whether a file has
 * changed on disk since it was stamped. Writes go through ReplaceContent, which follows links to
 * the real file, writes a temporary sibling, syncs it and renames it over the target, so the file
 * holds either its old or its new content. FileDescriptor closes its descriptor on every way out.
 * LayoutOf, TextOf and FileBytes split a file into its byte order mark and text and build it
 * again. StampOf and ChangeSince compare a remembered size, time and hash with what is on disk.
 */
#include "workspace/requestfile.h"

#include "text/failure.h"
#include "text/utf8.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Produces messages such as: Unable to create file "<path>": <system message for error>.
Failure FileError(const char* what, const fs::path& path, int error) {
    return Failure(std::string("Unable to ") + what + " file \"" + path.string() +
                   "\": " + std::system_category().message(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }
    // Returns 0 or the error of closing.
    int Close() {
        int error = 0;
        if (Fd >= 0 && ::close(Fd) != 0) {
            error = errno;
        }
        Fd = -1;
        return error;
    }

private:
    int Fd;
};

// Sets target to the file a chain of links ends at (path itself when it is no link);
// false when the chain is too long to be followed.
bool FollowLinks(const fs::path& path, fs::path& target) {
    // A cycle of links would otherwise loop forever, so the chain is given up after 40 hops.
    constexpr int MaxLinks = 40;
    target = path;
    for (int hop = 0; hop < MaxLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(target, error)) {
            return true;
        }
        fs::path next = fs::read_symlink(target, error);
        // A link that cannot be read ends the walk at that link; the stat that follows in
        // ReplaceContent decides what happens next.
        if (error) {
            return true;
        }
        // A relative target resolves against the link's own folder: the link "dir/a" pointing to
        // "b" leads to "dir/b".
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return false;
}

// Opens a new, empty file beside target under a name of its own; -1 on failure.
int CreateTemporarySibling(const fs::path& target, fs::path& temporary) {
    // The process id plus a shared counter keep names apart across threads and processes. O_EXCL,
    // with a retry on EEXIST, steps past names that are already taken.
    static std::atomic<unsigned> counter{0};
    for (;;) {
        temporary = target.parent_path() / (".korvane-save-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++));
        // For a new file, 0666 is reduced by the umask; an existing file's mode is copied onto the
        // temporary afterwards.
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
}

// Returns 0 or the error of writing.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop goes on with the remainder, and a
        // call interrupted by a signal is retried.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Writes bytes over the file that path names; returns 0 or the error that stopped it.
int ReplaceContent(const fs::path& path, std::string_view bytes) {
    fs::path target;
    if (!FollowLinks(path, target)) {
        return ELOOP;
    }
    struct stat existing {};
    // When stat fails, the file is treated as missing and created new.
    bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return EISDIR;
    }
    // Renaming over a file would succeed where writing into it is not allowed.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return errno;
    }
    fs::path temporary;
    FileDescriptor file(CreateTemporarySibling(target, temporary));
    if (!file.IsOpen()) {
        return errno;
    }
    int error = 0;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = WriteAll(file.Get(), bytes);
    }
    // Syncing before the rename means the name is not left pointing at data that never reached the
    // disk.
    if (error == 0 && ::fsync(file.Get()) != 0) {
        error = errno;
    }
    // The first error is the one reported; a close error counts only when everything before it
    // succeeded.
    int closeError = file.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    // On any failure the temporary is removed, and the target has not been touched.
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

} // namespace

bool RequestFileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string ReadRequestFile(const fs::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        throw FileError("open", path, errno);
    }
    std::string bytes;
    // The file is read in 64 KiB chunks, appended until read returns 0 at end of file.
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("open", path, errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

void WriteRequestFile(const fs::path& path, std::string_view bytes) {
    if (std::error_code error = WriteFileSafely(path, bytes)) {
        throw FileError("create", path, error.value());
    }
}

TextLayout LayoutOf(std::string_view fileBytes) {
    TextLayout layout;
    layout.ByteOrderMark = fileBytes.starts_with(Utf8ByteOrderMark);
    // The first CR or LF decides the line break: "a\r\nb" gives "\r\n", "a\rb" gives "\r", and
    // "a\nb" gives "\n". Text without either keeps the default "\n".
    const std::size_t lineBreak = fileBytes.find_first_of("\r\n");
    if (lineBreak != std::string_view::npos) {
        layout.LineBreak =
            fileBytes.substr(lineBreak, 2) == "\r\n" ? "\r\n" : fileBytes.substr(lineBreak, 1);
    }
    return layout;
}

// The result is a view into fileBytes and is only valid while those bytes live.
std::string_view TextOf(std::string_view fileBytes) {
    return fileBytes.starts_with(Utf8ByteOrderMark) ? fileBytes.substr(Utf8ByteOrderMark.size())
                                                    : fileBytes;
}

std::string FileBytes(const TextLayout& layout, std::string_view text) {
    std::string bytes = layout.ByteOrderMark ? std::string(Utf8ByteOrderMark) : std::string();
    bytes.append(text);
    return bytes;
}

FileStamp StampOf(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    // When the time cannot be read, last_write_time returns file_time_type::min(), so the stamp's
    // time is unlikely to match later.
    const fs::file_time_type modified = fs::last_write_time(path, error);
    return {bytes.size(), modified, std::hash<std::string_view>()(bytes)};
}

DiskChange ChangeSince(const fs::path& path, const FileStamp& stamp) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return DiskChange::Deleted;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    const fs::file_time_type modified = fs::last_write_time(path, error);
    // Matching size and time count as unchanged without reading the file; if either cannot be
    // read, the bytes are compared instead.
    if (!error && size == stamp.Size && modified == stamp.Modified) {
        return DiskChange::None;
    }
    try {
        const std::string bytes = ReadRequestFile(path);
        // A file rewritten with the same bytes but a new time has a matching size and hash, so it
        // counts as unchanged.
        return std::hash<std::string_view>()(bytes) == stamp.Hash && bytes.size() == stamp.Size
                   ? DiskChange::None
                   : DiskChange::Changed;
    } catch (const Failure&) {
        // A file that is still there but cannot be read is reported as Deleted.
        return DiskChange::Deleted;
    }
}

// The errno value is wrapped in system_category, so callers can compare it with std::errc; 0 gives
// an empty error_code.
std::error_code WriteFileSafely(const fs::path& path, std::string_view bytes) {
    return std::error_code(ReplaceContent(path, bytes), std::system_category());
}
