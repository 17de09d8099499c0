/*
 * Runs the HTTP side of one sign-in. It POSTs forms to the token URL with the client's
 * credentials, turns the answer into tokens or a Failure that names the step, and waits between
 * polls. Every exchange it makes is appended to the caller's hop list with the Authorization value
 * cut to its scheme. Options copied in the constructor carry the cancel signal. Post checks that
 * signal on failure, and Wait uses it to end a pause early.
 */
#include "oauth/signinrun.h"

#include "request/base64.h"
#include "request/cancelsignal.h"
#include "request/readywait.h"
#include "text/percentencoding.h"

#include <poll.h>
#include <thread>

namespace {

// The head with the value of its Authorization line cut to the scheme: the client's secret
// is not shown with the sign-in's requests.
std::string MaskAuthorization(std::string_view head) {
    // Each line is kept with its CRLF, so the masked head has the same line layout as the
    // original. A last line with no CRLF is taken whole, since next is then the rest of the head.
    std::string masked;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::size_t next = end == std::string_view::npos ? head.size() : end + 2;
        const std::string_view line = head.substr(0, next);
        // For "Authorization: Basic abc==\r\n" the value is " Basic abc==\r\n". scheme is 1 and
        // schemeEnd is 6, so the line becomes "Authorization: Basic ***\r\n". A value that is all
        // spaces keeps no scheme: "Authorization:  ***".
        if (IsHeaderNamed(line, "Authorization")) {
            const std::string_view value = line.substr(line.find(':') + 1);
            const std::size_t scheme = value.find_first_not_of(' ');
            const std::size_t schemeEnd = value.find(' ', scheme);
            masked.append("Authorization: ")
                .append(scheme == std::string_view::npos ? std::string_view()
                                                         : value.substr(scheme, schemeEnd - scheme))
                .append(" ***\r\n");
        } else {
            masked.append(line);
        }
        head.remove_prefix(next);
    }
    return masked;
}

} // namespace

SignInRun::SignInRun(const SignInSettings& settings, const RequestOptions& options,
                     const SignInHooks& hooks, std::vector<ExchangeHop>& hops)
    : Sign(settings), Callbacks(hooks), Hops(hops) {
    // Only these options are carried over; everything else in Options keeps its default, so the
    // target request's own settings never reach the sign-in's requests.
    Options.Cancel = options.Cancel;
    Options.ConnectTimeout = options.ConnectTimeout;
    Options.ReadTimeout = options.ReadTimeout;
    Options.Connection = options.Connection;
    Options.MaxDecodedBody = options.MaxDecodedBody;
    // A token URL that redirects is answered as it is: the form holds secrets.
    Options.FollowRedirects = false;
}

bool SignInRun::Cancelled() const {
    // A signal counts as raised once its message is non-empty; a null signal never cancels.
    return Options.Cancel != nullptr && !Options.Cancel->Message().empty();
}

ExchangeResponse SignInRun::Post(const std::string& url, FormFields fields, std::string_view step) {
    ParsedRequest request;
    request.Method = "POST";
    request.Url = url;
    request.Headers.Append("Content-Type: application/x-www-form-urlencoded");
    request.Headers.Append("Accept: application/json");
    // Basic credentials are the form-encoded ID and secret (RFC 6749 section 2.3.1); a client
    // without a secret names itself in the form.
    if (Sign.ClientCredentials == ClientAuthentication::Basic && !Sign.ClientSecret.empty()) {
        request.Headers.Append(
            std::string("Authorization: Basic ")
                .append(Base64(FormEncoded(Sign.ClientId) + ":" + FormEncoded(Sign.ClientSecret))));
    } else {
        fields.emplace_back("client_id", Sign.ClientId);
        if (Sign.ClientCredentials == ClientAuthentication::InBody) {
            fields.emplace_back("client_secret", Sign.ClientSecret);
        }
    }
    request.HasBody = true;
    // Credential fields are appended after the caller's fields, so they come last in the encoded
    // body.
    request.Body = FormText(fields);
    try {
        ExchangeResponse response = PerformExchange(request, Options);
        // hop is a reference, so the returned response's hops are masked as well, not only the
        // copies kept in Hops.
        for (ExchangeHop& hop : response.Hops) {
            hop.RequestHead = MaskAuthorization(hop.RequestHead);
            Hops.push_back(hop);
        }
        return response;
    } catch (const Failure& failure) {
        // A cancelled run rethrows unchanged so that the signal's message reaches the user without
        // the sign-in prefix.
        if (Cancelled()) {
            throw;
        }
        // The reason stays apart, as the request's own failures keep it.
        throw Failure(Failed(step, failure.Message()).Message(), failure.Reason());
    }
}

TokenSet SignInRun::RequestTokens(FormFields fields, std::string_view step) {
    // Custom parameters marked Everywhere or In Token Request are appended after the given fields,
    // in settings order.
    const ExchangeResponse response =
        Post(Sign.TokenUrl,
             WithCustomParameters(std::move(fields), Sign, ParameterUse::TokenRequest), step);
    const std::string_view body = response.Body.View();
    // Any status outside 200..299, redirects included since they are not followed, is reported
    // through AnswerProblem.
    if (response.StatusCode < 200 || response.StatusCode > 299) {
        throw Failed(step, AnswerProblem(response));
    }
    // Now() goes in so expiry times are computed from the hook's clock when one is set, which
    // keeps them consistent with the rest of the run.
    std::variant<TokenSet, std::string> tokens = ReadTokenAnswer(body, Now());
    if (const auto* problem = std::get_if<std::string>(&tokens)) {
        throw Failed(step, *problem);
    }
    return std::get<TokenSet>(std::move(tokens));
}

Failure SignInRun::Failed(std::string_view step, std::string_view why) const {
    return Fault(std::string(step).append(" failed: ").append(why));
}

Failure SignInRun::Fault(std::string_view text) const {
    return Failure(std::string("Sign-in \"").append(Sign.Id).append("\": ").append(text));
}

void SignInRun::Wait(std::chrono::seconds time) const {
    // The hook wins over the cancel signal; with a hook set, cancelling mid-wait is up to the
    // hook.
    if (Callbacks.Wait) {
        Callbacks.Wait(time);
    } else if (Options.Cancel != nullptr) {
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time);
        // Polls the signal's descriptor for readability with the wait as timeout, so a raised
        // signal ends the pause at once. For 30 s the timeout is 30000 ms.
        WaitUntilReady(Options.Cancel->Descriptor(), POLLIN, Options.Cancel,
                       static_cast<int>(milliseconds.count()));
    } else {
        std::this_thread::sleep_for(time);
    }
}

std::chrono::system_clock::time_point SignInRun::Now() const {
    return Callbacks.Now ? Callbacks.Now() : std::chrono::system_clock::now();
}

FormFields WithCustomParameters(FormFields fields, const SignInSettings& settings,
                                ParameterUse where) {
    // Fields are appended, never replaced; a name already present is sent twice.
    for (const CustomParameter& parameter : settings.CustomParameters) {
        if (parameter.Use == ParameterUse::Everywhere || parameter.Use == where) {
            fields.emplace_back(parameter.Name, parameter.Value);
        }
    }
    return fields;
}
