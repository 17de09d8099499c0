#include "request/socketaddress.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>

std::string SocketAddress::Text() const {
    char host[INET6_ADDRSTRLEN] = {};
    std::uint16_t port = 0;
    std::string text;
    if (Family() == AF_INET6) {
        sockaddr_in6 address{};
        std::memcpy(&address, &Storage, sizeof address);
        inet_ntop(AF_INET6, &address.sin6_addr, host, sizeof host);
        port = ntohs(address.sin6_port);
        text.append("[").append(host).append("]");
    } else {
        sockaddr_in address{};
        std::memcpy(&address, &Storage, sizeof address);
        inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
        port = ntohs(address.sin_port);
        text.append(host);
    }
    text.append(":").append(std::to_string(port));
    return text;
}
