/*
 * Serves HTTP/1.1 request after request on loopback connections with scripted bytes, each
 * connection on a thread of its own. Serve accepts on the listener and starts ServeConnection for
 * each socket. ServeConnection runs the optional TLS handshake through Stream, cuts whole requests
 * out of the bytes read with RequestLength, and asks Answer for the reply. Lock guards Open,
 * Resumed, Served, Threads and Stopping. The destructor sets Stopping and shuts the sockets down
 * so that every thread returns before it is joined.
 */
#include "support/keepaliveserver.h"

#include "support/loopbacksocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <csignal>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a failed setup step into an exception that names the step.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("keep-alive server: ") + what + " failed");
    }
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes go through unsigned char, as std::tolower needs for values above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// The length of the request at the start of `bytes`, head and Content-Length body; none while
// it is incomplete.
std::optional<std::size_t> RequestLength(std::string_view bytes) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return std::nullopt;
    }
    // The head keeps the CRLF that ends its last line. Searching for a CRLF before the name keeps
    // a match inside the request line out, and lowering makes any case of the name count.
    const std::string head = Lowered(bytes.substr(0, headEnd + 2));
    std::size_t bodyLength = 0;
    if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
        // 17 is the length of "\r\ncontent-length:", and the spaces after it are skipped.
        // from_chars stops at the CR after the digits and leaves 0 when there are none;
        // "Content-Length: 5" makes the request headEnd + 4 + 5 bytes long.
        std::size_t digits = head.find_first_not_of(' ', at + 17);
        std::from_chars(head.data() + digits, head.data() + head.size(), bodyLength);
    }
    const std::size_t length = headEnd + 4 + bodyLength;
    // Bytes beyond this length belong to the next request and wait for the next call.
    return bytes.size() >= length ? std::optional(length) : std::nullopt;
}

// One accepted connection, plain or TLS, on a blocking socket.
class Stream {
public:
    // A null context means plain TCP; otherwise an SSL object is tied to the socket, which the
    // caller still closes.
    Stream(int socket, SSL_CTX* context) : Socket(socket) {
        if (context != nullptr) {
            Tls = SSL_new(context);
            SSL_set_fd(Tls, socket);
        }
    }
    // SSL_free accepts null, so a plain stream frees nothing.
    ~Stream() { SSL_free(Tls); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // A plain connection has no handshake; SSL_accept blocks on the blocking socket until the
    // handshake ends.
    bool Handshake() { return Tls == nullptr || SSL_accept(Tls) == 1; }
    bool Resumed() const { return Tls != nullptr && SSL_session_reused(Tls) == 1; }

    // 0 when the connection has ended.
    std::size_t Read(char* buffer, std::size_t size) {
        if (Tls == nullptr) {
            const ssize_t received = recv(Socket, buffer, size, 0);
            // An orderly close and an error both come back as 0, which ends the caller's read
            // loop.
            return received > 0 ? static_cast<std::size_t>(received) : 0;
        }
        std::size_t received = 0;
        return SSL_read_ex(Tls, buffer, size, &received) == 1 ? received : 0;
    }

    void Write(std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        if (Tls == nullptr) {
            // MSG_NOSIGNAL keeps a send to a peer that has gone from raising SIGPIPE.
            send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            return;
        }
        std::size_t sent = 0;
        SSL_write_ex(Tls, bytes.data(), bytes.size(), &sent);
    }

private:
    int Socket;
    SSL* Tls = nullptr;
};

} // namespace

KeepAliveAnswer KeepAliveAnswer::ThenClose(std::string bytes) {
    KeepAliveAnswer answer(std::move(bytes));
    answer.Close = true;
    return answer;
}

KeepAliveServer::KeepAliveServer(std::vector<KeepAliveAnswer> answers)
    : KeepAliveServer(std::move(answers), nullptr) {}

KeepAliveServer::KeepAliveServer(std::vector<KeepAliveAnswer> answers,
                                 const ServerIdentity& identity)
    : KeepAliveServer(std::move(answers), &identity) {}

