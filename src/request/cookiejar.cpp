/*
 * Keeps the cookies that answers set and picks the ones each request sends back, judging domain,
 * path, Secure and expiry. Take parses a Set-Cookie value, checks its Domain against the request
 * host and hands the cookie to Store; Read does the same for each line of a Netscape cookie file,
 * and ParseCookieDate reads Expires dates token by token. Store replaces a cookie with the same
 * name, domain and path in its place, so Kept stays in the order cookies were first set, which
 * HeaderFor relies on for ties. Every public method takes the mutex before touching Kept; Store
 * and LiveCookies expect it to be held already. Expiry is always judged against the caller's
 * `now`, and expired cookies stay in Kept until they are replaced or cleared.
 */
#include "request/cookiejar.h"

#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <iterator>
#include <utility>

namespace {

using Clock = std::chrono::system_clock;

// Splits at the first `separator`: the trimmed text before it and after it (none after when
// the separator is missing).
std::pair<std::string_view, std::optional<std::string_view>> SplitAt(std::string_view text,
                                                                     char separator) {
    // Only the first separator splits, so "a=b=c" gives "a" and "b=c"; "a=" gives an empty value,
    // not none.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return {TrimControls(text), std::nullopt};
    }
    return {TrimControls(text.substr(0, at)), TrimControls(text.substr(at + 1))};
}

bool IsIpAddress(std::string_view host) {
    // A colon or bracket marks IPv6, and a host made only of digits and dots counts as IPv4; such
    // a host never matches a domain by suffix.
    return host.find(':') != std::string_view::npos || host.starts_with('[') ||
           std::all_of(host.begin(), host.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Whether a host lies in a cookie's domain: it is the domain, or a name below it.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) {
        return true;
    }
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !IsIpAddress(host);
}

// Whether a request path lies at or below a cookie's path.
bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) {
        return false;
    }
    // A prefix counts only at a segment boundary: cookie path "/docs" matches "/docs" and
    // "/docs/a" but not "/docsx", and "/docs/" matches "/docs/a" through its own trailing slash.
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

// The path a cookie without a Path attribute gets: the request path up to its last "/".
std::string DefaultPath(std::string_view requestPath) {
    const std::size_t last = requestPath.rfind('/');
    // For example "/a/b/c" gives "/a/b", while "/a" (last slash at 0), a path with no slash, or
    // one not starting with "/" all give "/".
    if (!requestPath.starts_with('/') || last == 0 || last == std::string_view::npos) {
        return "/";
    }
    return std::string(requestPath.substr(0, last));
}

std::optional<long long> Integer(std::string_view text) {
    long long value = 0;
    // The whole text must be a number: empty text, spaces, a '+', trailing characters or a value
    // out of range give none; a leading '-' is accepted.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

Clock::time_point AfterSeconds(Clock::time_point now, long long seconds) {
    // Far enough for any cookie, without overflowing the clock.
    constexpr long long Century = 100LL * 366 * 24 * 3600;
    return now + std::chrono::seconds(std::min(seconds, Century));
}

bool IsDateDelimiter(char c) {
    // Delimiters are tab and every printable ASCII character other than letters, digits and ':',
    // so ':' stays inside a time token; other control bytes and bytes from 0x7F up belong to
    // tokens.
    const auto u = static_cast<unsigned char>(c);
    return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) ||
           (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The leading run of 1 to `most` digits of a token when no digit follows it; its value.
std::optional<int> LeadingDigits(std::string_view token, std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (count < token.size() && token[count] >= '0' && token[count] <= '9') {
        ++count;
    }
    // Characters after the run are allowed, so "21st" gives 21 for a day; a run longer than
    // `most`, such as "2015" where a day allows two digits, gives none.
    if (count < least || count > most) {
        return std::nullopt;
    }
    return static_cast<int>(*Integer(token.substr(0, count)));
}

struct TimeOfDay {
    int Hour;
    int Minute;
    int Second;
};

// One or two digits from the front of text, which moves past them; their value.
std::optional<int> TakeDigits(std::string_view& text) {
    std::size_t count = 0;
    // At most two digits are taken, so "123" yields 12 and leaves "3" in text.
    while (count < text.size() && count < 2 && text[count] >= '0' && text[count] <= '9') {
        ++count;
    }
    if (count == 0) {
        return std::nullopt;
    }
    const auto value = static_cast<int>(*Integer(text.substr(0, count)));
    text.remove_prefix(count);
    return value;
}

// "h:m:s" with one or two digits each, anything but a digit after it.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view token) {
    const std::optional<int> hour = TakeDigits(token);
    if (!hour || !token.starts_with(':')) {
        return std::nullopt;
    }
    token.remove_prefix(1);
    const std::optional<int> minute = TakeDigits(token);
    if (!minute || !token.starts_with(':')) {
        return std::nullopt;
    }
    token.remove_prefix(1);
    const std::optional<int> second = TakeDigits(token);
    // A third digit after the seconds rejects the token; any other trailing characters are
    // allowed.
    if (!second || (!token.empty() && token[0] >= '0' && token[0] <= '9')) {
        return std::nullopt;
    }
    return TimeOfDay{*hour, *minute, *second};
}

std::optional<int> MonthOf(std::string_view token) {
    static constexpr std::array<std::string_view, 12> Months = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3) {
        return std::nullopt;
    }
    // Only the first three letters count, case-insensitively, so "October" and "OCT" both give 10.
    const std::string prefix = ToLowerAscii(token.substr(0, 3));
    for (std::size_t index = 0; index < Months.size(); ++index) {
        if (prefix == Months[index]) {
            return static_cast<int>(index) + 1;
        }
    }
    return std::nullopt;
}

