#include "window/historyrecord.h"

#include "format/jsonlayout.h"
#include "history/secretmasking.h"
#include "httpfile/httpfile.h"
#include "request/exchangetext.h"
#include "text/asciitext.h"
#include "window/capturedanswer.h"

#include <string_view>
#include <tuple>

namespace {

constexpr std::string_view StatusSeparator = "  |  ";

// "GET" and "http://host/path" from "HTTP 200  |  GET http://host/path", or from the first
// hop's request line for a request that got no answer; empty when neither is there.
std::pair<std::string, std::string> MethodAndUrl(const CapturedAnswer& answer) {
    std::string_view line;
    if (const std::size_t at = answer.StatusText.find(StatusSeparator); at != std::string::npos) {
        line = std::string_view(answer.StatusText).substr(at + StatusSeparator.size());
    } else if (!answer.Hops.empty()) {
        line = answer.Hops.front().RequestHead;
        line = line.substr(0, line.find('\r'));
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return {std::string(line), {}};
    }
    std::string_view url = line.substr(blank + 1);
    // A request line ends with its version word.
    if (const std::size_t version = url.rfind(" HTTP/"); version != std::string_view::npos) {
        url = url.substr(0, version);
    }
    return {std::string(line.substr(0, blank)), std::string(url)};
}

// 200 from "HTTP/1.1 200 OK"; 0 when there is no status line.
int StatusCodeOf(std::string_view statusLine) {
    const std::size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos || statusLine.size() < blank + 4) {
        return 0;
    }
    int code = 0;
    for (const char digit : statusLine.substr(blank + 1, 3)) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        code = code * 10 + (digit - '0');
    }
    return code;
}

std::string Masked(std::string_view text, const SentRequest& request) {
    return MaskSecrets(MaskCredentialHeaders(text), request.Secrets);
}

// The request as written: a credential written out is masked, one that a placeholder fills in
// holds no secret and stays, so that the request can go again.
std::string MaskedAsWritten(std::string_view text, const SentRequest& request) {
    std::string masked;
    masked.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line =
            text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        masked.append(line.find("{{") == std::string_view::npos ? MaskCredentialHeaders(line)
                                                                : std::string(line));
        text.remove_prefix(line.size());
    }
    return MaskSecrets(masked, request.Secrets);
}

} // namespace

std::string OutcomeLine(const CapturedAnswer& answer) {
    if (!answer.ErrorText.empty() || answer.Hops.empty()) {
        return std::string("failed \u00B7 ").append(DurationText(answer.Total));
    }
    return AnswerSummary(answer.Hops.back().StatusLine, answer.Total, answer.BodyBytes);
}

HistoryEntry MakeHistoryEntry(const CapturedAnswer& answer, const SentRequest& request) {
    HistoryEntry entry;
    entry.SentAt = request.SentAt;
    entry.ProjectFolder = request.ProjectFolder;
    entry.File = request.File;
    std::tie(entry.Method, entry.Url) = MethodAndUrl(answer);
    const bool failed = !answer.ErrorText.empty() || answer.Hops.empty();
    entry.StatusCode = failed ? 0 : StatusCodeOf(answer.Hops.back().StatusLine);
    entry.StatusText = failed ? answer.ErrorText : answer.Hops.back().StatusLine;
    entry.Outcome = OutcomeLine(answer);
    entry.TotalMicros = answer.Total.count();
    entry.BodyBytes = answer.BodyBytes;
    entry.KeptBodyStart = answer.KeptBodyStart;
    entry.BodyCut = answer.BodyCut;
    const std::string exchange =
        answer.Hops.empty() ? std::string()
                            : ExchangeText(answer.Hops, answer.Total, !request.MaskSecrets);
    if (!request.MaskSecrets) {
        entry.RequestText = request.Text;
        entry.SentRequest = exchange;
        entry.ResultHead = answer.ResultHead;
        entry.Body = answer.KeptBody;
        return entry;
    }
    entry.RequestText = MaskedAsWritten(request.Text, request);
    entry.SentRequest = Masked(exchange, request);
    entry.ResultHead = Masked(answer.ResultHead, request);
    // The start and the end of a cut body are masked apart, so that a secret does not join
    // them and the start's length follows its masking.
    const std::string_view body = answer.KeptBody;
    entry.Body = MaskSecrets(body.substr(0, answer.KeptBodyStart), request.Secrets);
    entry.KeptBodyStart = entry.Body.size();
    entry.Body.append(MaskSecrets(body.substr(answer.KeptBodyStart), request.Secrets));
    return entry;
}

namespace {

// The header lines of a result head: the lines between its status line and "--- Body ---".
HeaderList HeadersOfResultHead(std::string_view head) {
    HeaderList headers;
    const std::vector<std::string_view> lines = SplitLines(head);
    for (std::size_t index = 1; index + 1 < lines.size(); ++index) {
        if (!lines[index].empty()) {
            headers.Append(std::string(lines[index]));
        }
    }
    return headers;
}

} // namespace

HistoryAnswer ShowableAnswer(const HistoryEntry& entry) {
    HistoryAnswer shown;
    if (entry.ResultHead.empty()) {
        shown.ResultText = entry.StatusText;
        return shown;
    }
    shown.Headers = HeadersOfResultHead(entry.ResultHead);
    const std::string_view body = entry.Body;
    shown.Type = ClassifyBody(shown.Headers.Value("Content-Type"), body.substr(0, BodySampleSize));
    shown.ResultText = entry.ResultHead;
    shown.HeadBytes = shown.ResultText.size();
    if (entry.BodyCut) {
        shown.ResultText.append(body.substr(0, entry.KeptBodyStart))
            .append("\r\n\r\n--- ")
            .append(SizeText(entry.BodyBytes - body.size()))
            .append(" of the body not kept ---\r\n\r\n")
            .append(body.substr(entry.KeptBodyStart));
    } else if (std::optional<std::string> laidOut = shown.Type.Kind == BodyKind::Json
                                                        ? LayOutJson(body, 4 * body.size() + 1024)
                                                        : std::nullopt) {
        shown.ResultText.append(*laidOut);
        shown.BodyReformatted = true;
    } else {
        shown.ResultText.append(body);
    }
    shown.ResultText.append("\r\n");
    if (shown.Type.Kind == BodyKind::Image || shown.Type.Kind == BodyKind::Binary) {
        shown.RawBody = std::make_shared<const std::string>(entry.Body);
    }
    return shown;
}

bool HoldsMaskedCredentials(std::string_view requestText) {
    for (const std::string_view line : SplitLines(requestText)) {
        const bool credential = IsHeaderNamed(line, "Authorization") ||
                                IsHeaderNamed(line, "Proxy-Authorization") ||
                                IsHeaderNamed(line, "Cookie");
        if (credential && TrimControls(line).ends_with("***")) {
            return true;
        }
    }
    return false;
}

std::string RequestTextToSendAgain(const HistoryEntry& entry) {
    if (ReadsAsHttpFile(entry.File, entry.RequestText) && !ReadsAsHttpFile({}, entry.RequestText)) {
        return std::string("# Sent again from the history\r\n").append(entry.RequestText);
    }
    return entry.RequestText;
}
