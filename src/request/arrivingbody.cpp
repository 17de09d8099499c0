#include "request/arrivingbody.h"

bool ArrivingBody::Add(std::string_view bytes) {
    const std::lock_guard lock(Lock);
    if (!First) {
        First = std::chrono::steady_clock::now();
    }
    const bool wasEmpty = Waiting.empty();
    Total += bytes.size();
    Waiting.append(bytes);
    if (Waiting.size() > MaxWaiting) {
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
