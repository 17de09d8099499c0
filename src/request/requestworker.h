#pragma once

#include "environment/variables.h"
#include "request/bytebuffer.h"
#include "request/httpexchange.h"
#include "request/parsedrequest.h"
#include "request/requestoptions.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a request leaves behind when its answer did not fit in memory.
constexpr std::string_view OutOfMemoryError = "Error: Out of memory";

// What one request leaves behind: either ErrorText, or ResultText and StatusText.
struct RequestOutcome {
    std::string ResultText;
    std::string StatusText;
    std::string ErrorText;
    // With ErrorText: why, in plain words, when the error text keeps a fixed wording ("TLS:
    // certificate expired" for "Connect to HOST:PORT failed."); else empty.
    std::string FailureReason;
    // What went over the wire, hop by hop, and the answer at a glance; empty after an error.
    std::vector<ExchangeHop> Hops;
    std::size_t BodyBytes = 0;
    // Where the body starts in ResultText. Whether it stands there otherwise than received:
    // re-indented, or decoded from its content codings (Hops.back().Decoding says which); then
    // the bytes as received, kept up to KeptOriginalBody bytes.
    std::size_t HeadBytes = 0;
    bool BodyReformatted = false;
    std::optional<std::string> OriginalBody;
    // A decoded body: the decoded bytes, kept up to KeptOriginalBody bytes.
    std::optional<std::string> DecodedBody;
    static constexpr std::size_t KeptOriginalBody = ExchangeResponse::KeptReceivedBody;
    // From the start of sending to the last byte of the answer.
    std::chrono::microseconds Total{0};
    // As RequestOutcomeParts has it.
    std::size_t DroppedBodyBytes = 0;
};

// The same outcome with the result text in pieces, for a caller that only writes it out and
// needs no joined copy of a large body: ResultText is ResultHead, the body (FormattedBody once
// laid out as JSON, else ResultBody), CR LF and ResultTrailers.
struct RequestOutcomeParts {
    // "HTTP 200", the header lines, "--- Body ---", every line ended by CR LF.
    std::string ResultHead;
    // The body as received, or decoded from its content codings, and its re-indented form
    // when it is JSON.
    ByteBuffer ResultBody;
    std::optional<std::string> FormattedBody;
    // After a chunked body's trailer lines: an empty line, "--- Trailers ---", an empty line
    // and those lines, every line ended by CR LF; else empty.
    std::string ResultTrailers;
    // For a decoded ResultBody: the bytes as received, when there were no more than
    // RequestOutcome::KeptOriginalBody.
    std::optional<std::string> ReceivedBody;
    // The body is yet to be laid out (ExchangeRequestParts): FormattedBody tells nothing yet.
    bool LayoutPending = false;
    std::string StatusText;
    std::string ErrorText;
    std::string FailureReason;
    std::vector<ExchangeHop> Hops;
    std::chrono::microseconds Total{0};
    // An answer ended while its body was arriving (CancelSignal::EndAnswer): how many bytes
    // of its body had arrived, as received; none for an answer that came whole. The status
    // text then ends with "(ended after 4.2 MB)".
    std::optional<std::size_t> EndedAfterBytes;
    // How many bytes of the body's front were dropped to keep its tail
    // (RequestOptions::KeepLastBodyBytes); ResultHead then ends with a line that says so.
    std::size_t DroppedBodyBytes = 0;
};

// Lays out a body that is yet to be laid out.
void LayOutOutcomeBody(RequestOutcomeParts& parts);

// The outcome with its result text joined, the body's memory handed over on the way; a body
// yet to be laid out is laid out first.
RequestOutcome JoinOutcome(RequestOutcomeParts parts);

// The outcome of parts whose result text is shown some other way, such as laid out in pieces
// straight into what shows it: all of it but ResultText. `bodyReformatted` tells whether that
// text has the body re-indented. Throws std::bad_alloc.
RequestOutcome OutcomeWithoutResultText(RequestOutcomeParts& parts, bool bodyReformatted);

// A file name for saving the body: the one Content-Disposition gives, else the last part of
// the URL's path, else "answer".
std::string SuggestedFileName(const std::vector<ExchangeHop>& hops);

// The request as it goes out: the placeholders of its URL, header values and body filled in.
// Throws Failure when a variable is undefined or cannot go where it stands.
ParsedRequest ResolveRequestVariables(const ParsedRequest& written,
                                      const VariableContext& variables);

// The worker body: parses the request text, fills in its {{variables}} when options.Variables
// is given, puts options.ExactBody in place of its body when given, performs the exchange as
// the options say and lays out the result. A cancelled exchange ends with "Error: " and the
// signal's message, unless the signal ends the answer and the answer's body was arriving: the
// outcome is then the answer as far as it came. The status line shows the URL as written.
RequestOutcome ExecuteRequest(std::string_view requestText, const RequestOptions& options = {});
RequestOutcomeParts ExecuteRequestParts(std::string_view requestText,
                                        const RequestOptions& options = {});
// The same, but the body is left to be laid out (LayoutPending), for a caller that lays it out
// its own way.
RequestOutcomeParts ExchangeRequestParts(std::string_view requestText,
                                         const RequestOptions& options = {});
// The same for a request whose placeholders are filled in and whose body is final already:
// options.Variables and options.ExactBody are not read. The status line shows `shownUrl`.
RequestOutcomeParts ExchangeParsedRequest(const ParsedRequest& sent, std::string_view shownUrl,
                                          const RequestOptions& options);
