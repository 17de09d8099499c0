/*
 * Implements the forward proxy. The constructor binds a listening socket on a free loopback port,
 * creates an eventfd as a stop signal and starts one thread running Serve. Serve accepts clients
 * one at a time; ServeConnection reads the head through ReadHead, which stores it in Heads and
 * wakes ReceivedHead. It then writes the scripted answer, tunnels a CONNECT, or rewrites a plain
 * request with ForOrigin and relays it. Every blocking poll also watches StopSignal, so the
 * destructor's eventfd write ends whatever the thread is doing.
 */
#include "support/forwardproxy.h"

#include "support/loopbacksocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a failed setup step into a std::runtime_error naming that step.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("forward proxy: ") + what + " failed");
    }
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A connected socket to 127.0.0.1 at the port of "host:port"; -1 when that fails.
int ConnectTo(std::string_view hostAndPort) {
    const std::size_t colon = hostAndPort.rfind(':');
    std::uint16_t port = 0;
    if (colon == std::string_view::npos ||
        std::from_chars(hostAndPort.data() + colon + 1, hostAndPort.data() + hostAndPort.size(),
                        port)
                .ec != std::errc()) {
        return -1;
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Gives up silently on the first send error; MSG_NOSIGNAL makes a closed peer produce an error
// instead of SIGPIPE.
void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// The head without its Proxy-Authorization line, the request line in origin form.
std::string ForOrigin(const std::string& head, std::string& target) {
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    const std::string url = line.substr(first + 1, last - first - 1);
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t pathStart = url.find('/', hostStart);
    target = url.substr(hostStart, pathStart - hostStart);
    std::string forwarded = line.substr(0, first + 1) + url.substr(pathStart) + line.substr(last);
    // `at` always points at the CRLF that starts a header. Each header is copied with its leading
    // CRLF, and the last pass copies the CRLF that ends the final header. The closing append then
    // supplies the blank line.
    std::size_t at = lineEnd;
    while (at + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string_view header(head.data() + at, end - at);
        if (!header.starts_with("\r\nProxy-Authorization:")) {
            forwarded.append(header);
        }
        at = end;
    }
    return forwarded.append("\r\n");
}

} // namespace

ForwardProxy::ForwardProxy(Behaviour behaviour, std::string answer)
    : Todo(behaviour), Answer(std::move(answer)) {
    // Port 0 lets the kernel choose a free port, which PortOf reads back.
    Listener = BoundLoopbackSocket(0);
    Check(listen(Listener, 16) == 0, "listen");
    Port = PortOf(Listener);
    StopSignal = eventfd(0, EFD_CLOEXEC);
    Check(StopSignal >= 0, "eventfd");
    // The thread starts last, once every field it reads has been set.
    Worker = std::thread([this] { Serve(); });
}

ForwardProxy::~ForwardProxy() {
    const std::uint64_t one = 1;
    // If the stop signal cannot be written, the thread is never woken, so it is detached because a
    // join could wait indefinitely.
    if (write(StopSignal, &one, sizeof one) == sizeof one) {
        Worker.join();
    } else {
        Worker.detach();
    }
    close(StopSignal);
    close(Listener);
}

std::string ForwardProxy::Url(const std::string& credentials) const {
    return "http://" + credentials + (credentials.empty() ? "" : "@") +
           "127.0.0.1:" + std::to_string(Port);
}

std::string ForwardProxy::ReceivedHead(std::size_t connection) {
    std::unique_lock<std::mutex> guard(Lock);
    // Heads holds one entry per connection whose head was fully read, in arrival order. There is
    // no timeout: this waits until that head arrives.
    Changed.wait(guard, [&] { return Heads.size() > connection; });
    return Heads[connection];
}

void ForwardProxy::Serve() {
    pollfd waits[2] = {{Listener, POLLIN, 0}, {StopSignal, POLLIN, 0}};
    // Interrupted polls go round again; any other poll error ends the thread.
    while (poll(waits, 2, -1) >= 0 || errno == EINTR) {
        // A stop is checked before the listener, so it wins even when a client is waiting.
        if (waits[1].revents != 0) {
            return;
        }
        if ((waits[0].revents & POLLIN) == 0) {
            continue;
        }
        const int client = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        if (Todo != Behaviour::CloseAtOnce) {
            ServeConnection(client);
        }
        // The client socket is closed here on every path; further clients wait in the listen
        // backlog of 16 meanwhile.
        close(client);
    }
}

std::optional<std::string> ForwardProxy::ReadHead(int client) {
    std::string head;
    char byte = 0;
    // Reads one byte at a time so that nothing past the blank line is consumed; a request body
    // stays in the socket for Relay to pass on.
    while (!head.ends_with("\r\n\r\n")) {
        pollfd waits[2] = {{client, POLLIN, 0}, {StopSignal, POLLIN, 0}};
        // Every byte also waits on the stop signal, so a client that stalls mid-head cannot hold
        // up the destructor.
        if (poll(waits, 2, -1) < 0 || waits[1].revents != 0 || recv(client, &byte, 1, 0) != 1) {
            return std::nullopt;
        }
        head.push_back(byte);
    }
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Heads.push_back(head);
    }
    // Waiters are woken after the lock is released.
    Changed.notify_all();
    return head;
}

void ForwardProxy::ServeConnection(int client) {
    const std::optional<std::string> head = ReadHead(client);
    if (!head) {
        return;
    }
    // In Answer mode the request's content is ignored; only its head is recorded.
    if (Todo == Behaviour::Answer) {
        SendAll(client, Answer);
        return;
    }
    if (head->starts_with("CONNECT ")) {
        std::string target = head->substr(8, head->find(' ', 8) - 8);
        if (target.starts_with("localhost:")) {
            target.replace(0, 9, "127.0.0.1");
        }
        const int server = ConnectTo(target);
        if (server < 0) {
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // After the 200, bytes flow untouched in both directions, with nothing sent ahead.
        SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
        Relay(client, server, {});
        return;
    }
    std::string target;
    const std::string forwarded = ForOrigin(*head, target);
    const int server = ConnectTo(target);
    if (server < 0) {
        SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // The rewritten head reaches the server first; any body bytes follow through the relay.
    Relay(client, server, forwarded);
}

// Passes bytes both ways until both sides have ended; each end is passed on as a half close.
void ForwardProxy::Relay(int client, int server, const std::string& toServer) {
    // Sends the rewritten head before any client bytes, keeping the request in order.
    SendAll(server, toServer);
    bool clientOpen = true;
    bool serverOpen = true;
    char buffer[16 * 1024];
    while (clientOpen || serverOpen) {
        // A negative descriptor makes poll skip that entry, so a side that has already ended, and
        // would stay readable at EOF, is not polled again.
        pollfd waits[3] = {{clientOpen ? client : -1, POLLIN, 0},
                           {serverOpen ? server : -1, POLLIN, 0},
                           {StopSignal, POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (waits[2].revents != 0) {
            break;
        }
        for (int side = 0; side < 2; ++side) {
            if (waits[side].revents == 0) {
                continue;
            }
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            // A result of 0 or an error ends that direction. The other socket's write half is shut
            // down so its peer sees the end, while the opposite direction keeps flowing.
            const ssize_t received = recv(from, buffer, sizeof buffer, 0);
            if (received > 0) {
                SendAll(to, std::string_view(buffer, static_cast<std::size_t>(received)));
            } else {
                shutdown(to, SHUT_WR);
                (side == 0 ? clientOpen : serverOpen) = false;
            }
        }
    }
    // Only the server socket is closed here; Serve closes the client.
    close(server);
}
