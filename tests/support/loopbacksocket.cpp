/*
 * Opens loopback TCP sockets on a port the kernel assigns, reads that port back, and builds an
 * OpenSSL server context from a certificate and key. Every failing system or OpenSSL call becomes
 * a std::runtime_error through Check. BoundLoopbackSocket only binds, so the caller still listens
 * on the socket or closes it, and PortOf expects a socket that is already bound.
 */
#include "support/loopbacksocket.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a false result into an exception whose message names the call, for example "test server:
// bind failed".
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test server: ") + what + " failed");
    }
}

} // namespace

int BoundLoopbackSocket(int flags, bool onIpv6) {
    // SOCK_CLOEXEC keeps the descriptor out of any program the test process spawns. `flags` are
    // ORed into the socket type.
    const int socket = ::socket(onIpv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    Check(socket >= 0, "socket");
    int bound = -1;
    if (onIpv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        // The port stays zero, so the kernel picks a free one, which PortOf reads back later.
        bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // The socket is closed before Check throws, so a failed bind does not leak the descriptor.
    if (bound != 0) {
        close(socket);
    }
    Check(bound == 0, "bind");
    return socket;
}

std::uint16_t PortOf(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    Check(getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
    // sockaddr_storage is large enough for either family. Its bytes are copied into the matching
    // structure instead of being cast.
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, &address, sizeof ipv6);
        return ntohs(ipv6.sin6_port);
    }
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    return ntohs(ipv4.sin_port);
}

std::shared_ptr<SSL_CTX> ServerTlsContext(const ServerIdentity& identity) {
    // SSL_CTX_free is the deleter, so the context is freed when the last copy goes, or during
    // unwinding if a Check below throws.
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    Check(context != nullptr, "SSL_CTX_new");
    Check(SSL_CTX_use_certificate(context.get(), identity.Certificate.get()) == 1,
          "SSL_CTX_use_certificate");
    Check(SSL_CTX_use_PrivateKey(context.get(), identity.Key.get()) == 1, "SSL_CTX_use_PrivateKey");
    return context;
}
