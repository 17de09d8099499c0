#include "oauth/redirectlistener.h"

#include "request/cancelsignal.h"
#include "request/readywait.h"
#include "request/systemerror.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A request head larger than this is no browser coming back.
constexpr std::size_t MaxHeadSize = 16 * 1024;

// Connections accepted whose request has not come in whole yet; closed with it.
struct Visits {
    struct Visit {
        int Socket = -1;
        std::string Bytes;
    };
    std::vector<Visit> Open;

    Visits() = default;
    Visits(const Visits&) = delete;
    Visits& operator=(const Visits&) = delete;
    ~Visits() {
        for (const Visit& visit : Open) {
            close(visit.Socket);
        }
    }
};

void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN && WaitUntilReady(socket, POLLOUT, nullptr, 1000)) {
            continue;
        } else {
            return;
        }
    }
}

std::string PlainAnswer(std::string_view status, std::string_view text) {
    return std::string("HTTP/1.1 ")
        .append(status)
        .append("\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: ")
        .append(std::to_string(text.size()))
        .append("\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n")
        .append(text);
}

// The target of a request line "GET /path?query HTTP/1.1"; empty when it is none.
std::string_view RequestTarget(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return {};
    }
    return line.substr(first + 1, second - first - 1);
}

} // namespace

RedirectListener::RedirectListener(std::uint16_t port, std::string path) : Path(std::move(path)) {
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Listener < 0) {
        throw SystemError("Cannot listen for the redirect");
    }
    const int reuse = 1;
    setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(Listener, 8) != 0 ||
        getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const Failure failure = SystemError(std::string("Cannot listen on 127.0.0.1:")
                                                .append(std::to_string(port))
                                                .append(" for the redirect"));
        close(Listener);
        throw failure;
    }
    BoundPort = ntohs(address.sin_port);
}

RedirectListener::~RedirectListener() {
    if (Visitor >= 0) {
        close(Visitor);
    }
    close(Listener);
}

std::optional<FormFields>
RedirectListener::WaitForRedirect(const CancelSignal* cancel,
                                  std::chrono::steady_clock::time_point deadline) {
    Visits visits;
    for (;;) {
        std::vector<pollfd> waits{{Listener, POLLIN, 0},
                                  {cancel == nullptr ? -1 : cancel->Descriptor(), POLLIN, 0}};
        for (const Visits::Visit& visit : visits.Open) {
            waits.push_back({visit.Socket, POLLIN, 0});
        }
        const int ready = poll(waits.data(), waits.size(), MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            throw SystemError("Cannot wait for the redirect");
        }
        if (waits[1].revents != 0) {
            throw Failure(cancel->Message());
        }
        if (ready == 0) {
            return std::nullopt;
        }
        // The visits read first, so that the indexes of waits still match them.
        for (std::size_t i = visits.Open.size(); i-- > 0;) {
            if (waits[i + 2].revents == 0) {
                continue;
            }
            Visits::Visit& visit = visits.Open[i];
            char buffer[4096];
            const ssize_t received = recv(visit.Socket, buffer, sizeof buffer, 0);
            if (received < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (received > 0) {
                visit.Bytes.append(buffer, static_cast<std::size_t>(received));
            }
            const bool whole = visit.Bytes.find("\r\n\r\n") != std::string::npos;
            if (!whole && received > 0 && visit.Bytes.size() <= MaxHeadSize) {
                continue;
            }
            const std::string_view target = whole ? RequestTarget(visit.Bytes) : "";
            const std::size_t question = target.find('?');
            if (whole && target.substr(0, question) == Path) {
                Visitor = visit.Socket;
                const std::string query(question == std::string_view::npos
                                            ? std::string_view()
                                            : target.substr(question + 1));
                visits.Open.erase(visits.Open.begin() + static_cast<std::ptrdiff_t>(i));
                return ReadFormText(query);
            }
            if (whole) {
                SendAll(visit.Socket, PlainAnswer("404 Not Found", "Not found"));
            }
            close(visit.Socket);
            visits.Open.erase(visits.Open.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (waits[0].revents != 0) {
            const int accepted = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted >= 0) {
                visits.Open.push_back({accepted, {}});
            }
        }
    }
}

void RedirectListener::Reply(std::string_view text) {
    if (Visitor < 0) {
        return;
    }
    SendAll(Visitor, PlainAnswer("200 OK", text));
    shutdown(Visitor, SHUT_WR);
    close(Visitor);
    Visitor = -1;
}
