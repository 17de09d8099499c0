#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// nginx with HTTP/2 on 127.0.0.1, run from a folder of the test's (its configuration, pid,
// logs and temporary files all there): h2c with prior knowledge on one port and, with a
// certificate, h2 over TLS on another. Serves the files of `folder`/www; `locations` are added
// to its server block as written. Stopped and waited for when destroyed.
class NginxServer {
public:
    // The nginx program found on PATH or in the system's sbin folders; none when it is not
    // installed, and a test skips.
    static std::optional<std::filesystem::path> Program();

    // Throws std::runtime_error with nginx's error log when it does not start. The TLS port
    // is opened only when `certificate` and `key` are given.
    NginxServer(const std::filesystem::path& folder, const std::string& locations,
                const std::filesystem::path& certificate = {},
                const std::filesystem::path& key = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // "http://127.0.0.1:PORT" followed by `path`, for h2c.
    std::string PlainUrl(const std::string& path) const;
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string TlsUrl(const std::string& path) const;

private:
    std::uint16_t PlainPort = 0;
    std::uint16_t TlsPort = 0;
    pid_t Process = -1;
};