KeepAliveServer::KeepAliveServer(std::vector<KeepAliveAnswer> answers,
                                 const ServerIdentity* identity)
    : Answers(std::move(answers)) {
    // Answer indexes Answers.size() - 1, so at least one answer is needed.
    Check(!Answers.empty(), "an answer");
    if (identity != nullptr) {
        TlsContext = ServerTlsContext(*identity);
    }
    Listener = BoundLoopbackSocket(0);
    Check(listen(Listener, 64) == 0, "listen");
    Port = PortOf(Listener);
    // The thread starts last, once the listener and Port are set, since Serve and the getters read
    // them.
    Acceptor = std::thread([this] { Serve(); });
}

KeepAliveServer::~KeepAliveServer() {
    {
        // Setting Stopping under Lock means that Serve either sees it after its accept returns or
        // has already put its socket in Open for the shutdown below.
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
        // Wakes the blocked accept() and every blocked read.
        shutdown(Listener, SHUT_RDWR);
        for (const int socket : Open) {
            shutdown(socket, SHUT_RDWR);
        }
    }
    // The acceptor is joined first: once it has returned, Threads no longer grows and can be
    // walked without the lock.
    Acceptor.join();
    for (std::thread& thread : Threads) {
        thread.join();
    }
    close(Listener);
}

std::string KeepAliveServer::Url(std::string_view path) const {
    std::string url = TlsContext != nullptr ? "https://" : "http://";
    url.append("127.0.0.1:").append(std::to_string(Port)).append(path);
    return url;
}

std::size_t KeepAliveServer::Connections() {
    const std::lock_guard<std::mutex> guard(Lock);
    // Resumed gets one entry for each accepted connection before any of that connection's bytes
    // are read, so its size is the connection count.
    return Resumed.size();
}

std::vector<ServedRequest> KeepAliveServer::Requests() {
    const std::lock_guard<std::mutex> guard(Lock);
    return Served;
}

bool KeepAliveServer::SessionResumed(std::size_t connection) {
    const std::lock_guard<std::mutex> guard(Lock);
    // at() throws std::out_of_range for a connection not yet accepted.
    return Resumed.at(connection);
}

void KeepAliveServer::Serve() {
    while (true) {
        // Waits without the lock, so the destructor can take it and shut the listener down. A
        // failed accept, such as the one after that shutdown, ends the loop.
        const int socket = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        const std::lock_guard<std::mutex> guard(Lock);
        if (socket < 0 || Stopping) {
            if (socket >= 0) {
                close(socket);
            }
            return;
        }
        Open.push_back(socket);
        // The index is taken and Resumed is grown under the same lock before the thread starts, so
        // Resumed[index] exists when the thread writes it.
        const std::size_t index = Threads.size();
        Resumed.push_back(false);
        Threads.emplace_back([this, socket, index] { ServeConnection(socket, index); });
    }
}

void KeepAliveServer::ServeConnection(int socket, std::size_t index) {
    // OpenSSL writes with write(): a client gone away must not raise SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Stream stream(socket, TlsContext.get());
    if (stream.Handshake()) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            // The handshake runs without the lock; only its result is stored under it.
            Resumed[index] = stream.Resumed();
        }
        std::string received;
        char buffer[16 * 1024];
        // A read of 0 means the client closed, the connection failed, or the destructor shut the
        // socket down.
        while (const std::size_t count = stream.Read(buffer, sizeof buffer)) {
            received.append(buffer, count);
            const std::optional<std::size_t> length = RequestLength(received);
            if (!length) {
                continue;
            }
            // Answer records the request before the answer is written, so a client that has its
            // answer finds the request in Requests().
            const KeepAliveAnswer answer = Answer(received.substr(0, *length), index);
            received.erase(0, *length);
            stream.Write(answer.Bytes);
            if (answer.Close) {
                break;
            }
        }
    }
    const std::lock_guard<std::mutex> guard(Lock);
    // Leaving Open and closing under the lock keeps the destructor from shutting down a descriptor
    // number that was already closed and reused.
    std::erase(Open, socket);
    close(socket);
}

KeepAliveAnswer KeepAliveServer::Answer(std::string request, std::size_t connection) {
    const std::lock_guard<std::mutex> guard(Lock);
    // Served.size() numbers the requests over all connections. With two answers, requests 0 and 1
    // get answers 0 and 1, and every later request gets answer 1.
    const KeepAliveAnswer answer = Answers[std::min(Served.size(), Answers.size() - 1)];
    Served.push_back({std::move(request), connection});
    return answer;
}