int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

} // namespace

std::optional<Clock::time_point> ParseCookieDate(std::string_view text) {
    std::optional<TimeOfDay> time;
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;
    std::size_t at = 0;
    // Each token fills the first still-empty slot it parses as, tried as time, day, month, then
    // year. Tracing "Wed, 21 Oct 2015 07:28:00 GMT": "Wed" fills nothing, "21" becomes the day,
    // "Oct" month 10, "2015" the year, "07:28:00" the time, and "GMT" is skipped.
    while (at < text.size()) {
        while (at < text.size() && IsDateDelimiter(text[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < text.size() && !IsDateDelimiter(text[end])) {
            ++end;
        }
        const std::string_view token = text.substr(at, end - at);
        at = end;
        if (token.empty()) {
            continue;
        }
        if (!time && (time = ParseTimeOfDay(token))) {
            continue;
        }
        if (!day && (day = LeadingDigits(token, 1, 2))) {
            continue;
        }
        if (!month && (month = MonthOf(token))) {
            continue;
        }
        if (!year) {
            year = LeadingDigits(token, 2, 4);
        }
    }
    if (!time || !day || !month || !year) {
        return std::nullopt;
    }
    int fullYear = *year;
    // Two-digit years pivot: 70 to 99 become 1970 to 1999 and 0 to 69 become 2000 to 2069, so "94"
    // gives 1994.
    if (fullYear >= 70 && fullYear <= 99) {
        fullYear += 1900;
    } else if (fullYear <= 69) {
        fullYear += 2000;
    }
    // Impossible dates give none: "29 Feb 2023" fails because DaysInMonth gives 28.
    if (fullYear < 1601 || *day < 1 || *day > DaysInMonth(fullYear, *month) || time->Hour > 23 ||
        time->Minute > 59 || time->Second > 59) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = fullYear - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = time->Hour;
    parts.tm_min = time->Minute;
    parts.tm_sec = time->Second;
    // timegm takes the fields as UTC.
    return Clock::from_time_t(timegm(&parts));
}

void CookieJar::Take(std::string_view setCookie, const CookieTarget& target,
                     Clock::time_point now) {
    // Only the text before the first ';' is the name-value pair; a pair without '=' or with an
    // empty name sets nothing.
    const std::size_t end = setCookie.find(';');
    const auto [name, value] = SplitAt(setCookie.substr(0, end), '=');
    if (!value || name.empty()) {
        return;
    }
    Cookie cookie;
    cookie.Name = std::string(name);
    cookie.Value = std::string(*value);
    // The request's default path holds unless a valid Path attribute replaces it.
    cookie.Path = DefaultPath(target.Path);
    const std::string host = ToLowerAscii(target.Host);
    std::optional<Clock::time_point> fromExpires;
    std::optional<Clock::time_point> fromMaxAge;
    std::string domain;
    std::string_view attributes =
        end == std::string_view::npos ? std::string_view() : setCookie.substr(end + 1);
    // Unknown attributes are skipped; when one repeats, the last valid value wins, and an empty
    // Domain leaves an earlier one in place.
    while (!attributes.empty()) {
        const std::size_t next = attributes.find(';');
        const auto [key, argument] = SplitAt(attributes.substr(0, next), '=');
        attributes =
            next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
        const std::string_view text = argument.value_or(std::string_view());
        if (EqualsIgnoringAsciiCase(key, "expires")) {
            if (const std::optional<Clock::time_point> date = ParseCookieDate(text)) {
                fromExpires = date;
            }
        } else if (EqualsIgnoringAsciiCase(key, "max-age")) {
            if (const std::optional<long long> seconds = Integer(text)) {
                // Zero or a negative Max-Age becomes the earliest time point, which Store treats
                // as expired, deleting the stored cookie it matches.
                fromMaxAge = *seconds <= 0 ? Clock::time_point::min() : AfterSeconds(now, *seconds);
            }
        } else if (EqualsIgnoringAsciiCase(key, "domain") && !text.empty()) {
            domain = ToLowerAscii(text.starts_with('.') ? text.substr(1) : text);
        } else if (EqualsIgnoringAsciiCase(key, "path")) {
            // A Path that does not start with "/", an empty one included, falls back to the
            // default path.
            cookie.Path = text.starts_with('/') ? std::string(text) : DefaultPath(target.Path);
        } else if (EqualsIgnoringAsciiCase(key, "secure")) {
            cookie.Secure = true;
        } else if (EqualsIgnoringAsciiCase(key, "httponly")) {
            cookie.HttpOnly = true;
        }
    }
    // Max-Age outranks Expires whatever their order in the line; with neither, the cookie has no
    // expiry.
    cookie.Expires = fromMaxAge ? fromMaxAge : fromExpires;
    // On host "api.example.com", "Domain=.Example.com" becomes "example.com" and is shared with
    // subdomains, while "Domain=other.com" drops the whole cookie.
    if (domain.empty()) {
        cookie.Domain = host;
    } else if (domain == host ||
               (DomainMatches(host, domain) && domain.find('.') != std::string::npos)) {
        // A parent domain of one label ("com") would reach every site under it.
        cookie.Domain = domain;
        cookie.HostOnly = false;
    } else {
        return;
    }
    // Parsing runs without the lock; only the change to Kept is guarded.
    const std::lock_guard<std::mutex> guard(Lock);
    Store(std::move(cookie), now);
}

// Caller holds Lock. A match keeps its place and its Created time; an expired cookie deletes its
// match or, with none, is dropped.
void CookieJar::Store(Cookie cookie, Clock::time_point now) {
    const auto same = std::find_if(Kept.begin(), Kept.end(), [&](const Cookie& kept) {
        return kept.Name == cookie.Name && kept.Domain == cookie.Domain && kept.Path == cookie.Path;
    });
    const bool expired = cookie.Expires && *cookie.Expires <= now;
    if (same != Kept.end()) {
        if (expired) {
            Kept.erase(same);
            return;
        }
        cookie.Created = same->Created;
        *same = std::move(cookie);
        return;
    }
    if (!expired) {
        cookie.Created = now;
        Kept.push_back(std::move(cookie));
    }
}

std::string CookieJar::HeaderFor(const CookieTarget& target, Clock::time_point now) const {
    const std::string host = ToLowerAscii(target.Host);
    const std::lock_guard<std::mutex> guard(Lock);
    std::vector<const Cookie*> sent;
    for (const Cookie& cookie : Kept) {
        // A host-only cookie needs the exact host, a domain cookie also goes below its domain;
        // Secure cookies go only to a secure target, and HttpOnly does not affect sending.
        const bool hostMatches =
            cookie.HostOnly ? host == cookie.Domain : DomainMatches(host, cookie.Domain);
        if (hostMatches && PathMatches(target.Path, cookie.Path) &&
            (target.Secure || !cookie.Secure) && (!cookie.Expires || *cookie.Expires > now)) {
            sent.push_back(&cookie);
        }
    }
    // Longer paths first; among equal ones the older cookie first, as the jar keeps them.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        return a->Path.size() > b->Path.size();
    });
    std::string header;
    for (const Cookie* cookie : sent) {
        if (!header.empty()) {
            header.append("; ");
        }
        header.append(cookie->Name).append("=").append(cookie->Value);
    }
    return header;
}

