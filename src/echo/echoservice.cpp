#include "echo/echoservice.h"

#include "echo/echorequest.h"
#include "echo/echoroutes.h"
#include "text/failure.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// How many ports after the preferred one Start tries before it gives up.
constexpr int PortsToTry = 100;
// What is read and thrown away after an answer, so that unread request bytes do not make
// the system reset the connection before the client has read the answer.
constexpr std::size_t MaxDrainBytes = std::size_t{16} << 20;

// How long the acceptor rests when the process has no descriptor left for a new connection.
constexpr int OutOfDescriptorsPauseMs = 100;

enum class Wait { Ready, Idle, Stopped };

// Waits until the socket is ready for `events`, the idle time has passed or the service stops.
Wait WaitFor(int socket, short events, int stopFd, int milliseconds) {
    pollfd fds[2] = {{socket, events, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        const int ready = poll(fds, 2, milliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || fds[1].revents != 0) {
            return Wait::Stopped;
        }
        return ready == 0 ? Wait::Idle : Wait::Ready;
    }
}

// The listening socket on 127.0.0.1:port, or -1 with errno set.
int Listen(std::uint16_t port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        return -1;
    }
    // A restarted service may take its port again while old connections linger in TIME_WAIT.
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        const int error = errno;
        close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

std::uint16_t BoundPort(int listener) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

// One listening socket and the threads serving it; destroying it stops them all.
class EchoServer {
public:
    EchoServer(int listener, const EchoLimits& limits)
        : Listener(listener), StopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          ListeningPort(BoundPort(listener)), Limits(limits) {
        try {
            if (StopFd < 0) {
                throw std::system_error(errno, std::generic_category());
            }
            Acceptor = std::thread([this] { AcceptLoop(); });
        } catch (const std::system_error& error) {
            close(Listener);
            if (StopFd >= 0) {
                close(StopFd);
            }
            throw Failure(std::string("Could not start the local echo service: ") +
                          error.code().message());
        }
    }

    ~EchoServer() {
        // The counter stays above zero, so every poll that watches StopFd returns at once.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(StopFd, &one, sizeof one);
        Acceptor.join();
        for (Connection& connection : Connections) {
            connection.Thread.join();
        }
        close(Listener);
        close(StopFd);
    }

    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t Port() const { return ListeningPort; }

private:
    struct Connection {
        std::thread Thread;
        bool Done = false;
    };

    void AcceptLoop() {
        while (WaitFor(Listener, POLLIN, StopFd, -1) == Wait::Ready) {
            const int socket = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (socket < 0) {
                // Out of descriptors, the connection stays queued and the listener readable:
                // give running connections a moment to end instead of spinning on it.
                if (errno == EMFILE || errno == ENFILE) {
                    WaitFor(StopFd, POLLIN, StopFd, OutOfDescriptorsPauseMs);
                }
                continue;
            }
            std::lock_guard lock(Mutex);
            Connections.remove_if([](Connection& connection) {
                if (connection.Done) {
                    connection.Thread.join();
                }
                return connection.Done;
            });
            if (Connections.size() >= static_cast<std::size_t>(Limits.MaxConnections)) {
                Refuse(socket);
                continue;
            }
            Connection& connection = Connections.emplace_back();
            try {
                connection.Thread = std::thread([this, socket, &connection] {
                    Serve(socket);
                    close(socket);
                    std::lock_guard done(Mutex);
                    connection.Done = true;
                });
            } catch (const std::system_error&) {
                // The system is out of threads: this client is turned away, the service stays.
                Connections.pop_back();
                Refuse(socket);
            }
        }
    }

    // Answers without reading: the answer fits the empty send buffer of a new connection.
    static void Refuse(int socket) {
        const EchoResponse response = ErrorResponse(503, "Too many connections; try again.");
        const std::string bytes = ResponseHead(response, true) + BodyBytes(response);
        [[maybe_unused]] const ssize_t sent =
            send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(socket);
    }

    // Reads more bytes into `received`; false when the client is gone, silent or the
    // service stops, with `idle` telling which.
    bool Receive(int socket, std::string& received, bool& idle) {
        char block[16 * 1024];
        while (true) {
            const Wait wait = WaitFor(socket, POLLIN, StopFd, Limits.IdleMilliseconds);
            idle = wait == Wait::Idle;
            if (wait != Wait::Ready) {
                return false;
            }
            const ssize_t got = recv(socket, block, sizeof block, 0);
            if (got > 0) {
                received.append(block, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                return false;
            }
        }
    }

    bool SendAll(int socket, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else if (WaitFor(socket, POLLOUT, StopFd, Limits.IdleMilliseconds) != Wait::Ready) {
                return false;
            }
        }
        return true;
    }

    // Sends the answer, then reads what the client still sends until it closes.
    void Answer(int socket, const EchoResponse& response, std::string_view method) {
        const bool withBody = SendsBody(method, response.Status);
        const std::string bytes =
            ResponseHead(response, withBody) + (withBody ? BodyBytes(response) : std::string());
        if (!SendAll(socket, bytes)) {
            return;
        }
        shutdown(socket, SHUT_WR);
        std::string ignored;
        bool idle = false;
        std::size_t drained = 0;
        while (drained < MaxDrainBytes && Receive(socket, ignored, idle)) {
            drained += ignored.size();
            ignored.clear();
        }
    }

    void Serve(int socket) {
        const int yes = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::string received;
        bool idle = false;
        std::size_t headEnd = std::string::npos;
        while ((headEnd = FindHeadEnd(received)) == std::string::npos) {
            if (received.size() > Limits.MaxHeadBytes) {
                return Answer(socket, ErrorResponse(413, "The request head is too large."), "");
            }
            if (!Receive(socket, received, idle)) {
                if (idle) {
                    Answer(socket, ErrorResponse(408, "The request did not arrive in time."), "");
                }
                return;
            }
        }
        if (headEnd > Limits.MaxHeadBytes) {
            return Answer(socket, ErrorResponse(413, "The request head is too large."), "");
        }
        EchoRequest request;
        const EchoHead head = ParseRequestHead(std::string_view(received).substr(0, headEnd),
                                               Limits.MaxBodyBytes, request);
        if (head.ErrorStatus != 0) {
            return Answer(socket, ErrorResponse(head.ErrorStatus, head.Problem), "");
        }
        const std::size_t wanted = headEnd + head.BodyLength;
        if (head.ExpectsContinue && received.size() < wanted &&
            !SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n")) {
            return;
        }
        while (received.size() < wanted) {
            if (!Receive(socket, received, idle)) {
                if (idle) {
                    Answer(socket, ErrorResponse(408, "The body did not arrive in time."), "");
                }
                return;
            }
        }
        request.Body = received.substr(headEnd, head.BodyLength);
        const EchoResponse response = AnswerRequest(request);
        if (response.DelaySeconds > 0 &&
            WaitFor(StopFd, POLLIN, StopFd, response.DelaySeconds * 1000) != Wait::Idle) {
            return;
        }
        Answer(socket, response, request.Method);
    }

    const int Listener;
    const int StopFd;
    const std::uint16_t ListeningPort;
    const EchoLimits Limits;
    std::mutex Mutex;
    std::list<Connection> Connections;
    std::thread Acceptor;
};

EchoService::EchoService(EchoLimits limits) : Limits(limits) {}

EchoService::~EchoService() = default;

std::uint16_t EchoService::Start(std::uint16_t preferredPort) {
    if (Server) {
        return Server->Port();
    }
    const int last = preferredPort == 0 ? 0 : std::min(65535, preferredPort + PortsToTry - 1);
    int error = 0;
    for (int port = preferredPort; port <= last; ++port) {
        const int listener = Listen(static_cast<std::uint16_t>(port));
        if (listener >= 0) {
            Server = std::make_unique<EchoServer>(listener, Limits);
            return Server->Port();
        }
        error = errno;
        if (error != EADDRINUSE && error != EACCES) {
            break;
        }
    }
    const std::string ports = preferredPort == last ? "port " + std::to_string(preferredPort)
                                                    : "ports " + std::to_string(preferredPort) +
                                                          " to " + std::to_string(last);
    throw Failure("Could not start the local echo service on 127.0.0.1 (" + ports +
                  "): " + std::strerror(error));
}

void EchoService::Stop() {
    Server.reset();
}

bool EchoService::Running() const {
    return Server != nullptr;
}

std::uint16_t EchoService::Port() const {
    return Server ? Server->Port() : 0;
}
