#pragma once

#include "request/exchangehop.h"
#include "request/tcpsocket.h"

#include <string>

// A forward proxy that requests go through.
struct Proxy {
    Endpoint Address;
    // The Proxy-Authorization value made of the user and password of the proxy's URL; empty
    // when it names none. It belongs to the proxy and goes on every request to it.
    std::string Authorization;
};

// The proxy of an "http://[user:password@]host[:port]" URL; port 1080 when none is given.
// Throws Failure, the password masked, for any other form.
Proxy ParseProxy(const std::string& url);

// Asks the proxy on `socket` for a tunnel to `origin` with CONNECT and reads its answer,
// within the socket's connect deadline. Records the request head and the status line in
// `hop`. Throws Failure when the proxy refuses, closes or takes too long.
void OpenTunnel(TcpSocket& socket, const Proxy& proxy, const Endpoint& origin, ExchangeHop& hop);

// The failure message for a proxy that ended the connection without a word.
std::string ProxyClosedMessage(const Proxy& proxy);
