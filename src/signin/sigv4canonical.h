#pragma once

#include "signin/signinheader.h"

#include <string>
#include <string_view>
#include <vector>

// The parts of an AWS Signature Version 4 canonical request, each exactly as the AWS
// documentation describes it.

// Every byte but the unreserved characters of RFC 3986 (letters, digits, "-", ".", "_", "~")
// as "%" and two upper-case hexadecimal digits; "/" too unless keepSlashes.
std::string AwsUriEncode(std::string_view bytes, bool keepSlashes);

// The canonical URI of a path as sent on the request line (already percent-encoded). Every
// service but S3 wants it with "." and ".." segments and repeated slashes removed and then
// encoded once more, so that "%20" becomes "%2520". S3 wants the path as it names the object:
// encoded once, nothing removed. An empty path is "/".
std::string AwsCanonicalPath(std::string_view path, bool forS3);

// The canonical query string of a query as written (without "?"): each parameter's name and
// value decoded and encoded again with AwsUriEncode, sorted by name, then by value, and
// joined with "&"; a name without "=" gets an empty value. A "+" is taken as itself.
std::string AwsCanonicalQuery(std::string_view query);

// The header part of a canonical request.
struct AwsCanonicalHeaders {
    // "name:value\n" for each name, in order.
    std::string Lines;
    // The names joined with ";".
    std::string SignedNames;
};

// Names in lower case, sorted; values trimmed, their inner runs of blanks folded to one space,
// and the values of headers of one name joined with "," in their order.
AwsCanonicalHeaders AwsCanonicalizeHeaders(const std::vector<SignInHeader>& headers);
