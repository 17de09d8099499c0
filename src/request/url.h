#pragma once

#include <string>
#include <string_view>

// The parts of a URL exactly as written: nothing is percent-decoded.
struct Url {
    // The leading run of letters, digits, "+", "-" and "." when a colon ends it, else empty.
    std::string Scheme;
    bool HasAuthority = false;
    std::string Authority;
    bool HasUserInfo = false;
    std::string User;
    std::string Password;
    bool HasPassword = false;
    // With the brackets of an IPv6 literal.
    std::string Host;
    // Empty when the URL states no port.
    std::string Port;
    std::string Path;
    bool HasQuery = false;
    std::string Query;
    bool HasFragment = false;
    std::string Fragment;
};

Url SplitUrl(std::string_view text);

// What is wrong with a host in brackets, to follow "URL has " in a message: "an invalid IPv6
// address", or "an IPv6 zone id, which is not supported" ("[fe80::1%25eth0]" names a network
// interface of this machine). Empty for an IPv6 address in brackets and for a host without them.
std::string_view BracketedHostFault(std::string_view host);

// Resolves a reference (a redirect's Location) against the URL it was received for.
std::string ResolveReference(std::string_view base, std::string_view reference);

// The URL with a password written in it replaced by "***", for texts a user sees.
std::string MaskUrlPassword(std::string_view text);
