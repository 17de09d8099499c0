#include "request/arrivingbody.h"

bool ArrivingBody::Add(std::string_view bytes) {
    const std::lock_guard lock(Lock);
    if (!First) {
        First = std::chrono::steady_clock::now();
    }
    const bool wasEmpty = Waiting.empty();
    Total += bytes.size();
    Waiting.append(bytes);
    // Trimmed only once twice the limit waits, so that a taker far behind a fast answer does
    // not cost the request's thread a move of the whole wait at every piece.
    if (Waiting.size() > 2 * MaxWaiting) {
        const std::size_t skip = Waiting.size() - MaxWaiting;
        Waiting.erase(0, skip);
        Skipped += skip;
    }
    return wasEmpty;
}

ArrivingBody::Piece ArrivingBody::Take() {
    const std::lock_guard lock(Lock);
    Piece piece{std::move(Waiting), Skipped, Total,
                First ? std::chrono::steady_clock::now() - *First
                      : std::chrono::steady_clock::duration()};
    Waiting.clear();
    Skipped = 0;
    return piece;
}
