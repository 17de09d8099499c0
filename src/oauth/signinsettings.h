#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonOutline;
struct VariableContext;

// One OAuth 2.0 sign-in of an environment ("Security" > "Auth" > id), its settings read by
// the names the environment files give them and their {{variables}} filled.

enum class GrantType { ClientCredentials, Password, AuthorizationCode, DeviceAuthorization };

// How the client proves who it is to the token URL ("Client Credentials").
enum class ClientAuthentication {
    // An Authorization: Basic header with the client ID and secret.
    Basic,
    // client_id and client_secret in the form.
    InBody,
    // client_id in the form, no secret.
    None,
};

enum class ChallengeMethod { Sha256, Plain };

// Proof Key for Code Exchange (RFC 7636) for the authorization code grant.
struct PkceSettings {
    ChallengeMethod Method = ChallengeMethod::Sha256;
    // Empty: a random one for each sign-in.
    std::string Verifier;
};

// Which requests a custom parameter goes with ("Use").
enum class ParameterUse { Everywhere, AuthRequest, TokenRequest };

struct CustomParameter {
    std::string Name;
    std::string Value;
    ParameterUse Use = ParameterUse::Everywhere;
};

struct SignInSettings {
    // The id the .http file names in {{$auth.token("id")}}.
    std::string Id;
    GrantType Grant = GrantType::ClientCredentials;
    std::string TokenUrl;
    std::string AuthUrl;
    std::string DeviceAuthUrl;
    // Empty: a free port of 127.0.0.1 catches the redirect.
    std::string RedirectUrl;
    std::string ClientId;
    std::string ClientSecret;
    ClientAuthentication ClientCredentials = ClientAuthentication::Basic;
    std::string Scope;
    std::string Username;
    std::string Password;
    // None: the authorization code grant goes without PKCE.
    std::optional<PkceSettings> Pkce;
    std::vector<CustomParameter> CustomParameters;
    // $auth.token gives the id_token instead of the access_token.
    bool UseIdToken = false;
};

// The settings of the sign-in `id` from its entry, each text with its {{variables}} filled
// through `variables`. Names of settings and their word values ("Client Credentials",
// "in body") match with letter case ignored, unknown names are ignored. Throws Failure with
// the message the user reads, such as `Sign-in "api": "Token URL" is missing`, for a type or
// grant this program does not sign in with, a setting the grant needs that is missing, a
// value of the wrong kind, or a placeholder that cannot be filled.
SignInSettings ReadSignInSettings(const std::string& id, const JsonOutline& entry,
                                  const VariableContext& variables);

// The grant as the environment files name it: "Client Credentials", ...
std::string_view GrantName(GrantType grant);

// A digest of every filled setting: tokens fetched with other settings are not taken for
// these.
std::string SettingsFingerprint(const SignInSettings& settings);
