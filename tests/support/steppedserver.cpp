/*
 * Implements SteppedServer over blocking POSIX sockets. The constructor binds and listens with a
 * backlog of one, and Accept must come before Send. Close can be called any number of times
 * because it resets Client to -1.
 */
#include "support/steppedserver.h"

#include "support/loopbacksocket.h"

#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

SteppedServer::SteppedServer() : Listener(BoundLoopbackSocket(0)) {
    Port = PortOf(Listener);
    if (listen(Listener, 1) != 0) {
        close(Listener);
        throw std::runtime_error("listen failed");
    }
}

SteppedServer::~SteppedServer() {
    Close();
    close(Listener);
}

void SteppedServer::Accept() {
    Client = accept(Listener, nullptr, nullptr);
    if (Client < 0) {
        throw std::runtime_error("accept failed");
    }
}

void SteppedServer::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(Client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR) {
            throw std::runtime_error("send failed");
        }
        // An interrupted send moves nothing and the loop retries. Otherwise the view skips what
        // the kernel took: 10 of 25 bytes sent leaves 15.
        bytes.remove_prefix(sent < 0 ? 0 : static_cast<std::size_t>(sent));
    }
}

void SteppedServer::Close() {
    if (Client >= 0) {
        close(Client);
        Client = -1;
    }
}
