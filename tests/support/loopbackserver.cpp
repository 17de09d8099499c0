/*
 * Runs one server thread that accepts loopback connections one at a time, plays each its scripted
 * answer and records the bytes it receives. Serve polls the nonblocking listener together with an
 * eventfd stop signal, adds a Record for each connection and hands the socket to ServeConnection,
 * which talks through Channel. Every wait in Channel also watches the stop signal, so Stop only
 * has to write to the eventfd and join. Records are shared with the test thread under Lock.
 * Changed is notified whenever bytes are kept or a connection ends, and Request, ServerName and
 * WaitForRequestStart wait on it.
 */
#include "support/loopbackserver.h"

#include "support/loopbacksocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a failed setup step into an exception that names the step.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("loopback server: ") + what + " failed");
    }
}

// Compares header names without regard to case; bytes go through unsigned char, as std::tolower
// needs.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Whether `bytes` hold a whole request: the head and as many body bytes as it announces.
bool IsWholeRequest(std::string_view bytes) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return false;
    }
    std::size_t bodyLength = 0;
    // The head keeps the CRLF of its last line, so every line, the request line included, ends in
    // one and the find in the loop always succeeds.
    std::string_view head = bytes.substr(0, headEnd + 2);
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        // A line without a colon, or with another name, is passed over; only the first
        // Content-Length counts.
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualsIgnoringCase(line.substr(0, colon), "Content-Length")) {
            std::string_view value = line.substr(colon + 1);
            // The min keeps a value made only of spaces from removing npos characters. from_chars
            // reads the leading digits and leaves 0 when there are none; "Content-Length: 12"
            // gives 12.
            value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
            std::from_chars(value.data(), value.data() + value.size(), bodyLength);
            break;
        }
    }
    // For example, a head whose blank line starts at offset 40, with a length of 12, needs 40 + 4
    // + 12 = 56 bytes.
    return bytes.size() >= headEnd + 4 + bodyLength;
}

} // namespace

