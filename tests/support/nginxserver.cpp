/*
 * Starts an nginx process for a test from a private folder, waits until it accepts connections,
 * and stops it on destruction. The constructor picks free loopback ports, writes nginx.conf with
 * every path under the folder, and spawns nginx in the foreground. It then polls the last port
 * until that port accepts, and checks on each round whether the process has already exited.
 * PlainUrl and TlsUrl build URLs from the ports chosen there, and TlsPort stays zero without a
 * certificate.
 */
#include "support/nginxserver.h"

#include "support/loopbacksocket.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn passes this environment on, so nginx runs with the test's environment variables.
extern char** environ;

namespace {

// A port nothing listens on a moment ago: bound to port 0 and closed again.
std::uint16_t FreePort() {
    const int socket = BoundLoopbackSocket(0);
    const std::uint16_t port = PortOf(socket);
    close(socket);
    return port;
}

bool Accepts(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

// Returns the whole file as text. A file that cannot be opened gives an empty string, so a missing
// log adds nothing to an error message.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::optional<std::filesystem::path> NginxServer::Program() {
    // The sbin folders come first and PATH entries follow, so an nginx in /usr/sbin wins over one
    // found on PATH. An empty PATH entry becomes an empty path and is checked as the relative name
    // "nginx".
    std::vector<std::filesystem::path> folders = {"/usr/sbin", "/usr/local/sbin", "/sbin"};
    if (const char* path = std::getenv("PATH")) {
        std::istringstream entries(path);
        for (std::string entry; std::getline(entries, entry, ':');) {
            folders.emplace_back(entry);
        }
    }
    for (const std::filesystem::path& folder : folders) {
        if (access((folder / "nginx").c_str(), X_OK) == 0) {
            return folder / "nginx";
        }
    }
    return std::nullopt;
}

NginxServer::NginxServer(const std::filesystem::path& folder, const std::string& locations,
                         const std::filesystem::path& certificate,
                         const std::filesystem::path& key) {
    const std::string root = folder.string();
    // The configuration points the error log and every temporary path into these folders, and www
    // is the served root.
    std::filesystem::create_directories(folder / "www");
    std::filesystem::create_directories(folder / "temp");
    std::filesystem::create_directories(folder / "logs");
    // Run by root, nginx serves the files from workers of another user: they must reach them.
    std::filesystem::permissions(folder, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // Each port was free a moment ago and is written into the configuration. With a certificate,
    // TLS takes a second port.
    PlainPort = FreePort();
    std::string tls;
    if (!certificate.empty()) {
        TlsPort = FreePort();
        tls = "listen 127.0.0.1:" + std::to_string(TlsPort) + " ssl http2;\n" + "ssl_certificate " +
              certificate.string() + ";\n" + "ssl_certificate_key " + key.string() + ";\n";
    }
    // "daemon off" keeps nginx in the foreground as the spawned child, so waitpid and kill act on
    // nginx itself. The absolute paths keep the files nginx writes inside `folder`.
    std::ofstream(folder / "nginx.conf")
        << "daemon off;\nworker_processes 1;\npid " << root << "/nginx.pid;\n"
        << "error_log " << root << "/logs/error.log;\n"
        << "events { worker_connections 64; }\nhttp {\n    access_log off;\n"
        << "    client_body_temp_path " << root << "/temp;\n    proxy_temp_path " << root
        << "/temp;\n    fastcgi_temp_path " << root << "/temp;\n    uwsgi_temp_path " << root
        << "/temp;\n    scgi_temp_path " << root << "/temp;\n"
        << "    default_type application/octet-stream;\n    server {\n"
        << "        listen 127.0.0.1:" << PlainPort << " http2;\n        " << tls << "        root "
        << root << "/www;\n        " << locations << "\n    }\n}\n";

    // When Program finds nothing, "nginx" is used as given. posix_spawn does not search PATH, so
    // that name resolves against the working directory.
    const std::string program = Program().value_or("nginx").string();
    const std::string config = (folder / "nginx.conf").string();
    const std::string startupLog = (folder / "logs" / "startup.log").string();
    // The array ends with nullptr as posix_spawn requires, and the strings it points into live
    // until the constructor returns.
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()),    const_cast<char*>("-e"),
                                    const_cast<char*>(startupLog.c_str()), const_cast<char*>("-p"),
                                    const_cast<char*>(root.c_str()),       const_cast<char*>("-c"),
                                    const_cast<char*>(config.c_str()),     nullptr};
    if (posix_spawn(&Process, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        throw std::runtime_error("nginx could not be started");
    }
    // Listening is what tells it has started; until then it may still stop with an error.
    const std::uint16_t last = TlsPort != 0 ? TlsPort : PlainPort;
    while (!Accepts(last)) {
        int status = 0;
        // WNOHANG returns at once. A return equal to Process means nginx has already exited, and
        // the call reaps it.
        if (waitpid(Process, &status, WNOHANG) == Process) {
            Process = -1;
            throw std::runtime_error("nginx stopped: " + ReadFile(startupLog) +
                                     ReadFile(folder / "logs" / "error.log"));
        }
        // Polls every 10 ms. The loop has no overall limit, so it ends only when the port accepts
        // or the process exits.
        usleep(10000);
    }
}

NginxServer::~NginxServer() {
    // Process is positive once spawning has succeeded. SIGTERM asks nginx to stop, and the
    // blocking waitpid reaps it so no zombie is left.
    if (Process > 0) {
        kill(Process, SIGTERM);
        int status = 0;
        waitpid(Process, &status, 0);
    }
}

// The constructor always sets PlainPort before any URL can be asked for.
std::string NginxServer::PlainUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(PlainPort) + path;
}

std::string NginxServer::TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(TlsPort) + path;
}
