#include "request/connectionpool.h"

#include "request/tlsconnection.h"

#include <poll.h>

namespace {

// An idle connection has nothing to read: a readable one was closed by the server (or holds
// bytes nobody asked for), and a request written to it would be lost.
bool StillQuiet(const Connection& connection) {
    pollfd wait{connection.Descriptor(), POLLIN, 0};
    return poll(&wait, 1, 0) == 0;
}

// The settings that make one TLS context differ from another.
std::string ContextKey(const ConnectionSettings& settings) {
    std::string key(settings.VerifyHostCertificate ? "verify" : "trust");
    key.append(1, '\0').append(settings.CaCertificate);
    key.append(1, '\0').append(settings.ClientCertificate);
    key.append(1, '\0').append(settings.KeyFile());
    key.append(1, '\0').append(settings.Passphrase ? "+" : "-");
    key.append(settings.Passphrase.value_or(""));
    return key;
}

} // namespace

ConnectionPool::ConnectionPool(std::chrono::milliseconds idleLimit,
                               std::function<Clock::time_point()> now)
    : IdleLimit(idleLimit), Now(std::move(now)) {}

ConnectionPool::~ConnectionPool() = default;

std::optional<ConnectionPool::Idle> ConnectionPool::Take(const std::string& origin) {
    std::optional<Idle> taken;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        CloseExpired(Now());
        for (auto it = Connections.rbegin(); it != Connections.rend(); ++it) {
            if (it->Origin == origin) {
                taken = std::move(it->Connection);
                Connections.erase(std::next(it).base());
                break;
            }
        }
    }
    if (taken && !StillQuiet(*taken->Link)) {
        taken.reset();
    }
    return taken;
}

void ConnectionPool::Give(const std::string& origin, Idle connection) {
    // The request's signal and read limit end with the request.
    connection.Link->WatchCancel(nullptr);
    connection.Link->LimitReads(std::nullopt);
    const std::lock_guard<std::mutex> guard(Lock);
    const Clock::time_point now = Now();
    CloseExpired(now);
    Connections.push_back({origin, std::move(connection), now});
}

std::optional<ConnectionPool::Http2Idle> ConnectionPool::TakeHttp2(const std::string& origin) {
    const std::lock_guard<std::mutex> guard(Lock);
    CloseExpired(Now());
    for (auto it = Http2Sessions.rbegin(); it != Http2Sessions.rend(); ++it) {
        if (it->Origin == origin) {
            Http2Idle taken = std::move(it->Session);
            Http2Sessions.erase(std::next(it).base());
            return taken;
        }
    }
    return std::nullopt;
}

void ConnectionPool::GiveHttp2(const std::string& origin, Http2Idle session) {
    session.Session->Link().WatchCancel(nullptr);
    session.Session->Link().LimitReads(std::nullopt);
    const std::lock_guard<std::mutex> guard(Lock);
    const Clock::time_point now = Now();
    CloseExpired(now);
    Http2Sessions.push_back({origin, std::move(session), now});
}

void ConnectionPool::CloseIdle() {
    const std::lock_guard<std::mutex> guard(Lock);
    CloseExpired(Now());
}

void ConnectionPool::CloseExpired(Clock::time_point now) {
    std::erase_if(Connections,
                  [&](const Waiting& waiting) { return now - waiting.Since >= IdleLimit; });
    std::erase_if(Http2Sessions,
                  [&](const WaitingHttp2& waiting) { return now - waiting.Since >= IdleLimit; });
}

std::shared_ptr<SSL_CTX> ConnectionPool::TlsContext(const ConnectionSettings& settings) {
    const std::lock_guard<std::mutex> guard(Lock);
    std::shared_ptr<SSL_CTX>& context = Contexts[ContextKey(settings)];
    if (context == nullptr) {
        context = MakeTlsContext(settings);
    }
    return context;
}

std::shared_ptr<SSL_SESSION> ConnectionPool::TlsSession(const std::string& origin) const {
    const std::lock_guard<std::mutex> guard(Lock);
    const auto found = Sessions.find(origin);
    return found == Sessions.end() ? nullptr : found->second;
}

void ConnectionPool::KeepTlsSession(const std::string& origin,
                                    std::shared_ptr<SSL_SESSION> session) {
    if (session != nullptr) {
        const std::lock_guard<std::mutex> guard(Lock);
        Sessions[origin] = std::move(session);
    }
}
