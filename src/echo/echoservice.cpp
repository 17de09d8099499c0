#include "echo/echoservice.h"

#include "echo/chunkedbodyreader.h"
#include "echo/echorequest.h"
#include "echo/echoroutes.h"
#include "text/failure.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::time_point NoDeadline = Clock::time_point::max();

// How many ports after the preferred one Start tries before it gives up.
constexpr int PortsToTry = 100;
// What is read and thrown away after the last answer on a connection, so that unread request
// bytes do not make the system reset it before the client has read the answer.
constexpr std::size_t MaxDrainBytes = std::size_t{16} << 20;

constexpr std::string_view ContinueLine = "HTTP/1.1 100 Continue\r\n\r\n";

// How long the acceptor rests when the process has no descriptor left for a new connection.
constexpr int OutOfDescriptorsPauseMs = 100;

enum class Wait { Ready, Idle, Stopped };

// What reading from a client came to: more bytes, a silence past a limit, or the end of the
// connection (closed, failed or the service stopping).
enum class Arrival { Bytes, TimedOut, Gone };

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

// Empty lines before a request line are skipped: some clients end a body with an extra CR LF.
void DropEmptyLines(std::string& received) {
    std::size_t at = 0;
    while (true) {
        const std::string_view rest = std::string_view(received).substr(at);
        if (rest.starts_with("\r\n")) {
            at += 2;
        } else if (rest.starts_with('\n')) {
            at += 1;
        } else {
            break;
        }
    }
    received.erase(0, at);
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
        const std::string bytes = ResponseHead(response, true, true) + BodyBytes(response);
        [[maybe_unused]] const ssize_t sent =
            send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(socket);
    }

    Clock::time_point HeadDeadline() const {
        return Clock::now() + std::chrono::milliseconds(Limits.HeadMilliseconds);
    }

    // Reads more bytes into `received`. TimedOut when the client stays silent for the idle
    // time, or until `deadline` when that comes first.
    Arrival Receive(int socket, std::string& received, Clock::time_point deadline = NoDeadline) {
        char block[16 * 1024];
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const auto wait = std::clamp<std::int64_t>(left.count(), 0, Limits.IdleMilliseconds);
            const Wait ready = WaitFor(socket, POLLIN, StopFd, static_cast<int>(wait));
            if (ready != Wait::Ready) {
                return ready == Wait::Idle ? Arrival::TimedOut : Arrival::Gone;
            }
            const ssize_t got = recv(socket, block, sizeof block, 0);
            if (got > 0) {
                received.append(block, static_cast<std::size_t>(got));
                return Arrival::Bytes;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                return Arrival::Gone;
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

    // Sends the answer; true when the connection stays open for the next request. One that
    // closes reads what the client still sends until it closes too.
    bool Answer(int socket, const EchoResponse& response, std::string_view method, bool keepOpen) {
        const bool withBody = SendsBody(method, response.Status);
        std::string bytes = ResponseHead(response, withBody, !keepOpen);
        if (withBody) {
            bytes.append(BodyBytes(response));
        }
        if (!SendAll(socket, bytes)) {
            return false;
        }
        if (keepOpen) {
            return true;
        }
        shutdown(socket, SHUT_WR);
        std::string ignored;
        std::size_t drained = 0;
        while (drained < MaxDrainBytes && Receive(socket, ignored) == Arrival::Bytes) {
            drained += ignored.size();
            ignored.clear();
        }
        return false;
    }

    // Answers with an error and closes; false, for the connection ends.
    bool AnswerAndClose(int socket, int status, std::string_view problem) {
        return Answer(socket, ErrorResponse(status, problem), "", false);
    }

    // Reads until `received` starts with a whole request head and returns where the head
    // ends; npos when the connection ends, answered when the client is owed an answer.
    // `deadline` is NoDeadline while no byte of a later request has come.
    std::size_t ReceiveHead(int socket, std::string& received, Clock::time_point deadline) {
        while (true) {
            if (deadline == NoDeadline && !received.empty()) {
                deadline = HeadDeadline();
            }
            DropEmptyLines(received);
            const std::size_t headEnd = FindHeadEnd(received);
            if ((headEnd == std::string::npos ? received.size() : headEnd) > Limits.MaxHeadBytes) {
                AnswerAndClose(socket, 413, "The request head is too large.");
                return std::string::npos;
            }
            if (headEnd != std::string::npos) {
                return headEnd;
            }
            const Arrival arrival = Receive(socket, received, deadline);
            if (arrival == Arrival::TimedOut && deadline != NoDeadline) {
                AnswerAndClose(socket, 408, "The request did not arrive in time.");
            }
            if (arrival != Arrival::Bytes) {
                return std::string::npos;
            }
        }
    }

    // Reads more of a body; false when the connection ends, answered when it timed out.
    bool ReceiveBodyBytes(int socket, std::string& received) {
        const Arrival arrival = Receive(socket, received);
        if (arrival == Arrival::TimedOut) {
            AnswerAndClose(socket, 408, "The body did not arrive in time.");
        }
        return arrival == Arrival::Bytes;
    }

    // Moves the body of Content-Length bytes from the front of `received` to `body`.
    bool ReceiveBody(int socket, std::string& received, const EchoHead& head, std::string& body) {
        if (head.ExpectsContinue && received.size() < head.BodyLength &&
            !SendAll(socket, ContinueLine)) {
            return false;
        }
        while (received.size() < head.BodyLength) {
            if (!ReceiveBodyBytes(socket, received)) {
                return false;
            }
        }
        body = received.substr(0, head.BodyLength);
        received.erase(0, head.BodyLength);
        return true;
    }

    // Takes a chunked body from the front of `received`, its data decoded into `body`.
    bool ReceiveChunkedBody(int socket, std::string& received, const EchoHead& head,
                            std::string& body) {
        ChunkedBodyReader reader(Limits.MaxBodyBytes, Limits.MaxHeadBytes);
        bool continueOwed = head.ExpectsContinue;
        while (true) {
            received.erase(0, reader.Read(received));
            if (reader.ErrorStatus() != 0) {
                return AnswerAndClose(socket, reader.ErrorStatus(), reader.Problem());
            }
            if (reader.Complete()) {
                body = std::move(reader.Body());
                return true;
            }
            if (continueOwed && !SendAll(socket, ContinueLine)) {
                return false;
            }
            continueOwed = false;
            if (!ReceiveBodyBytes(socket, received)) {
                return false;
            }
        }
    }

    // Reads one request from the front of `received` and answers it; true when the connection
    // stays open for the next one, whose bytes may have come with this one.
    bool ServeRequest(int socket, std::string& received, Clock::time_point headDeadline) {
        const std::size_t headEnd = ReceiveHead(socket, received, headDeadline);
        if (headEnd == std::string::npos) {
            return false;
        }
        EchoRequest request;
        const EchoHead head = ParseRequestHead(std::string_view(received).substr(0, headEnd),
                                               Limits.MaxBodyBytes, request);
        if (head.ErrorStatus != 0) {
            return AnswerAndClose(socket, head.ErrorStatus, head.Problem);
        }
        received.erase(0, headEnd);
        const bool bodyRead = head.Chunked
                                  ? ReceiveChunkedBody(socket, received, head, request.Body)
                                  : ReceiveBody(socket, received, head, request.Body);
        if (!bodyRead) {
            return false;
        }
        const EchoResponse response = AnswerRequest(request);
        if (response.DelaySeconds > 0 &&
            WaitFor(StopFd, POLLIN, StopFd, response.DelaySeconds * 1000) != Wait::Idle) {
            return false;
        }
        return Answer(socket, response, request.Method, head.KeepAlive);
    }

    void Serve(int socket) {
        const int yes = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::string received;
        // The first request's head is timed from the connection's opening, later ones' from
        // their first byte.
        Clock::time_point headDeadline = HeadDeadline();
        while (ServeRequest(socket, received, headDeadline)) {
            headDeadline = NoDeadline;
        }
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
