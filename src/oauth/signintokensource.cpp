/*
 * Gives the token for a sign-in id named in a request. Each call looks the id up among the
 * environment's entries and reads its settings afresh with the stored variables. It then asks the
 * token store for tokens keyed by environment, id and settings fingerprint, handing it a callback
 * that renews them through a SignInRun. Exchanges made while signing in collect in SignInHops.
 */
#include "oauth/signintokensource.h"

#include "oauth/tokengrants.h"

SignInTokenSource::SignInTokenSource(std::string environment, const AuthEntries& entries,
                                     const VariableContext& variables,
                                     const RequestOptions& options, SignInHooks hooks,
                                     TokenStore& store)
    : Environment(std::move(environment)), Entries(entries), Variables(variables), Options(options),
      Hooks(std::move(hooks)), Store(store) {
    // A setting that asked for a token would ask for itself.
    Variables.Tokens = nullptr;
}

std::string SignInTokenSource::Token(std::string_view id, Kind kind) {
    const std::string name(id);
    const auto entry = Entries.find(name);
    if (entry == Entries.end()) {
        std::string message = std::string("Sign-in \"").append(name);
        // An empty environment name means none was chosen, so the message asks for one instead of
        // naming where to add the entry.
        if (Environment.empty()) {
            message.append("\" needs an environment: choose one that configures it");
        } else {
            message.append("\" is not configured in environment \"")
                .append(Environment)
                .append("\": add it under \"Security\" > \"Auth\"");
        }
        throw Failure(message);
    }
    // Settings are read on every call, so a changed variable changes the fingerprint and the store
    // key, and tokens fetched under old settings are not reused.
    const SignInSettings settings = ReadSignInSettings(name, entry->second, Variables);
    SignInRun run(settings, Options, Hooks, SignInHops);
    const TokenSet tokens =
        Store.Obtain({Environment, name, SettingsFingerprint(settings)}, GrantName(settings.Grant),
                     run.Now(), [&](const TokenSet* held) { return RenewTokens(run, held); });
    // With "Use ID Token" set, even an access token request gets the id_token.
    if (kind == Kind::Access && !settings.UseIdToken) {
        return tokens.AccessToken;
    }
    if (tokens.IdToken.empty()) {
        throw run.Fault("the token answer has no id_token (the scope \"openid\" asks for one)");
    }
    return tokens.IdToken;
}
