#pragma once

#include "environment/connectionsettings.h"
#include "request/connection.h"
#include "request/http2session.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <openssl/ssl.h>

// How long a connection may wait in the pool for the run's next request before it is closed.
inline constexpr std::chrono::milliseconds DefaultIdleLimit{30000};

// The connections one run of requests keeps open between its requests, by origin (scheme,
// host, port, proxy and TLS settings, as the caller spells the key), HTTP/1.1 ones and HTTP/2
// ones apart, with the run's TLS contexts, so that the trust store is read once, and a TLS
// session per origin to resume. A request's thread and the window may use it at once.
class ConnectionPool {
public:
    using Clock = std::chrono::steady_clock;

    // `now` tells the time, for the idle limit; a test may turn it.
    explicit ConnectionPool(std::chrono::milliseconds idleLimit = DefaultIdleLimit,
                            std::function<Clock::time_point()> now = Clock::now);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    struct Idle {
        std::unique_ptr<Connection> Link;
        // As the exchange view names it: "127.0.0.1:8080".
        std::string RemoteAddress;
    };
    // The connection to `origin` given back last, unless it waited past the idle limit or the
    // server has closed it or sent something meanwhile; none without one.
    std::optional<Idle> Take(const std::string& origin);
    // Keeps a connection that has carried a whole exchange for the next request to `origin`.
    void Give(const std::string& origin, Idle connection);

    struct Http2Idle {
        std::unique_ptr<Http2Session> Session;
        std::string RemoteAddress;
    };
    // The HTTP/2 connection to `origin` given back last, unless it waited past the idle limit;
    // the next request opens a new stream on it once Http2Session::StillUsable agrees.
    std::optional<Http2Idle> TakeHttp2(const std::string& origin);
    // Keeps an HTTP/2 connection whose stream has ended for the next request to `origin`.
    void GiveHttp2(const std::string& origin, Http2Idle session);

    // Closes the connections that waited past the idle limit; Take does so too, so this is
    // for a pool whose run may stay without a request for long.
    void CloseIdle();

    // The TLS client context for `settings`, made the first time they are asked for.
    std::shared_ptr<SSL_CTX> TlsContext(const ConnectionSettings& settings);
    // The session of the latest TLS connection to `origin` that can be resumed; null for none.
    std::shared_ptr<SSL_SESSION> TlsSession(const std::string& origin) const;
    void KeepTlsSession(const std::string& origin, std::shared_ptr<SSL_SESSION> session);

private:
    struct Waiting {
        std::string Origin;
        Idle Connection;
        Clock::time_point Since;
    };
    struct WaitingHttp2 {
        std::string Origin;
        Http2Idle Session;
        Clock::time_point Since;
    };
    // Closes the connections that waited past the idle limit.
    void CloseExpired(Clock::time_point now);

    const std::chrono::milliseconds IdleLimit;
    const std::function<Clock::time_point()> Now;
    mutable std::mutex Lock;
    std::vector<Waiting> Connections;
    std::vector<WaitingHttp2> Http2Sessions;
    std::map<std::string, std::shared_ptr<SSL_CTX>> Contexts;
    std::map<std::string, std::shared_ptr<SSL_SESSION>> Sessions;
};