std::vector<Cookie> CookieJar::Cookies(Clock::time_point now) const {
    const std::lock_guard<std::mutex> guard(Lock);
    return LiveCookies(now);
}

void CookieJar::Clear() {
    const std::lock_guard<std::mutex> guard(Lock);
    Kept.clear();
}

// Runs under the caller's lock; a cookie with no expiry always counts as live.
std::vector<Cookie> CookieJar::LiveCookies(Clock::time_point now) const {
    std::vector<Cookie> live;
    std::copy_if(Kept.begin(), Kept.end(), std::back_inserter(live),
                 [now](const Cookie& cookie) { return !cookie.Expires || *cookie.Expires > now; });
    return live;
}

void CookieJar::Read(std::istream& in, Clock::time_point now) {
    constexpr std::string_view HttpOnlyPrefix = "#HttpOnly_";
    std::string line;
    // CR LF line endings are accepted. A "#HttpOnly_" line is a cookie, not a comment; other '#'
    // lines and empty ones are skipped.
    while (std::getline(in, line)) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        std::string_view rest = line;
        const bool httpOnly = rest.starts_with(HttpOnlyPrefix);
        if (httpOnly) {
            rest.remove_prefix(HttpOnlyPrefix.size());
        } else if (rest.empty() || rest.starts_with('#')) {
            continue;
        }
        std::vector<std::string_view> fields;
        for (std::size_t tab;
             fields.size() < 6 && (tab = rest.find('\t')) != std::string_view::npos;) {
            fields.push_back(rest.substr(0, tab));
            rest.remove_prefix(tab + 1);
        }
        fields.push_back(rest);
        const std::optional<long long> expires =
            fields.size() == 7 ? Integer(fields[4]) : std::nullopt;
        if (!expires || fields[0].empty() || fields[5].empty()) {
            continue;
        }
        Cookie cookie;
        // The flag field alone decides HostOnly; a leading dot is only stripped.
        cookie.Domain = ToLowerAscii(fields[0].starts_with('.') ? fields[0].substr(1) : fields[0]);
        cookie.HostOnly = fields[1] != "TRUE";
        cookie.Path = std::string(fields[2]);
        cookie.Secure = fields[3] == "TRUE";
        cookie.HttpOnly = httpOnly;
        // An expiry of 0 reads back as a cookie with no expiry.
        if (*expires != 0) {
            cookie.Expires = Clock::from_time_t(static_cast<std::time_t>(*expires));
        }
        cookie.Name = std::string(fields[5]);
        cookie.Value = std::string(fields[6]);
        // The lock is taken per line, so other callers can interleave with a long read; Store
        // drops cookies already expired at `now` and sets Created to `now`.
        const std::lock_guard<std::mutex> guard(Lock);
        Store(std::move(cookie), now);
    }
}

void CookieJar::Write(std::ostream& out, Clock::time_point now) const {
    out << "# Netscape HTTP Cookie File\n";
    // Cookies(now) takes the lock and leaves expired cookies out; a shared cookie is written with
    // a leading dot and TRUE, which Read turns back, and Created is not written.
    for (const Cookie& cookie : Cookies(now)) {
        const long long expires =
            cookie.Expires ? static_cast<long long>(Clock::to_time_t(*cookie.Expires)) : 0;
        out << (cookie.HttpOnly ? "#HttpOnly_" : "") << (cookie.HostOnly ? "" : ".")
            << cookie.Domain << '\t' << (cookie.HostOnly ? "FALSE" : "TRUE") << '\t' << cookie.Path
            << '\t' << (cookie.Secure ? "TRUE" : "FALSE") << '\t' << expires << '\t' << cookie.Name
            << '\t' << cookie.Value << '\n';
    }
}
