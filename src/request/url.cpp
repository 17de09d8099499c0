#include "request/url.h"

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>

namespace {

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The scheme's length, without its colon, or npos when the text has no scheme.
std::size_t SchemeLength(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && IsSchemeChar(text[length])) {
        ++length;
    }
    return length < text.size() && text[length] == ':' ? length : std::string_view::npos;
}

void SplitAuthority(std::string_view authority, Url& url) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        url.HasUserInfo = true;
        url.User = userInfo.substr(0, colon);
        if (colon != std::string_view::npos) {
            url.HasPassword = true;
            url.Password = userInfo.substr(colon + 1);
        }
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = 0;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        hostEnd = close == std::string_view::npos ? authority.size() : close + 1;
        // Anything but a port after the brackets is taken as part of the host, which then fails
        // the check of bracketed hosts rather than being dropped.
        if (hostEnd < authority.size() && authority[hostEnd] != ':') {
            hostEnd = authority.size();
        }
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    url.Host = authority.substr(0, hostEnd);
    if (hostEnd < authority.size() && authority[hostEnd] == ':') {
        url.Port = authority.substr(hostEnd + 1);
    }
}

// RFC 3986, 5.2.4: removes "." and ".." segments.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            output.erase(std::min(output.rfind('/'), output.size()));
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t next = input.find('/', 1);
            const std::size_t length = std::min(next, input.size());
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// RFC 3986, 5.2.3: the reference's path in place of the last segment of the base path.
std::string MergePaths(const Url& base, std::string_view referencePath) {
    std::string merged;
    if (base.HasAuthority && base.Path.empty()) {
        merged = "/";
    } else {
        const std::size_t slash = base.Path.rfind('/');
        merged = base.Path.substr(0, slash == std::string::npos ? 0 : slash + 1);
    }
    merged.append(referencePath);
    return merged;
}

} // namespace

Url SplitUrl(std::string_view text) {
    Url url;
    const std::size_t schemeLength = SchemeLength(text);
    if (schemeLength != std::string_view::npos) {
        url.Scheme = text.substr(0, schemeLength);
        text.remove_prefix(schemeLength + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const std::size_t end = std::min(text.find_first_of("/?#"), text.size());
        url.HasAuthority = true;
        url.Authority = text.substr(0, end);
        SplitAuthority(url.Authority, url);
        text.remove_prefix(end);
    }
    const std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        url.HasFragment = true;
        url.Fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    const std::size_t question = text.find('?');
    if (question != std::string_view::npos) {
        url.HasQuery = true;
        url.Query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    url.Path = text;
    return url;
}

std::string_view BracketedHostFault(std::string_view host) {
    if (!host.starts_with('[')) {
        return {};
    }
    if (host.size() < 2 || !host.ends_with(']')) {
        return "an invalid IPv6 address";
    }
    const std::string_view inside = host.substr(1, host.size() - 2);
    const std::string address(inside.substr(0, inside.find('%')));
    in6_addr parsed{};
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1) {
        return "an invalid IPv6 address";
    }
    return address.size() < inside.size() ? "an IPv6 zone id, which is not supported"
                                          : std::string_view();
}

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const Url ref = SplitUrl(reference);
    if (!ref.Scheme.empty() && std::isalpha(static_cast<unsigned char>(ref.Scheme[0]))) {
        return std::string(reference);
    }
    const Url from = SplitUrl(base);
    std::string authority = from.Authority;
    std::string path;
    bool hasQuery = ref.HasQuery;
    std::string query = ref.Query;
    if (ref.HasAuthority) {
        authority = ref.Authority;
        path = RemoveDotSegments(ref.Path);
    } else if (ref.Path.empty()) {
        path = from.Path;
        if (!ref.HasQuery) {
            hasQuery = from.HasQuery;
            query = from.Query;
        }
    } else if (ref.Path.starts_with('/')) {
        path = RemoveDotSegments(ref.Path);
    } else {
        path = RemoveDotSegments(MergePaths(from, ref.Path));
    }

    std::string target = from.Scheme + "://" + authority + path;
    if (hasQuery) {
        target.append("?").append(query);
    }
    if (ref.HasFragment) {
        target.append("#").append(ref.Fragment);
    }
    return target;
}

std::string MaskUrlPassword(std::string_view text) {
    const Url url = SplitUrl(text);
    if (!url.HasPassword || url.Password.empty()) {
        return std::string(text);
    }
    // The authority follows the first "//"; its user information runs up to the first colon.
    const std::size_t authorityStart = text.find("//") + 2;
    const std::size_t passwordStart = authorityStart + url.User.size() + 1;
    std::string masked(text);
    masked.replace(passwordStart, url.Password.size(), "***");
    return masked;
}
