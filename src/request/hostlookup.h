#pragma once

#include <netinet/in.h>
#include <string>
#include <vector>

class CancelSignal;

// The IPv4 addresses of a host name or literal, in the resolver's order; empty when the name
// cannot be resolved. The resolver cannot be interrupted, so with a cancel signal the lookup
// runs on a thread of its own which a cancelled caller leaves behind to finish alone.
std::vector<in_addr> LookUpIPv4(const std::string& host, const CancelSignal* cancel);
