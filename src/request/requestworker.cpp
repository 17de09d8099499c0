#include "request/requestworker.h"

#include "format/responseformat.h"
#include "request/exchangetext.h"
#include "request/httpexchange.h"
#include "request/requesttext.h"
#include "request/systemerror.h"
#include "request/url.h"
#include "text/failure.h"

#include <new>
#include <variant>

namespace {

// A body whose front was dropped starts with a line that says how much.
std::string ResultHead(int statusCode, const HeaderList& headerLines, std::size_t droppedBytes) {
    std::string head = "HTTP " + std::to_string(statusCode) + "\r\n\r\n";
    for (const std::string& line : headerLines) {
        head.append(line).append("\r\n");
    }
    head.append("\r\n--- Body ---\r\n\r\n");
    if (droppedBytes > 0) {
        head.append("[")
            .append(SizeText(droppedBytes))
            .append(" dropped from the start of the body]\r\n");
    }
    return head;
}

std::string ResultTrailers(const HeaderList& trailers) {
    std::string text;
    if (!trailers.empty()) {
        text.append("\r\n--- Trailers ---\r\n\r\n");
        for (const std::string& line : trailers) {
            text.append(line).append("\r\n");
        }
    }
    return text;
}

// The URL as written, but a password in it is not shown in the status bar.
std::string StatusLine(int statusCode, std::string_view method, std::string_view url) {
    return "HTTP " + std::to_string(statusCode) + "  |  " + std::string(method) + " " +
           MaskUrlPassword(url);
}

std::chrono::microseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

} // namespace

RequestOutcomeParts ExecuteRequestParts(std::string_view requestText,
                                        const RequestOptions& options) {
    RequestOutcomeParts outcome = ExchangeRequestParts(requestText, options);
    LayOutOutcomeBody(outcome);
    return outcome;
}

RequestOutcomeParts ExchangeRequestParts(std::string_view requestText,
                                         const RequestOptions& options) {
    std::variant<ParsedRequest, RequestTextError> parsed = ParseRequestText(requestText);
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        RequestOutcomeParts outcome;
        outcome.ErrorText = error->Text;
        return outcome;
    }
    const ParsedRequest& request = std::get<ParsedRequest>(parsed);
    ParsedRequest sent;
    try {
        sent = options.Variables != nullptr ? ResolveRequestVariables(request, *options.Variables)
                                            : request;
    } catch (const Failure& error) {
        RequestOutcomeParts outcome;
        outcome.ErrorText = "Error: " + error.Message();
        return outcome;
    } catch (const std::bad_alloc&) {
        RequestOutcomeParts outcome;
        outcome.ErrorText = OutOfMemoryError;
        return outcome;
    }
    if (options.ExactBody != nullptr) {
        sent.HasBody = true;
        sent.Body = *options.ExactBody;
    }
    return ExchangeParsedRequest(sent, request.Url, options);
}

RequestOutcomeParts ExchangeParsedRequest(const ParsedRequest& sent, std::string_view shownUrl,
                                          const RequestOptions& options) {
    RequestOutcomeParts outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        ExchangeResponse response = PerformExchange(sent, options);
        outcome.Total = Since(start);
        outcome.Hops = std::move(response.Hops);
        outcome.ResultHead =
            ResultHead(response.StatusCode, response.HeaderLines, response.DroppedBodyBytes);
        outcome.DroppedBodyBytes = response.DroppedBodyBytes;
        outcome.ResultBody = std::move(response.Body);
        outcome.ResultTrailers = ResultTrailers(response.Trailers);
        outcome.ReceivedBody = std::move(response.ReceivedBody);
        outcome.LayoutPending = true;
        outcome.StatusText = StatusLine(response.StatusCode, sent.Method, shownUrl);
        if (response.EndedAfterBytes) {
            outcome.EndedAfterBytes = *response.EndedAfterBytes;
            outcome.StatusText.append("  (ended after ")
                .append(SizeText(*response.EndedAfterBytes))
                .append(")");
        }
    } catch (const Failure& error) {
        outcome = RequestOutcomeParts{};
        outcome.ErrorText = "Error: " + error.Message();
        outcome.FailureReason = error.Reason();
    } catch (const std::bad_alloc&) {
        outcome = RequestOutcomeParts{};
        outcome.ErrorText = OutOfMemoryError;
    }
    return outcome;
}

RequestOutcome ExecuteRequest(std::string_view requestText, const RequestOptions& options) {
    return JoinOutcome(ExecuteRequestParts(requestText, options));
}

