#pragma once

#include "request/socketaddress.h"

#include <cstdint>
#include <string>
#include <vector>

class CancelSignal;

// The IPv6 and IPv4 addresses of a host name or literal (without brackets), each with `port`, in
// the resolver's order; empty when the name cannot be resolved. The resolver cannot be
// interrupted, so with a cancel signal the lookup runs on a thread of its own which a cancelled
// caller leaves behind to finish alone.
std::vector<SocketAddress> LookUpHost(const std::string& host, std::uint16_t port,
                                      const CancelSignal* cancel);
