#pragma once

#include "signin/awsscope.h"
#include "signin/signinheader.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

struct AwsCredentials {
    std::string AccessKeyId;
    std::string SecretKey;
    // Temporary credentials come with a session token; long-term keys have none.
    std::string SessionToken = {};
};

// A request as it will be sent.
struct AwsRequest {
    std::string Method;
    // "http" or "https": the port that goes without saying.
    std::string Scheme;
    // As in the URL, with the brackets of an IPv6 address.
    std::string Host;
    // Empty when the URL names none.
    std::string Port;
    // As sent on the request line, percent-encoded; the query apart, without its "?".
    std::string Path;
    std::string Query;
    // The headers as sent, in order. A Host header here is signed as it stands; without one,
    // the host and the port (when it is not the scheme's default) are signed, and the request
    // must send that Host.
    std::vector<SignInHeader> Headers = {};
    // Viewed for the call.
    std::string_view Body = {};
};

struct AwsSignature {
    // The headers to add, each replacing any of its name: X-Amz-Date, X-Amz-Content-Sha256
    // (for S3 only), X-Amz-Security-Token (with a session token) and Authorization.
    std::vector<SignInHeader> Headers;
    // What was signed, to show with the exchange.
    std::string CanonicalRequest;
    std::string StringToSign;
    // The signature in lower-case hexadecimal.
    std::string Signature;
};

// The time as AWS writes it: "20150830T123600Z".
std::string AwsTimestamp(std::chrono::sys_seconds time);

// Signs the request with AWS Signature Version 4 (AWS4-HMAC-SHA256) at the given time. Every
// header of the request is signed but Authorization and the hop-by-hop ones, which a proxy may
// change or drop.
AwsSignature SignAwsRequest(const AwsRequest& request, const AwsCredentials& credentials,
                            const AwsScope& scope, std::chrono::sys_seconds time);
