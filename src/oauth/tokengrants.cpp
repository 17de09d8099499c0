/*
 * Turns a sign-in's settings into tokens. SignIn chooses the grant: for client credentials and
 * password it posts a form through SignInRun::RequestTokens, and for the other two grants it hands
 * over to the browser or device flow. RenewTokens tries the held refresh token first and falls
 * back to SignIn, joining both failures into one message.
 */
#include "oauth/tokengrants.h"

#include "oauth/browsersignin.h"
#include "oauth/devicesignin.h"
#include "oauth/signinrun.h"

namespace {

constexpr char TokenStep[] = "the token request";

// When the settings give no scope, the scope field is left out of the form rather than sent empty.
FormFields WithScope(FormFields fields, const SignInSettings& settings) {
    if (!settings.Scope.empty()) {
        fields.emplace_back("scope", settings.Scope);
    }
    return fields;
}

TokenSet Refresh(SignInRun& run, const std::string& refreshToken) {
    TokenSet tokens = run.RequestTokens(
        {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}, "refreshing the token");
    // A server may answer without a new refresh token; the old one is carried over so that the
    // next renewal can still refresh.
    if (tokens.RefreshToken.empty()) {
        tokens.RefreshToken = refreshToken;
    }
    return tokens;
}

// What a sign-in's message says after `Sign-in "id": `.
std::string StepOf(const SignInRun& run, const Failure& failure) {
    // The run's fault for an empty step gives just its prefix; stripping that prefix lets two
    // failures be joined under a single one.
    const std::string prefix = run.Fault("").Message();
    const std::string& message = failure.Message();
    return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

} // namespace

TokenSet SignIn(SignInRun& run) {
    const SignInSettings& settings = run.Settings();
    switch (settings.Grant) {
    case GrantType::ClientCredentials:
        return run.RequestTokens(WithScope({{"grant_type", "client_credentials"}}, settings),
                                 TokenStep);
    case GrantType::Password:
        return run.RequestTokens(WithScope({{"grant_type", "password"},
                                            {"username", settings.Username},
                                            {"password", settings.Password}},
                                           settings),
                                 TokenStep);
    case GrantType::AuthorizationCode:
        return SignInThroughBrowser(run);
    case GrantType::DeviceAuthorization:
        return SignInOnDevice(run);
    }
    // Reached only for a Grant value outside the cases above.
    throw run.Fault("this grant is not supported");
}

TokenSet RenewTokens(SignInRun& run, const TokenSet* held) {
    if (held == nullptr || held->RefreshToken.empty()) {
        return SignIn(run);
    }
    try {
        return Refresh(run, held->RefreshToken);
    } catch (const Failure& refreshing) {
        // A cancelled run rethrows the refresh failure as it is instead of trying a fresh sign-in.
        if (run.Cancelled()) {
            throw;
        }
        try {
            return SignIn(run);
        } catch (const Failure& signingIn) {
            if (run.Cancelled()) {
                throw;
            }
            throw run.Fault(StepOf(run, refreshing)
                                .append("; signing in anew then failed too: ")
                                .append(StepOf(run, signingIn)));
        }
    }
}
