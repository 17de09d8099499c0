#include "request/tlsconnection.h"

#include "request/systemerror.h"
#include "request/tlscontextsettings.h"
#include "request/tlsfailurereason.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>

namespace {

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when the server has gone
// away. This one uses send() with MSG_NOSIGNAL. Its data is the connection's SocketState; the
// descriptor stays owned by the TcpSocket.
TlsConnection::SocketState& StateOf(BIO* bio) {
    return *static_cast<TlsConnection::SocketState*>(BIO_get_data(bio));
}

bool ShouldRetry() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int SocketBioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    TlsConnection::SocketState& state = StateOf(bio);
    const ssize_t sent = send(state.Descriptor, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (sent < 0 && ShouldRetry()) {
        BIO_set_retry_write(bio);
    } else if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        state.PeerGone = true;
    }
    return static_cast<int>(sent);
}

int SocketBioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    TlsConnection::SocketState& state = StateOf(bio);
    const ssize_t received = recv(state.Descriptor, data, static_cast<std::size_t>(size), 0);
    if (received < 0 && ShouldRetry()) {
        BIO_set_retry_read(bio);
    } else if (received == 0) {
        state.Ended = true;
    }
    return static_cast<int>(received);
}

long SocketBioControl(BIO* bio, int command, long, void*) {
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return StateOf(bio).Ended ? 1 : 0;
    default:
        return 0;
    }
}

const BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* created = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket");
        if (created != nullptr) {
            BIO_meth_set_write(created, SocketBioWrite);
            BIO_meth_set_read(created, SocketBioRead);
            BIO_meth_set_ctrl(created, SocketBioControl);
        }
        return created;
    }();
    return method;
}

bool IsIpLiteral(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// What OpenSSL waits for after a call that failed with `error`; 0 when it waits for nothing.
short AskedEvents(int error) {
    switch (error) {
    case SSL_ERROR_WANT_READ:
        return POLLIN;
    case SSL_ERROR_WANT_WRITE:
        return POLLOUT;
    default:
        return 0;
    }
}

// The protocols offered for HTTP/2, in ALPN's wire form (each name after its length), the
// preferred one first.
constexpr unsigned char Http2Protocols[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

[[noreturn]] void ThrowCannotInitialize() {
    throw Failure("Could not initialize OpenSSL library");
}

} // namespace

std::shared_ptr<SSL_CTX> MakeTlsContext(const ConnectionSettings& settings) {
    if (OPENSSL_init_ssl(0, nullptr) != 1) {
        ThrowCannotInitialize();
    }
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (context == nullptr) {
        ThrowCannotInitialize();
    }
    ApplyConnectionSettings(context.get(), settings);
    // Servers that end a body by closing without a TLS close_notify are common. OpenSSL takes
    // such an end as the end of the data only when the BIO reports it (BIO_CTRL_EOF).
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    return context;
}

TlsConnection::TlsConnection(std::unique_ptr<TcpSocket> socket, const Endpoint& endpoint,
                             const ConnectionSettings& settings, std::shared_ptr<SSL_CTX> context,
                             SSL_SESSION* resume, bool offerHttp2)
    : Label(endpoint.Label()), Socket(std::move(socket)),
      Context(context != nullptr ? std::move(context) : MakeTlsContext(settings)) {
    if (SocketBioMethod() == nullptr) {
        ThrowCannotInitialize();
    }
    Session.reset(SSL_new(Context.get()));
    BIO* bio = BIO_new(SocketBioMethod());
    if (Session == nullptr || bio == nullptr) {
        BIO_free(bio);
        ThrowCannotInitialize();
    }
    State.Descriptor = Socket->Descriptor();
    BIO_set_data(bio, &State);
    BIO_set_init(bio, 1);
    SSL_set_bio(Session.get(), bio, bio);
    if (resume != nullptr) {
        SSL_set_session(Session.get(), resume);
    }
    // On the connection, not the context: a run shares one context between both versions.
    if (offerHttp2 &&
        SSL_set_alpn_protos(Session.get(), Http2Protocols, sizeof Http2Protocols) != 0) {
        ThrowCannotInitialize();
    }

    const std::string host = endpoint.BareHost();
    if (!IsIpLiteral(host)) {
        SSL_set_tlsext_host_name(Session.get(), host.c_str());
    }
    if (settings.VerifyHostCertificate && IsIpLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(Session.get()), host.c_str());
    } else if (settings.VerifyHostCertificate) {
        SSL_set_hostflags(Session.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(Session.get(), host.c_str());
    }

    int result = 0;
    ERR_clear_error();
    while ((result = SSL_connect(Session.get())) != 1) {
        switch (WaitIfAsked(result, Socket->ConnectDeadline())) {
        case Wait::Done:
            break;
        case Wait::TimedOut:
            throw Failure("Connection to " + endpoint.Label() + " timed out.");
        case Wait::NotAsked:
            throw Failure("Connect to " + Label + " failed.",
                          TlsFailureReason(Session.get(), SSL_get_error(Session.get(), result)));
        }
    }
}

void TlsConnection::FreeSession::operator()(SSL* session) const {
    SSL_free(session);
}

std::shared_ptr<SSL_SESSION> TlsConnection::ResumableSession() const {
    // A copy: freeing a connection that was not shut down marks its own session as not to be
    // resumed.
    SSL_SESSION* current = SSL_get0_session(Session.get());
    if (current == nullptr || SSL_SESSION_is_resumable(current) != 1) {
        return nullptr;
    }
    return {SSL_SESSION_dup(current), SSL_SESSION_free};
}

bool TlsConnection::Resumed() const {
    return SSL_session_reused(Session.get()) == 1;
}

bool TlsConnection::AgreedOnHttp2() const {
    const unsigned char* protocol = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(Session.get(), &protocol, &length);
    return std::string_view(reinterpret_cast<const char*>(protocol), length) == "h2";
}

std::size_t TlsConnection::ReadSome(char* buffer, std::size_t size) {
    std::size_t received = 0;
    int result = 0;
    ERR_clear_error();
    while ((result = SSL_read_ex(Session.get(), buffer, size, &received)) != 1) {
        const int error = SSL_get_error(Session.get(), result);
        if (error == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        const short events = AskedEvents(error);
        if (events == 0) {
            // With TLS 1.3 the server judges the client's certificate after the handshake
            // has ended for the client: its refusal arrives here and is still a refused
            // connection.
            if (std::string alert = TlsAlertReason(error); !alert.empty()) {
                throw Failure("Connect to " + Label + " failed.", std::move(alert));
            }
            throw Failure(ReadErrorMessage);
        }
        // Whatever OpenSSL waits for, it is on the way to the answer's bytes.
        Socket->WaitToRead(events);
    }
    return received;
}

bool TlsConnection::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t sent = 0;
        ERR_clear_error();
        const int result = SSL_write_ex(Session.get(), bytes.data(), bytes.size(), &sent);
        if (result == 1) {
            bytes.remove_prefix(sent);
        } else if (WaitIfAsked(result) != Wait::Done) {
            if (State.PeerGone) {
                return false;
            }
            throw Failure("Error writing data to socket");
        }
    }
    return true;
}

TlsConnection::Wait TlsConnection::WaitIfAsked(int result,
                                               std::chrono::steady_clock::time_point deadline) {
    const short events = AskedEvents(SSL_get_error(Session.get(), result));
    if (events == 0) {
        return Wait::NotAsked;
    }
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        Socket->WaitFor(events);
        return Wait::Done;
    }
    return Socket->WaitFor(events, deadline) ? Wait::Done : Wait::TimedOut;
}
