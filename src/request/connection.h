#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

class CancelSignal;

// One open connection to a server, plain or TLS. Every wait on it can be cancelled, and a
// wait for bytes of an answer can be limited.
class Connection {
public:
    virtual ~Connection() = default;
    // Reads at most `size` bytes; 0 means the server has closed the connection. Throws
    // Failure (see ReadTimedOutMessage) when a wait for them outlasts the read limit.
    virtual std::size_t ReadSome(char* buffer, std::size_t size) = 0;
    // False when the server stopped taking bytes (it closed or reset the connection), which it
    // may do after answering early; throws for any other failure.
    [[nodiscard]] virtual bool WriteAll(std::string_view bytes) = 0;
    // The socket underneath, for waiting on it.
    virtual int Descriptor() const = 0;
    // The signal every wait watches from now on; null for none. A connection kept for the
    // next request of a run gets that request's signal.
    virtual void WatchCancel(const CancelSignal* cancel) = 0;
    // How long each wait of ReadSome may last from now on; none for as long as it takes. Like
    // the signal, it belongs to one request: a connection kept for the next one gets its limit.
    virtual void LimitReads(std::optional<std::chrono::milliseconds> timeout) = 0;
};
