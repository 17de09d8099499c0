#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One answer as the history keeps it: the request that was sent and what came back.
struct HistoryEntry {
    // Given by the store when the entry is added.
    std::int64_t Id = 0;
    // Milliseconds since the Unix epoch.
    std::int64_t SentAt = 0;
    std::string ProjectFolder;
    // The request file's absolute path; empty for a request that was never saved.
    std::string File;
    std::string Method;
    std::string Url;
    // The request as written, for sending it again.
    std::string RequestText;
    // The request as it went over the wire, with its timings, as the exchange view shows it.
    std::string SentRequest;
    // 0 when the request failed.
    int StatusCode = 0;
    // "HTTP/1.1 200 OK", or the error text of a failed request.
    std::string StatusText;
    // The one-line summary: "200 OK · 184 ms · 12.4 KB".
    std::string Outcome;
    std::int64_t TotalMicros = 0;
    // The answer's status and header lines as shown.
    std::string ResultHead;
    std::string Body;
    // The whole body's size, also when only its ends were kept.
    std::size_t BodyBytes = 0;
    // For a cut body: how many of Body's bytes are the body's start; the rest are its end.
    std::size_t KeptBodyStart = 0;
    bool BodyCut = false;
};

// What the history list shows of an entry: everything but the texts and the body.
struct HistorySummary {
    std::int64_t Id = 0;
    std::int64_t SentAt = 0;
    std::string File;
    std::string Method;
    std::string Url;
    int StatusCode = 0;
    std::string StatusText;
    std::string Outcome;
    std::int64_t TotalMicros = 0;
    std::size_t BodyBytes = 0;
};

// Keeps a body longer than maxBody as its first and last maxBody / 2 bytes, recording the
// whole size and where the start ends; a shorter body stays as it is.
void KeepBodyEnds(HistoryEntry& entry, std::size_t maxBody);
