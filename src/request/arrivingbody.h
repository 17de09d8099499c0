#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// An answer's body as it arrives, added on the request's thread and taken on the window's in
// pieces: what came since the last take and how much came in all. What waits to be taken is
// bounded: past twice the limit its front is skipped down to the limit, and counted, so that
// a window that falls behind a fast stream still holds little.
class ArrivingBody {
public:
    // A view shows the tail of a fast answer: a quarter megabyte of it is plenty.
    static constexpr std::size_t MaxWaiting = std::size_t{256} << 10;

    // Adds the bytes; true when nothing was waiting, so that the taker is to be told.
    bool Add(std::string_view bytes);

    struct Piece {
        std::string Bytes;
        // Bytes skipped before these, since the last take.
        std::size_t Skipped = 0;
        // All that came, and since when.
        std::size_t Total = 0;
        std::chrono::steady_clock::duration Elapsed{};
    };
    Piece Take();

private:
    std::mutex Lock;
    std::string Waiting;
    std::size_t Skipped = 0;
    std::size_t Total = 0;
    std::optional<std::chrono::steady_clock::time_point> First;
};