void LayOutOutcomeBody(RequestOutcomeParts& parts) {
    if (parts.LayoutPending) {
        parts.FormattedBody = FormatJsonBody(parts.ResultBody.View());
        parts.LayoutPending = false;
    }
}

RequestOutcome OutcomeWithoutResultText(RequestOutcomeParts& parts, bool bodyReformatted) {
    RequestOutcome outcome;
    if (!parts.ErrorText.empty()) {
        outcome.ErrorText = std::move(parts.ErrorText);
        outcome.FailureReason = std::move(parts.FailureReason);
        return outcome;
    }
    const bool decoded = !parts.Hops.empty() && !parts.Hops.back().Decoding.From.empty();
    outcome.Hops = std::move(parts.Hops);
    outcome.BodyBytes = parts.ResultBody.View().size();
    outcome.Total = parts.Total;
    outcome.HeadBytes = parts.ResultHead.size();
    outcome.BodyReformatted = bodyReformatted || decoded;
    // The body as received is kept for saving it when that costs little, and so is a decoded
    // body, which the result may show re-indented or in another character set.
    const bool small = outcome.BodyBytes <= RequestOutcome::KeptOriginalBody;
    if (decoded) {
        outcome.OriginalBody = std::move(parts.ReceivedBody);
        if (small) {
            outcome.DecodedBody = std::string(parts.ResultBody.View());
        }
    } else if (bodyReformatted && small) {
        outcome.OriginalBody = std::string(parts.ResultBody.View());
    }
    outcome.StatusText = std::move(parts.StatusText);
    outcome.DroppedBodyBytes = parts.DroppedBodyBytes;
    return outcome;
}

RequestOutcome JoinOutcome(RequestOutcomeParts parts) {
    LayOutOutcomeBody(parts);
    try {
        RequestOutcome outcome = OutcomeWithoutResultText(parts, parts.FormattedBody.has_value());
        if (!outcome.ErrorText.empty()) {
            return outcome;
        }
        if (parts.FormattedBody) {
            // The body as received is freed before the result is joined, and the result is
            // the re-indented text with the head put in front, in the memory that text
            // already has.
            parts.ResultBody = ByteBuffer();
            outcome.ResultText = std::move(*parts.FormattedBody);
            outcome.ResultText.insert(0, parts.ResultHead);
        } else {
            outcome.ResultText.reserve(parts.ResultHead.size() + outcome.BodyBytes + 2 +
                                       parts.ResultTrailers.size());
            outcome.ResultText.append(parts.ResultHead);
            parts.ResultBody.MoveTo(outcome.ResultText);
        }
        outcome.ResultText.append("\r\n").append(parts.ResultTrailers);
        return outcome;
    } catch (const std::bad_alloc&) {
        RequestOutcome outcome;
        outcome.ErrorText = OutOfMemoryError;
        return outcome;
    }
}

ParsedRequest ResolveRequestVariables(const ParsedRequest& written,
                                      const VariableContext& variables) {
    ParsedRequest request = written;
    request.Url = ResolveVariables(written.Url, variables, VariablePlace::Url);
    HeaderList headers;
    for (const std::string& entry : written.Headers) {
        const std::size_t colon = entry.find(':');
        headers.Append(entry.substr(0, colon + 1) +
                       ResolveVariables(std::string_view(entry).substr(colon + 1), variables,
                                        VariablePlace::Header));
    }
    request.Headers = std::move(headers);
    request.Body = ResolveVariables(written.Body, variables, VariablePlace::Body);
    return request;
}

std::string SuggestedFileName(const std::vector<ExchangeHop>& hops) {
    if (hops.empty()) {
        return "answer";
    }
    const ExchangeHop& last = hops.back();
    const std::string_view disposition = last.ResponseHeaders.Value("Content-Disposition");
    if (const std::size_t at = disposition.find("filename="); at != std::string_view::npos) {
        std::string_view name = disposition.substr(at + 9);
        name = name.substr(0, name.find(';'));
        if (name.size() >= 2 && name.front() == '"') {
            name = name.substr(1, name.find('"', 1) - 1);
        }
        name = name.substr(name.find_last_of("/\\") + 1);
        if (!name.empty() && name != "." && name != "..") {
            return std::string(name);
        }
    }
    // "GET /files/report.pdf?x=1 HTTP/1.1": the last part of the path.
    const std::string_view head = last.RequestHead;
    const std::size_t pathStart = head.find(' ') + 1;
    std::string_view path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    path = path.substr(path.rfind('/') + 1);
    return path.empty() || path == "." || path == ".." ? "answer" : std::string(path);
}
