#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One cookie a server set, as it is stored.
struct Cookie {
    std::string Name;
    std::string Value;
    // Lower case, without a leading dot.
    std::string Domain;
    std::string Path;
    // Sent to the host that set it only, not to its subdomains.
    bool HostOnly = true;
    bool Secure = false;
    bool HttpOnly = false;
    // None for a cookie that lives as long as the jar.
    std::optional<std::chrono::system_clock::time_point> Expires;
    std::chrono::system_clock::time_point Created{};

    bool operator==(const Cookie&) const = default;
};

// Where a request goes, as far as cookies care.
struct CookieTarget {
    bool Secure = false;
    // The host name or address, without a port, IPv6 addresses in brackets.
    std::string Host;
    std::string Path = "/";
};

// The cookies of one run of requests, kept and sent as browsers do: each cookie goes back
// to the host (or, with a Domain attribute, the domain) that set it, below its path, over
// HTTPS only when it is Secure, until it expires. A request's thread and the window may use
// it at once.
class CookieJar {
public:
    using Clock = std::chrono::system_clock;

    // Takes the value of one Set-Cookie line of an answer to a request to `target`. A cookie
    // the request's host may not set (another domain) is ignored; one with a past expiry
    // deletes the cookie it replaces.
    void Take(std::string_view setCookie, const CookieTarget& target, Clock::time_point now);
    // The value of the Cookie header for a request to `target`: "name=value" pairs joined by
    // "; ", longer paths first; empty when no cookie goes there.
    std::string HeaderFor(const CookieTarget& target, Clock::time_point now) const;

    // The cookies kept, in the order they were first set; expired ones are left out.
    std::vector<Cookie> Cookies(Clock::time_point now) const;
    void Clear();

    // The jar in the Netscape cookie file format that curl reads and writes: one cookie a
    // line, fields separated by tabs, "#HttpOnly_" before the domain of an HttpOnly cookie.
    // Reading adds the file's cookies that have not expired; comment and broken lines are
    // skipped.
    void Read(std::istream& in, Clock::time_point now);
    void Write(std::ostream& out, Clock::time_point now) const;

private:
    void Store(Cookie cookie, Clock::time_point now);
    std::vector<Cookie> LiveCookies(Clock::time_point now) const;

    mutable std::mutex Lock;
    std::vector<Cookie> Kept;
};

// A date of a cookie's Expires attribute, read as browsers read it; none when it is no date.
std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text);
