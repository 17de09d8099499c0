#include "oauth/browsersignin.h"

#include "oauth/pkce.h"
#include "oauth/redirectlistener.h"
#include "oauth/signinrun.h"
#include "request/url.h"
#include "signin/hashes.h"
#include "text/textcase.h"

#include <charconv>

namespace {

constexpr char Step[] = "the browser sign-in";

// Where the listener waits, and the redirect_uri that brings the browser there.
struct RedirectTarget {
    std::uint16_t Port = 0;
    std::string Path = "/callback";
    std::string Uri;
};

RedirectTarget TargetOf(const SignInRun& run) {
    const std::string& written = run.Settings().RedirectUrl;
    RedirectTarget target;
    if (written.empty()) {
        return target;
    }
    const Url url = SplitUrl(written);
    const bool loopback =
        SameTextIgnoringCase(url.Host, "127.0.0.1") || SameTextIgnoringCase(url.Host, "localhost");
    unsigned port = 80;
    const char* end = url.Port.data() + url.Port.size();
    if (!SameTextIgnoringCase(url.Scheme, "http") || !loopback ||
        (!url.Port.empty() &&
         (std::from_chars(url.Port.data(), end, port).ptr != end || port == 0 || port > 65535))) {
        throw run.Failed(Step, "the \"Redirect URL\" must be http://127.0.0.1:PORT/PATH or "
                               "http://localhost:PORT/PATH for Korvane to catch the answer");
    }
    target.Port = static_cast<std::uint16_t>(port);
    target.Path = url.Path.empty() ? "/" : url.Path;
    target.Uri = written;
    return target;
}

std::string AuthorizationUrl(const SignInRun& run, const std::string& redirectUri,
                             const std::string& state, const std::string& verifier) {
    const SignInSettings& settings = run.Settings();
    FormFields query{
        {"response_type", "code"}, {"client_id", settings.ClientId}, {"redirect_uri", redirectUri}};
    if (!settings.Scope.empty()) {
        query.emplace_back("scope", settings.Scope);
    }
    query.emplace_back("state", state);
    if (settings.Pkce) {
        query.emplace_back("code_challenge", CodeChallenge(verifier, settings.Pkce->Method));
        query.emplace_back("code_challenge_method", ChallengeMethodName(settings.Pkce->Method));
    }
    query = WithCustomParameters(std::move(query), settings, ParameterUse::AuthRequest);
    const char joint = settings.AuthUrl.find('?') == std::string::npos ? '?' : '&';
    return settings.AuthUrl + joint + FormText(query);
}

// What the redirect tells of a refused sign-in: "access_denied: The user said no".
std::string RefusalOf(const FormFields& redirect, const std::string& error) {
    const std::string description = FieldValue(redirect, "error_description").value_or("");
    return description.empty() ? error : error + ": " + description;
}

} // namespace

TokenSet SignInThroughBrowser(SignInRun& run) {
    const SignInSettings& settings = run.Settings();
    RedirectTarget target = TargetOf(run);
    std::optional<RedirectListener> listener;
    try {
        listener.emplace(target.Port, target.Path);
    } catch (const Failure& failure) {
        throw run.Failed(Step, failure.Message());
    }
    if (target.Uri.empty()) {
        target.Uri = std::string("http://127.0.0.1:")
                         .append(std::to_string(listener->Port()))
                         .append(target.Path);
    }
    const std::string state = Base64Url(RandomBytes(16));
    std::string verifier;
    if (settings.Pkce) {
        verifier = settings.Pkce->Verifier.empty() ? NewCodeVerifier() : settings.Pkce->Verifier;
    }
    if (!run.Hooks().OpenBrowser) {
        throw run.Failed(Step, "there is no browser to open here");
    }
    run.Hooks().OpenBrowser(AuthorizationUrl(run, target.Uri, state, verifier));

    const auto limit = run.Hooks().BrowserTimeLimit;
    const std::optional<FormFields> redirect =
        listener->WaitForRedirect(run.Cancel(), std::chrono::steady_clock::now() + limit);
    if (!redirect) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        throw run.Failed(Step, std::string("no answer came back within ")
                                   .append(std::to_string(seconds))
                                   .append(" s"));
    }
    // An answer that does not carry the state sent may come from anyone: nothing of it counts.
    if (FieldValue(*redirect, "state") != state) {
        listener->Reply("Sign-in failed: the answer does not belong to this sign-in.");
        throw run.Fault("the redirect's state does not match the one sent, so no token was "
                        "requested");
    }
    if (const std::optional<std::string> error = FieldValue(*redirect, "error")) {
        listener->Reply(std::string("Sign-in failed: ").append(RefusalOf(*redirect, *error)));
        throw run.Failed(Step, RefusalOf(*redirect, *error));
    }
    const std::optional<std::string> code = FieldValue(*redirect, "code");
    if (!code || code->empty()) {
        listener->Reply("Sign-in failed: the answer brings no code.");
        throw run.Failed(Step, "the redirect brings no code");
    }
    listener->Reply("Signed in. You can close this page and go back to Korvane.");

    FormFields fields{
        {"grant_type", "authorization_code"}, {"code", *code}, {"redirect_uri", target.Uri}};
    if (!verifier.empty()) {
        fields.emplace_back("code_verifier", verifier);
    }
    return run.RequestTokens(std::move(fields), "the token request");
}
