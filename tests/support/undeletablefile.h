#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file that cannot be deleted while this object lives, for root too. It gets a folder
// of its own: root cannot delete a file with the immutable attribute, other users cannot
// delete anything from a folder without write permission. Not every file system offers
// the attribute; Active() tells whether the file is protected.
class UndeletableFile {
public:
    explicit UndeletableFile(std::filesystem::path path) : Path(std::move(path)) {
        std::filesystem::create_directories(Path.parent_path());
        std::ofstream(Path) << "GET http://127.0.0.1/\r\n";
        Protected =
            ::geteuid() == 0 ? SetImmutable(true) : ::chmod(Path.parent_path().c_str(), 0555) == 0;
    }
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    ~UndeletableFile() {
        if (!Protected) {
            return;
        }
        if (::geteuid() == 0) {
            SetImmutable(false);
        } else {
            ::chmod(Path.parent_path().c_str(), 0755);
        }
    }

    bool Active() const { return Protected; }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path Path;
    bool Protected = false;
};
