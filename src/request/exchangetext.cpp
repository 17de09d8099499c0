/*
 * Renders recorded hops as the verbose exchange text and formats the durations and sizes of the
 * status bar. ExchangeText walks each hop in a fixed order: tunnel, TLS warning, request head,
 * body size, answer head, connection, protocol and frames, body notes, timings; the total comes
 * last. Only request lines, a tunnel's CONNECT lines included, pass through Masked; answer lines
 * appear as received.
 */
#include "request/exchangetext.h"

#include "text/asciitext.h"

#include <cstdio>
#include <string_view>

namespace {

// A credential header keeps its scheme word ("Basic", "Bearer"); the secret after it goes.
std::string Masked(std::string_view line) {
    // Only the text after the first space counts as secret: "Authorization: Bearer abc" becomes
    // "Authorization: Bearer ***", while a one-word value "Authorization: abc" becomes
    // "Authorization: ***".
    if (!IsHeaderNamed(line, "Authorization") && !IsHeaderNamed(line, "Proxy-Authorization")) {
        return std::string(line);
    }
    const std::size_t colon = line.find(':');
    const std::string_view value = TrimControls(line.substr(colon + 1));
    const std::size_t blank = value.find(' ');
    const std::string_view scheme = blank == std::string_view::npos ? "" : value.substr(0, blank);
    return std::string(line.substr(0, colon + 1)) + " " +
           (scheme.empty() ? std::string() : std::string(scheme) + " ") + "***";
}

void AppendLines(std::string& text, std::string_view prefix, std::string_view lines) {
    for (const std::string_view line : SplitLines(lines)) {
        text.append(prefix).append(line).append("\r\n");
    }
}

// How the answer's body was decoded, or why not, and the trailer lines that followed it.
void AppendBodyNotes(std::string& text, const ExchangeHop& hop) {
    const BodyDecoding& decoding = hop.Decoding;
    if (!decoding.From.empty()) {
        text.append("* Body decoded from ")
            .append(decoding.From)
            .append(", ")
            .append(SizeText(decoding.ReceivedBytes))
            .append(" -> ")
            .append(SizeText(decoding.DecodedBytes))
            .append("\r\n");
    }
    if (!decoding.NotDecoded.empty()) {
        text.append("* Body left as received: ").append(decoding.NotDecoded).append("\r\n");
    }
    if (!hop.ResponseTrailers.empty()) {
        text.append("* Trailers:\r\n");
        for (const std::string& line : hop.ResponseTrailers) {
            text.append("< ").append(line).append("\r\n");
        }
    }
}

// The HTTP the hop went in, when HTTP/2 was asked for, and the frames of its stream.
void AppendProtocolNotes(std::string& text, const ExchangeHop& hop) {
    if (hop.Protocol.empty()) {
        return;
    }
    text.append("* Protocol ").append(hop.Protocol).append("\r\n");
    if (!hop.FramesSent.empty()) {
        text.append("* Frames sent: ").append(hop.FramesSent).append("\r\n");
    }
    if (!hop.FramesReceived.empty()) {
        text.append("* Frames received: ").append(hop.FramesReceived).append("\r\n");
    }
}

std::string Milliseconds(std::chrono::microseconds duration) {
    char buffer[32];
    // Always one decimal place: 1500 microseconds prints "1.5 ms".
    std::snprintf(buffer, sizeof buffer, "%.1f ms", static_cast<double>(duration.count()) / 1000);
    return buffer;
}

} // namespace

std::string ExchangeText(const std::vector<ExchangeHop>& hops, std::chrono::microseconds total,
                         bool revealSecrets) {
    std::string text;
    const auto appendRequest = [&text, revealSecrets](std::string_view head) {
        for (const std::string_view line : SplitLines(head)) {
            text.append("> ")
                .append(revealSecrets ? std::string(line) : Masked(line))
                .append("\r\n");
        }
    };
    for (const ExchangeHop& hop : hops) {
        // Tunnel lines come before the TLS note and the request, since the CONNECT went first.
        if (!hop.TunnelHead.empty()) {
            appendRequest(hop.TunnelHead);
            AppendLines(text, "< ", hop.TunnelStatusLine);
        }
        if (hop.TlsNotVerified) {
            text.append("* ").append(TlsNotVerifiedText).append("\r\n");
        }
        appendRequest(hop.RequestHead);
        if (hop.RequestBodyBytes > 0) {
            text.append("* ")
                .append(std::to_string(hop.RequestBodyBytes))
                .append(" body bytes sent\r\n");
        }
        AppendLines(text, "< ", hop.StatusLine);
        for (const std::string& line : hop.ResponseHeaders) {
            text.append("< ").append(line).append("\r\n");
        }
        if (!hop.RemoteAddress.empty()) {
            text.append(hop.ReusedConnection ? "* Reused connection to " : "* Connected to ")
                .append(hop.RemoteAddress)
                .append("\r\n");
        }
        AppendProtocolNotes(text, hop);
        AppendBodyNotes(text, hop);
        const HopTimings& t = hop.Timings;
        text.append("* lookup ").append(Milliseconds(t.Lookup));
        text.append(", connect ").append(Milliseconds(t.Connect));
        // TLS time shows only when nonzero, so plain HTTP hops leave it out.
        if (t.Tls.count() > 0) {
            text.append(", TLS ").append(Milliseconds(t.Tls));
        }
        text.append(", first byte ").append(Milliseconds(t.FirstByte));
        text.append(", download ").append(Milliseconds(t.Download)).append("\r\n");
    }
    text.append("* total ").append(Milliseconds(total)).append("\r\n");
    return text;
}

std::string FailureReasonText(std::string_view reason) {
    // An empty reason gives empty text, so appending it adds nothing.
    return reason.empty() ? std::string() : "* " + std::string(reason) + "\r\n";
}

std::string DurationText(std::chrono::microseconds duration) {
    char buffer[32];
    const double milliseconds = static_cast<double>(duration.count()) / 1000;
    // 1,234,000 microseconds gives "1.2 s", 184,300 gives "184 ms" with no decimal, and 400 gives
    // "0.4 ms".
    if (milliseconds >= 1000) {
        std::snprintf(buffer, sizeof buffer, "%.1f s", milliseconds / 1000);
    } else if (milliseconds >= 10) {
        std::snprintf(buffer, sizeof buffer, "%.0f ms", milliseconds);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f ms", milliseconds);
    }
    return buffer;
}

std::string SizeText(std::size_t bytes) {
    char buffer[32];
    // Binary units: 12,700 bytes prints "12.4 KB"; under 1024 the exact byte count prints.
    if (bytes < 1024) {
        std::snprintf(buffer, sizeof buffer, "%zu B", bytes);
    } else if (bytes < 1024 * 1024) {
        std::snprintf(buffer, sizeof buffer, "%.1f KB", static_cast<double>(bytes) / 1024);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    }
    return buffer;
}

std::string AnswerSummary(std::string_view statusLine, std::chrono::microseconds total,
                          std::size_t bodyBytes) {
    // Everything after the first space is kept; a line with no space is kept whole, since npos
    // plus one wraps to zero. The separators are U+00B7 middle dots.
    return std::string(statusLine.substr(statusLine.find(' ') + 1))
        .append(" \u00B7 ")
        .append(DurationText(total))
        .append(" \u00B7 ")
        .append(SizeText(bodyBytes));
}
