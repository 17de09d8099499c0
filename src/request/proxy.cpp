/*
 * Turns a proxy URL into an address and optional Basic credentials, then opens a CONNECT tunnel
 * through it over a socket already connected to that address. ParseProxy runs first, and its Proxy
 * feeds OpenTunnel and the messages. OpenTunnel writes the CONNECT head, records it on the hop,
 * reads the answer head byte by byte and accepts only a 2xx status line.
 */
#include "request/proxy.h"

#include "request/base64.h"
#include "request/url.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <charconv>
#include <optional>

namespace {

// The port used when the proxy URL names none.
constexpr std::uint16_t DefaultProxyPort = 1080;
// Far more than any proxy's answer to CONNECT needs.
constexpr std::size_t MaxTunnelAnswer = 16 * 1024;

std::uint16_t ProxyPort(const Url& url, const std::string& shown) {
    if (url.Port.empty()) {
        return DefaultProxyPort;
    }
    unsigned port = 0;
    const char* end = url.Port.data() + url.Port.size();
    const auto [stop, error] = std::from_chars(url.Port.data(), end, port);
    // A port with text after its digits, such as "8080x", stops early, so stop differs from end
    // and the port is refused, as are 0 and anything above 65535.
    if (error != std::errc() || stop != end || port == 0 || port > 65535) {
        throw Failure("Proxy URL has an invalid port: \"" + shown + "\"");
    }
    return static_cast<std::uint16_t>(port);
}

// The proxy's answer head, up to and with its empty line, read a byte at a time so that
// nothing of the tunnel's own traffic is taken.
std::string ReadTunnelAnswer(TcpSocket& socket, const Proxy& proxy) {
    std::string head;
    while (!head.ends_with("\r\n\r\n")) {
        // The cap is checked before each byte, so a head never grows past MaxTunnelAnswer bytes.
        if (head.size() >= MaxTunnelAnswer) {
            throw Failure("Proxy " + proxy.Address.Label() + " sent no valid answer to CONNECT");
        }
        char byte = 0;
        const std::optional<std::size_t> received =
            socket.ReadSome(&byte, 1, socket.ConnectDeadline());
        if (!received) {
            throw Failure("Connection to " + proxy.Address.Label() + " timed out.");
        }
        if (*received == 0) {
            throw Failure(ProxyClosedMessage(proxy));
        }
        head.push_back(byte);
    }
    return head;
}

} // namespace

Proxy ParseProxy(const std::string& text) {
    const Url url = SplitUrl(text);
    const std::string shown = MaskUrlPassword(text);
    // A URL without "//", such as "http:host", has no authority and is refused.
    if (!EqualsIgnoringAsciiCase(url.Scheme, "http") || !url.HasAuthority) {
        throw Failure("Proxy URL must start with http:// (got \"" + shown + "\")");
    }
    if (url.Host.empty()) {
        throw Failure("Proxy URL has no host name: \"" + shown + "\"");
    }
    if (const std::string_view fault = BracketedHostFault(url.Host); !fault.empty()) {
        std::string message = "Proxy URL has ";
        message.append(fault).append(": \"").append(shown).append("\"");
        throw Failure(message);
    }
    Proxy proxy{{url.Host, ProxyPort(url, shown)}, {}};
    if (url.HasUserInfo && (!url.User.empty() || url.HasPassword)) {
        proxy.Authorization = "Basic " + Base64(url.User + ":" + url.Password);
    }
    return proxy;
}

std::string ProxyClosedMessage(const Proxy& proxy) {
    return "Proxy " + proxy.Address.Label() + " closed the connection without answering.";
}

void OpenTunnel(TcpSocket& socket, const Proxy& proxy, const Endpoint& origin, ExchangeHop& hop) {
    const std::string target = origin.Label();
    // The hop keeps the head without its closing empty line, which is added only when the head is
    // written.
    hop.TunnelHead = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!proxy.Authorization.empty()) {
        hop.TunnelHead.append("Proxy-Authorization: ").append(proxy.Authorization).append("\r\n");
    }
    if (!socket.WriteAll(hop.TunnelHead + "\r\n")) {
        throw Failure(ProxyClosedMessage(proxy));
    }
    const std::string answer = ReadTunnelAnswer(socket, proxy);
    hop.TunnelStatusLine = answer.substr(0, answer.find("\r\n"));
    // "HTTP/1.1 200 Connection established"
    const std::string_view line = hop.TunnelStatusLine;
    // In "HTTP/1.1 200 Connection established" index 8 is the space and index 9 the status's first
    // digit. Needing at least 12 characters makes sure the three digits are there.
    const bool valid = line.starts_with("HTTP/1.") && line.size() >= 12 && line[8] == ' ';
    if (!valid) {
        throw Failure("Proxy " + proxy.Address.Label() + " sent no valid answer to CONNECT: \"" +
                      EscapeControlBytes(line) + "\"");
    }
    // Any 2xx status opens the tunnel. Any other is shown from its status code on, with control
    // bytes escaped.
    if (line[9] != '2') {
        throw Failure("Proxy " + proxy.Address.Label() + " refused the tunnel to " + target + ": " +
                      EscapeControlBytes(line.substr(9)));
    }
}
