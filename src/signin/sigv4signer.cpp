/*
 * Signs a request with AWS Signature Version 4. SignAwsRequest first builds the headers the
 * signature adds and signs them together with the request's own headers. It then builds the
 * canonical request and the string to sign, and signs with an HMAC key chained from the secret,
 * date, region and service. Authorization is appended only after the signature is known, so it is
 * never a signed header.
 */
#include "signin/sigv4signer.h"

#include "signin/hashes.h"
#include "signin/sigv4canonical.h"
#include "text/asciitext.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::string_view Algorithm = "AWS4-HMAC-SHA256";

// Headers the signature adds itself, and those a proxy may change or drop on the way.
bool IsLeftUnsigned(std::string_view name) {
    // Compared ignoring case. The signature's own headers are dropped from the request's, so a
    // copy the caller already set cannot be joined to the added value with a comma in the
    // canonical headers.
    static constexpr std::array<std::string_view, 12> Names = {"authorization",
                                                               "x-amz-date",
                                                               "x-amz-content-sha256",
                                                               "x-amz-security-token",
                                                               "connection",
                                                               "keep-alive",
                                                               "proxy-authorization",
                                                               "proxy-connection",
                                                               "te",
                                                               "trailer",
                                                               "transfer-encoding",
                                                               "upgrade"};
    for (const std::string_view leftOut : Names) {
        if (EqualsIgnoringAsciiCase(name, leftOut)) {
            return true;
        }
    }
    return false;
}

bool IsDefaultPort(std::string_view scheme, std::string_view port) {
    return port.empty() || (EqualsIgnoringAsciiCase(scheme, "http") && port == "80") ||
           (EqualsIgnoringAsciiCase(scheme, "https") && port == "443");
}

std::string HostValue(const AwsRequest& request) {
    // An empty port and the scheme's own port are left out: "https" with "443" signs just the
    // host, while "8443" signs "host:8443".
    if (IsDefaultPort(request.Scheme, request.Port)) {
        return request.Host;
    }
    return std::string(request.Host).append(":").append(request.Port);
}

// The headers to send that are not in the request: the ones the signature needs.
std::vector<SignInHeader> AddedHeaders(const AwsCredentials& credentials, const AwsScope& scope,
                                       std::string_view timestamp, std::string_view payloadHash) {
    // X-Amz-Date is always first and carries the same timestamp as the string to sign.
    std::vector<SignInHeader> added = {{"X-Amz-Date", std::string(timestamp)}};
    // S3 refuses a request without the payload's hash, by which it checks the body it stores;
    // the other services hash the body themselves and need no header.
    if (scope.Service == "s3") {
        added.push_back({"X-Amz-Content-Sha256", std::string(payloadHash)});
    }
    if (!credentials.SessionToken.empty()) {
        added.push_back({"X-Amz-Security-Token", credentials.SessionToken});
    }
    return added;
}

std::vector<SignInHeader> SignedHeaders(const AwsRequest& request,
                                        const std::vector<SignInHeader>& added) {
    std::vector<SignInHeader> signedHeaders;
    bool hasHost = false;
    for (const SignInHeader& header : request.Headers) {
        if (!IsLeftUnsigned(header.Name)) {
            signedHeaders.push_back(header);
            // Matched ignoring case, so a "HOST" header counts and no second host is added.
            hasHost = hasHost || EqualsIgnoringAsciiCase(header.Name, "host");
        }
    }
    if (!hasHost) {
        signedHeaders.push_back({"host", HostValue(request)});
    }
    // The added headers go in after the filter, so they are signed even though their names are on
    // the left-unsigned list.
    signedHeaders.insert(signedHeaders.end(), added.begin(), added.end());
    return signedHeaders;
}

std::string SigningKey(const AwsCredentials& credentials, const AwsScope& scope,
                       std::string_view date) {
    // Each step keys HMAC-SHA-256 with the 32 raw bytes of the step before, never their
    // hexadecimal form; only the first key is the text "AWS4" followed by the secret.
    const std::string dateKey = HmacSha256(std::string("AWS4").append(credentials.SecretKey), date);
    const std::string regionKey = HmacSha256(dateKey, scope.Region);
    const std::string serviceKey = HmacSha256(regionKey, scope.Service);
    return HmacSha256(serviceKey, "aws4_request");
}

} // namespace

std::string AwsTimestamp(std::chrono::sys_seconds time) {
    // Flooring instead of truncating keeps a time before the epoch on its own day, so time - day
    // always lies from zero to just under 24 hours.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

AwsSignature SignAwsRequest(const AwsRequest& request, const AwsCredentials& credentials,
                            const AwsScope& scope, std::chrono::sys_seconds time) {
    const std::string timestamp = AwsTimestamp(time);
    // With a four-digit year, the first eight characters are the day that goes into the credential
    // scope and the signing key.
    const std::string date = timestamp.substr(0, 8);
    // This hash ends the canonical request and, for S3, is also sent in X-Amz-Content-Sha256; an
    // empty body hashes the empty string.
    const std::string payloadHash = Sha256Hex(request.Body);
    AwsSignature signature;
    // Built before canonicalization because the signed headers include them.
    signature.Headers = AddedHeaders(credentials, scope, timestamp, payloadHash);

    const AwsCanonicalHeaders headers =
        AwsCanonicalizeHeaders(SignedHeaders(request, signature.Headers));
    // Six lines: method, canonical path, canonical query, the header lines, the signed names and
    // the payload hash. The header lines already end with a newline, so a blank line follows them.
    signature.CanonicalRequest = std::string(request.Method)
                                     .append("\n")
                                     .append(AwsCanonicalPath(request.Path, scope.Service == "s3"))
                                     .append("\n")
                                     .append(AwsCanonicalQuery(request.Query))
                                     .append("\n")
                                     .append(headers.Lines)
                                     .append("\n")
                                     .append(headers.SignedNames)
                                     .append("\n")
                                     .append(payloadHash);

    // For example "20150830/us-east-1/s3/aws4_request"; the Authorization value repeats it after
    // the access key id.
    const std::string credentialScope = std::string(date)
                                            .append("/")
                                            .append(scope.Region)
                                            .append("/")
                                            .append(scope.Service)
                                            .append("/aws4_request");
    signature.StringToSign = std::string(Algorithm)
                                 .append("\n")
                                 .append(timestamp)
                                 .append("\n")
                                 .append(credentialScope)
                                 .append("\n")
                                 .append(Sha256Hex(signature.CanonicalRequest));
    // Only the final signature is turned into hexadecimal; the chained key and the HMAC stay raw
    // bytes until LowerHex.
    signature.Signature =
        LowerHex(HmacSha256(SigningKey(credentials, scope, date), signature.StringToSign));

    // Pushed last, after the signature exists, so it never reaches the canonical headers;
    // SignedHeaders repeats the names that were signed.
    signature.Headers.push_back({"Authorization", std::string(Algorithm)
                                                      .append(" Credential=")
                                                      .append(credentials.AccessKeyId)
                                                      .append("/")
                                                      .append(credentialScope)
                                                      .append(", SignedHeaders=")
                                                      .append(headers.SignedNames)
                                                      .append(", Signature=")
                                                      .append(signature.Signature)});
    return signature;
}
