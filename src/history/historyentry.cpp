#include "history/historyentry.h"

#include <algorithm>

void KeepBodyEnds(HistoryEntry& entry, std::size_t maxBody) {
    if (entry.Body.size() <= maxBody) {
        return;
    }
    const std::size_t half = maxBody / 2;
    entry.BodyBytes = std::max(entry.BodyBytes, entry.Body.size());
    entry.Body.erase(half, entry.Body.size() - 2 * half);
    entry.KeptBodyStart = half;
    entry.BodyCut = true;
}
