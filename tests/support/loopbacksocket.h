#pragma once

#include "support/testcertificates.h"

#include <cstdint>
#include <memory>

#include <openssl/types.h>

// What the test servers share to listen on loopback and to speak TLS. Each throws
// std::runtime_error naming the call that failed.

// A socket bound to a port the system picks on 127.0.0.1, or on ::1; `flags` go with its type
// (SOCK_NONBLOCK).
int BoundLoopbackSocket(int flags, bool onIpv6 = false);
// The port a bound socket has.
std::uint16_t PortOf(int socket);
// A TLS server context that presents `identity`.
std::shared_ptr<SSL_CTX> ServerTlsContext(const ServerIdentity& identity);