// One accepted connection, plain or TLS, whose every wait also watches the stop signal.
class LoopbackServer::Channel {
public:
    // The socket comes from accept4 with SOCK_NONBLOCK, so every operation below loops on poll.
    // Serve still owns the socket and closes it.
    Channel(int socket, SSL_CTX* context, int stopSignal) : Socket(socket), StopSignal(stopSignal) {
        if (context != nullptr) {
            Tls = SSL_new(context);
            SSL_set_fd(Tls, socket);
        }
    }
    ~Channel() { SSL_free(Tls); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool Handshake() {
        if (Tls == nullptr) {
            return true;
        }
        int result = 0;
        // SSL_get_error reads this thread's error queue, so the queue is cleared before each call
        // whose result it judges.
        ERR_clear_error();
        // SSL_accept is repeated, with a poll in between, for as long as it asks to read or write;
        // any other error fails the handshake.
        while ((result = SSL_accept(Tls)) != 1) {
            if (!WaitAsAsked(result)) {
                return false;
            }
        }
        return true;
    }

    // 0 when the client has closed, the connection failed or the server is stopping.
    std::size_t Read(char* buffer, std::size_t size) {
        while (true) {
            if (Tls == nullptr) {
                const ssize_t received = recv(Socket, buffer, size, 0);
                // A result of 0 here is the client's orderly close and is passed on as the end.
                if (received >= 0) {
                    return static_cast<std::size_t>(received);
                }
                // Only EAGAIN is waited out; any other error, or a stop during the wait, ends the
                // read.
                if (errno != EAGAIN || !WaitFor(POLLIN)) {
                    return 0;
                }
                continue;
            }
            std::size_t received = 0;
            ERR_clear_error();
            const int result = SSL_read_ex(Tls, buffer, size, &received);
            if (result == 1) {
                return received;
            }
            // A clean TLS close, like any result other than a want, ends the read with 0.
            if (!WaitAsAsked(result)) {
                return 0;
            }
        }
    }

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            std::size_t sent = 0;
            if (Tls == nullptr) {
                const ssize_t result = send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (result < 0 && (errno != EAGAIN || !WaitFor(POLLOUT))) {
                    return;
                }
                // After a wait nothing has gone out, so the loop offers the same bytes again.
                sent = result < 0 ? 0 : static_cast<std::size_t>(result);
            } else {
                ERR_clear_error();
                const int result = SSL_write_ex(Tls, bytes.data(), bytes.size(), &sent);
                // On a want, sent stays 0 and the same write is repeated after the wait, as
                // OpenSSL requires of a retried write.
                if (result != 1 && !WaitAsAsked(result)) {
                    return;
                }
            }
            bytes.remove_prefix(sent);
        }
    }

    std::string ServerName() const {
        // A plain connection, or a client that sent no host name, gives an empty string.
        const char* name =
            Tls != nullptr ? SSL_get_servername(Tls, TLSEXT_NAMETYPE_host_name) : nullptr;
        return name != nullptr ? name : "";
    }

    // Whether bytes have arrived, not taking them; false when the server is stopping.
    bool WaitForBytes() { return WaitFor(POLLIN); }

    // The client reads ECONNRESET instead of an end.
    void Reset() {
        // Turning linger on with a timeout of 0 makes the close in Serve send RST and drop unsent
        // data.
        const linger abort{1, 0};
        setsockopt(Socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }

    // The client sees the end of the answer; what it still sends is read on.
    void CloseSending(bool closeNotify) {
        // SSL_shutdown sends close_notify. Otherwise only a TCP FIN goes out, so a TLS client sees
        // the end without close_notify.
        if (Tls != nullptr && closeNotify) {
            SSL_shutdown(Tls);
        } else {
            shutdown(Socket, SHUT_WR);
        }
    }

private:
    bool WaitAsAsked(int result) {
        // WANT_READ and WANT_WRITE are waited out on the socket; any other outcome gives false.
        switch (SSL_get_error(Tls, result)) {
        case SSL_ERROR_WANT_READ:
            return WaitFor(POLLIN);
        case SSL_ERROR_WANT_WRITE:
            return WaitFor(POLLOUT);
        default:
            return false;
        }
    }

    bool WaitFor(short events) {
        // There is no timeout: only the socket becoming ready or the stop signal ends the wait.
        pollfd waits[2] = {{Socket, events, 0}, {StopSignal, POLLIN, 0}};
        while (poll(waits, 2, -1) < 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        // The eventfd is never read, so once Stop has written to it, every later wait returns
        // false, even when the socket is ready too.
        return waits[1].revents == 0;
    }

    int Socket;
    int StopSignal;
    SSL* Tls = nullptr;
};

ScriptedAnswer ScriptedAnswer::ResetAfter(std::string bytes) {
    ScriptedAnswer answer(std::move(bytes));
    answer.Reset = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::AnswerBeforeReading(std::string bytes) {
    ScriptedAnswer answer(std::move(bytes));
    answer.AnswerEarly = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::EndWithoutCloseNotify(std::string bytes) {
    ScriptedAnswer answer(std::move(bytes));
    answer.SkipCloseNotify = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::ResetWhileReceiving() {
    // Nothing is written: ServeConnection resets as soon as bytes arrive, before any handshake or
    // read.
    ScriptedAnswer answer("");
    answer.ReadWholeRequest = false;
    answer.Reset = true;
    return answer;
}

LoopbackServer::LoopbackServer(std::vector<ScriptedAnswer> answers)
    : LoopbackServer(std::move(answers), nullptr, false) {}

LoopbackServer::LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity& identity)
    : LoopbackServer(std::move(answers), &identity, false) {}

LoopbackServer::LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity& identity,
                               const TestCertificateAuthority& clientAuthority)
    : LoopbackServer(std::move(answers), &identity, false, &clientAuthority) {}

// With neverAnswer set, an empty answer list passes the check, and ServeConnection gets a null
// answer.
std::unique_ptr<LoopbackServer> LoopbackServer::Silent() {
    return std::unique_ptr<LoopbackServer>(new LoopbackServer({}, nullptr, true));
}

std::unique_ptr<LoopbackServer>
LoopbackServer::OnIpv6Loopback(std::vector<ScriptedAnswer> answers) {
    return std::unique_ptr<LoopbackServer>(
        new LoopbackServer(std::move(answers), nullptr, false, nullptr, true));
}

LoopbackServer::LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity* identity,
                               bool neverAnswer, const TestCertificateAuthority* clientAuthority,
                               bool onIpv6)
    : Answers(std::move(answers)), NeverAnswer(neverAnswer), OnIpv6(onIpv6) {
    // ServeConnection clamps the index to Answers.size() - 1, so an answering server needs at
    // least one answer.
    Check(NeverAnswer || !Answers.empty(), "an answer for each connection");
    if (identity != nullptr) {
        TlsContext = ServerTlsContext(*identity);
        if (clientAuthority != nullptr) {
            // The authority joins the context's trust store. FAIL_IF_NO_PEER_CERT makes the
            // handshake fail for a client that presents no certificate, as well as for one whose
            // certificate the store does not verify.
            Check(X509_STORE_add_cert(SSL_CTX_get_cert_store(TlsContext.get()),
                                      clientAuthority->Certificate()) == 1,
                  "X509_STORE_add_cert");
            SSL_CTX_set_verify(TlsContext.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                               nullptr);
        }
    }
    // SOCK_NONBLOCK on the listener lets accept4 fail at once on an empty queue, which
    // StopAndCountConnections relies on to stop draining.
    Listener = BoundLoopbackSocket(SOCK_NONBLOCK, OnIpv6);
    Check(listen(Listener, 64) == 0, "listen");
    Port = PortOf(Listener);
    // The counter starts at 0; Stop's write makes it readable for every poll that watches it.
    StopSignal = eventfd(0, EFD_CLOEXEC);
    Check(StopSignal >= 0, "eventfd");
    Worker = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // The thread is joined before the descriptors it polls are closed.
    Stop();
    close(StopSignal);
    close(Listener);
}

std::string LoopbackServer::Url(std::string_view path) const {
    std::string url = TlsContext != nullptr ? "https://" : "http://";
    url.append(OnIpv6 ? "[::1]:" : "127.0.0.1:").append(std::to_string(Port)).append(path);
    return url;
}

const LoopbackServer::Record& LoopbackServer::EndedRecord(std::unique_lock<std::mutex>& guard,
                                                          std::size_t connection) {
    // The returned reference is good only while `guard` is held, since Records may grow once the
    // lock is released; callers copy out of it first.
    Changed.wait(guard, [&] { return Records.size() > connection && Records[connection].Ended; });
    return Records[connection];
}

std::string LoopbackServer::Request(std::size_t connection) {
    std::unique_lock<std::mutex> guard(Lock);
    return EndedRecord(guard, connection).Bytes;
}

std::string LoopbackServer::ServerName(std::size_t connection) {
    std::unique_lock<std::mutex> guard(Lock);
    return EndedRecord(guard, connection).ServerName;
}

void LoopbackServer::WaitForRequestStart(std::size_t connection) {
    std::unique_lock<std::mutex> guard(Lock);
    // Only the reading loop records bytes. For a connection that fails its handshake, or whose
    // answer resets while receiving or answers before reading, this wait never returns.
    Changed.wait(guard,
                 [&] { return Records.size() > connection && !Records[connection].Bytes.empty(); });
}

std::size_t LoopbackServer::StopAndCountConnections() {
    // After Stop the thread accepts nothing more, and the connections still in the listener's
    // queue are taken and closed here. For example, two served and one queued give 3.
    Stop();
    std::size_t waiting = 0;
    for (int socket; (socket = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        close(socket);
        ++waiting;
    }
    const std::lock_guard<std::mutex> guard(Lock);
    return Records.size() + waiting;
}

void LoopbackServer::Stop() {
    // Checking joinable makes a second Stop do nothing, such as the destructor's after
    // StopAndCountConnections.
    if (Worker.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd takes only 8-byte writes.
        Check(write(StopSignal, &one, sizeof one) == sizeof one, "stop signal");
        Worker.join();
    }
}

void LoopbackServer::Serve() {
    // OpenSSL writes to a socket the client has closed with write(), which raises SIGPIPE; on
    // this thread it stays blocked and the write fails with EPIPE instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd waits[2] = {{Listener, POLLIN, 0}, {StopSignal, POLLIN, 0}};
    while (true) {
        // An EINTR goes round again; any other poll failure ends serving.
        if (poll(waits, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // The stop signal wins over a pending connection, which then stays queued for
        // StopAndCountConnections.
        if (waits[1].revents != 0) {
            return;
        }
        const int socket = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            // A failed accept is skipped, and polling resumes.
            continue;
        }
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            // The record is added before serving, so its index is the connection's number and Keep
            // can append to it.
            index = Records.size();
            Records.emplace_back();
        }
        ServeConnection(socket, index);
        // The socket is closed before Ended is set, so a reset has already gone out by the time a
        // waiting test wakes.
        close(socket);
        {
            const std::lock_guard<std::mutex> guard(Lock);
            // Ended is set only after every byte has been kept, so Request sees the whole
            // connection.
            Records[index].Ended = true;
        }
        Changed.notify_all();
    }
}

void LoopbackServer::ServeConnection(int socket, std::size_t index) {
    Channel channel(socket, TlsContext.get(), StopSignal);
    // Connection n takes answers[n], or the last answer past the end; a silent server has no
    // answer.
    const ScriptedAnswer* answer =
        NeverAnswer ? nullptr : &Answers[std::min(index, Answers.size() - 1)];
    char buffer[64 * 1024];
    if (answer != nullptr && !answer->ReadWholeRequest) {
        // Raw bytes: for TLS these are the first bytes of the handshake.
        if (channel.WaitForBytes()) {
            // If the stop signal comes first, the socket is closed normally, without a reset.
            channel.Reset();
        }
        return;
    }
    if (!channel.Handshake()) {
        // The FIN goes out first. Raw reads then discard whatever the client still sends until it
        // closes or the server stops, and none of it is recorded.
        channel.CloseSending(false);
        while (channel.WaitForBytes() && recv(socket, buffer, sizeof buffer, 0) > 0) {
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Records[index].ServerName = channel.ServerName();
    }
    if (answer != nullptr && answer->AnswerEarly) {
        // Only the first bytes are waited for. Returning leaves the rest unread, so the close in
        // Serve resets the connection while the client is still uploading.
        if (channel.WaitForBytes()) {
            channel.Write(answer->Bytes);
        }
        return;
    }
    std::string received;
    // With no answer, the loop ends only when the client closes, the read fails or the server
    // stops.
    while (answer == nullptr || !IsWholeRequest(received)) {
        const std::size_t count = channel.Read(buffer, sizeof buffer);
        if (count == 0) {
            return;
        }
        received.append(buffer, count);
        // Each chunk is kept as it arrives, not once the request is whole, so WaitForRequestStart
        // can wake early.
        Keep(index, std::string_view(buffer, count));
    }
    // Any bytes past the end of the request that came in the same chunk are already recorded.
    channel.Write(answer->Bytes);
    if (answer->Reset) {
        channel.Reset();
        return;
    }
    // Reading on after the FIN records what the client still sends, and it keeps the close in
    // Serve from resetting over unread data.
    channel.CloseSending(!answer->SkipCloseNotify);
    while (const std::size_t count = channel.Read(buffer, sizeof buffer)) {
        Keep(index, std::string_view(buffer, count));
    }
}

void LoopbackServer::Keep(std::size_t index, std::string_view bytes) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Records[index].Bytes.append(bytes);
    }
    // The notify comes after the lock is released, so the woken waiters do not block on it at
    // once.
    Changed.notify_all();
}

StalledListener::StalledListener() {
    Listener = BoundLoopbackSocket(0);
    Port = PortOf(Listener);
    // A backlog of 0 holds one connection; the filler takes that place for good.
    Check(listen(Listener, 0) == 0, "listen");
    // The filler's connect completes into the one queue slot and is never accepted, so later
    // attempts get no answer.
    Filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(Port);
    Check(connect(Filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
}

StalledListener::~StalledListener() {
    close(Filler);
    close(Listener);
}

std::uint16_t ClosedPort() {
    const int socket = BoundLoopbackSocket(0);
    const std::uint16_t port = PortOf(socket);
    // The socket is bound without listen, so closing it just releases the port; connecting there
    // is refused unless something binds the port again.
    close(socket);
    return port;
}

bool CanBindIpv6Loopback() {
    try {
        // The socket is closed at once when the bind works; a std::runtime_error from the attempt
        // counts as no IPv6 loopback.
        close(BoundLoopbackSocket(0, true));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}
