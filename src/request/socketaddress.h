#pragma once

#include <string>
#include <sys/socket.h>

// One address of a server, IPv4 or IPv6, with the port to connect to.
struct SocketAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    int Family() const { return Storage.ss_family; }
    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&Storage); }
    // "127.0.0.1:8080", or "[::1]:8080" with the brackets a URL puts round an IPv6 address.
    std::string Text() const;
};
