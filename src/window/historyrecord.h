#pragma once

#include "format/bodykind.h"
#include "history/historyentry.h"
#include "request/headerlist.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CapturedAnswer;

// What the window knows of a request it sent, besides its answer.
struct SentRequest {
    std::string ProjectFolder;
    // Empty for a request of no file.
    std::string File;
    // The request as written: a .rest file's text, or one request's lines of a .http file.
    std::string Text;
    // Whether the text reads as a .http file's request.
    bool HttpFile = false;
    // The values of the private environment file, masked wherever they stand.
    std::vector<std::string> Secrets;
    bool MaskSecrets = true;
    // Milliseconds since the Unix epoch.
    std::int64_t SentAt = 0;
};

// The history's entry of a request and its answer: the exchange as the exchange view shows
// it, and the request, the head and the body, each with the credentials and secrets masked
// unless masking is off.
HistoryEntry MakeHistoryEntry(const CapturedAnswer& answer, const SentRequest& request);

// "200 OK · 184 ms · 12.4 KB", or "failed · 3 s", as the status bar's outcome field shows an
// answer.
std::string OutcomeLine(const CapturedAnswer& answer);

// An entry of the history as the answer pane shows it again: its result text laid out as a new
// answer's would be, a cut body with a line in its middle saying how much is missing.
struct HistoryAnswer {
    std::string ResultText;
    // Where the body starts in ResultText; 0 for a request that got no answer.
    std::size_t HeadBytes = 0;
    bool BodyReformatted = false;
    BodyType Type{BodyKind::Text, {}};
    // A picture's or another binary body's bytes, as kept.
    std::shared_ptr<const std::string> RawBody;
    HeaderList Headers;
};
HistoryAnswer ShowableAnswer(const HistoryEntry& entry);

// Whether the request text kept in the history had a credential masked: it cannot be sent as
// it was written.
bool HoldsMaskedCredentials(std::string_view requestText);

// The text that sends an entry's request again as a request of no file: read by the rules it
// was read by, a request of a .http file starting with a comment line for that.
std::string RequestTextToSendAgain(const HistoryEntry& entry);
