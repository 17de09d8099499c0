#include "request/requestworker.h"

#include "request/httpexchange.h"
#include "request/requesttext.h"
#include "format/responseformat.h"
#include "request/url.h"

#include <exception>
#include <variant>

namespace {

std::string ResultHead(int statusCode, const std::vector<std::string>& headerLines) {
    std::string head = "HTTP " + std::to_string(statusCode) + "\r\n\r\n";
    for (const std::string& line : headerLines) {
        head.append(line).append("\r\n");
    }
    head.append("\r\n--- Body ---\r\n\r\n");
    return head;
}

// The URL as written, but a password in it is not shown in the status bar.
std::string StatusLine(int statusCode, const ParsedRequest& request) {
    return "HTTP " + std::to_string(statusCode) + "  |  " + request.Method + " " +
           MaskUrlPassword(request.Url);
}

} // namespace

RequestOutcomeParts ExecuteRequestParts(std::string_view requestText, const CancelSignal* cancel) {
    RequestOutcomeParts outcome;
    std::variant<ParsedRequest, RequestTextError> parsed = ParseRequestText(requestText);
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        outcome.ErrorText = error->Text;
        return outcome;
    }
    ParsedRequest& request = std::get<ParsedRequest>(parsed);
    try {
        ExchangeRequest exchange{request.Method, request.Url, std::move(request.Headers), {}};
        if (request.HasBody) {
            exchange.Body = std::move(request.Body);
        }
        ExchangeResponse response = PerformExchange(exchange, cancel);
        outcome.ResultHead = ResultHead(response.StatusCode, response.HeaderLines);
        outcome.ResultBody = std::move(response.Body);
        outcome.FormattedBody = FormatJsonBody(outcome.ResultBody.View());
        outcome.StatusText = StatusLine(response.StatusCode, request);
    } catch (const std::exception& error) {
        outcome = RequestOutcomeParts{};
        outcome.ErrorText = std::string("Error: ") + error.what();
    }
    return outcome;
}

RequestOutcome ExecuteRequest(std::string_view requestText, const CancelSignal* cancel) {
    RequestOutcomeParts parts = ExecuteRequestParts(requestText, cancel);
    RequestOutcome outcome;
    if (!parts.ErrorText.empty()) {
        outcome.ErrorText = std::move(parts.ErrorText);
        return outcome;
    }
    try {
        if (parts.FormattedBody) {
            // The body as received is no longer needed; free it before the result is joined.
            parts.ResultBody = ByteBuffer();
        }
        const std::string_view body = parts.BodyText();
        outcome.ResultText.reserve(parts.ResultHead.size() + body.size() + 2);
        outcome.ResultText.append(parts.ResultHead).append(body).append("\r\n");
        outcome.StatusText = std::move(parts.StatusText);
    } catch (const std::exception& error) {
        outcome = RequestOutcome{};
        outcome.ErrorText = std::string("Error: ") + error.what();
    }
    return outcome;
}
