/*
 * Prepares a request that is about to be sent for the AWS signer. It resolves the credential
 * scope, copies the method, URL parts, headers and body into an AwsRequest, signs it at the
 * current second, and sets the resulting headers on the caller's list.
 */
#include "request/awssigning.h"

#include "request/url.h"
#include "text/failure.h"

#include <chrono>
#include <variant>

void SignForAws(const AwsSigning& signing, std::string_view method, const Url& target,
                HeaderList& headers, const std::string* body) {
    std::variant<AwsScope, std::string> scope =
        AwsScopeFor(target.Host, signing.Region, signing.Service);
    if (const auto* problem = std::get_if<std::string>(&scope)) {
        throw Failure(*problem);
    }
    AwsRequest request{std::string(method),
                       target.Scheme,
                       target.Host,
                       target.Port,
                       target.Path.starts_with('/') ? target.Path : "/" + target.Path,
                       target.Query};
    // The Host line goes first on the wire, written from the URL as it stands.
    request.Headers.push_back(
        {"Host", target.Port.empty() ? target.Host : target.Host + ":" + target.Port});
    for (const std::string& entry : headers) {
        const std::size_t colon = entry.find(':');
        // Header entries without a colon are left out of what is signed.
        if (colon != std::string::npos) {
            request.Headers.push_back({entry.substr(0, colon), entry.substr(colon + 1)});
        }
    }
    if (body != nullptr) {
        request.Body = *body;
    }
    // Cut to whole seconds, since the SigV4 timestamp has no fractional part.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (const SignInHeader& header :
         SignAwsRequest(request, signing.Credentials, std::get<AwsScope>(scope), now).Headers) {
        headers.SetHeader(header.Name, header.Value);
    }
}
