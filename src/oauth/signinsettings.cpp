/*
 * Turns one sign-in entry of an environment's JSON outline into SignInSettings. "Type" and "Grant
 * Type" are read first, and then every member goes through ReadSetting. After that, the settings
 * the chosen grant needs are checked for emptiness. Word settings map case-insensitively onto enum
 * values through small Word tables, and ChosenWord and NotOneOf turn a miss into a message listing
 * the allowed words. The TextSettings table pairs each plain text setting with a pointer to its
 * field and the place its variables are filled for. ReadSetting, RequiredSettings and
 * SettingsFingerprint all walk that table. SettingsFingerprint joins length-prefixed pieces of
 * every setting and hashes them.
 */
#include "oauth/signinsettings.h"

#include "environment/jsonoutline.h"
#include "environment/variables.h"
#include "signin/hashes.h"
#include "text/failure.h"
#include "text/textcase.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace {

// The start of every message about the sign-in.
std::string About(const std::string& id) {
    return std::string("Sign-in \"").append(id).append("\": ");
}

std::string Quoted(std::string_view name) {
    return std::string("\"").append(name).append("\"");
}

// A setting's text: a string or number as written, its {{variables}} filled.
std::string TextOf(const std::string& id, const JsonMember& setting,
                   const VariableContext& variables, VariablePlace place) {
    // Numbers and booleans are accepted and taken by their written text, so "Client ID": 42 gives
    // "42". Objects, arrays and null are refused.
    const JsonKind kind = setting.Value.Kind;
    if (kind != JsonKind::String && kind != JsonKind::Number && kind != JsonKind::Boolean) {
        throw Failure(About(id) + Quoted(setting.Name) + " must be text");
    }
    try {
        return ResolveVariables(setting.Value.Text, variables, place);
    } catch (const Failure& failure) {
        // The placeholder's own message is kept and prefixed with the sign-in and setting names.
        throw Failure(About(id) + Quoted(setting.Name) + ": " + failure.Message());
    }
}

// One of the words a setting takes, by letter case alone, as the value it stands for.
template <typename Value> struct Word {
    std::string_view Text;
    Value Means;
};

template <typename Value, std::size_t Count>
std::optional<Value> WordOf(std::string_view text, const Word<Value> (&words)[Count]) {
    // Words are tried in table order, and the first case-insensitive match wins.
    for (const Word<Value>& word : words) {
        if (SameTextIgnoringCase(text, word.Text)) {
            return word.Means;
        }
    }
    return std::nullopt;
}

// `"Setting" "text" is not one of "a", "b" and "c"`.
template <typename Value, std::size_t Count>
Failure NotOneOf(const std::string& id, std::string_view setting, std::string_view text,
                 const Word<Value> (&words)[Count]) {
    std::string message = About(id) + Quoted(setting) + " " + Quoted(text) + " is not one of ";
    // Separators go before each word after the first: ", " between words and " and " before the
    // last. Three words give "a", "b" and "c"; two give "SHA-256" and "Plain"; one gives just that
    // word.
    for (std::size_t index = 0; index < Count; ++index) {
        message.append(index == 0           ? ""
                       : index + 1 == Count ? " and "
                                            : ", ")
            .append(Quoted(words[index].Text));
    }
    return Failure(message);
}

// The value of the word a setting is written as; the message naming the words when it is
// none of them.
template <typename Value, std::size_t Count>
Value ChosenWord(const std::string& id, std::string_view setting, std::string_view text,
                 const Word<Value> (&words)[Count]) {
    if (std::optional<Value> value = WordOf(text, words)) {
        return *value;
    }
    throw NotOneOf(id, setting, text, words);
}

// true or false, written as such or as a text that fills to one of them.
bool FlagOf(const std::string& id, const JsonMember& setting, const VariableContext& variables) {
    // A JSON boolean is used as written without filling; a string is filled first, so "{{flag}}"
    // that fills to "TRUE" reads as true.
    const std::string text = setting.Value.Kind == JsonKind::Boolean
                                 ? setting.Value.Text
                                 : TextOf(id, setting, variables, VariablePlace::Body);
    if (SameTextIgnoringCase(text, "true")) {
        return true;
    }
    if (SameTextIgnoringCase(text, "false")) {
        return false;
    }
    throw Failure(About(id) + Quoted(setting.Name) + " must be true or false");
}

// The grants by the names the environment files give them.
constexpr Word<GrantType> Grants[] = {{"Client Credentials", GrantType::ClientCredentials},
                                      {"Password", GrantType::Password},
                                      {"Authorization Code", GrantType::AuthorizationCode},
                                      {"Device Authorization", GrantType::DeviceAuthorization}};

GrantType GrantOf(const std::string& id, const std::string& text) {
    if (std::optional<GrantType> grant = WordOf(text, Grants)) {
        return *grant;
    }
    // "Implicit" is checked only after the table misses, so it gets its own message instead of the
    // generic list.
    if (SameTextIgnoringCase(text, "Implicit")) {
        throw Failure(About(id) +
                      "the \"Implicit\" grant is not supported; \"Authorization Code\" with "
                      "\"PKCE\" signs in through the browser instead");
    }
    throw NotOneOf(id, "Grant Type", text, Grants);
}

ClientAuthentication ClientAuthenticationOf(const std::string& id, const std::string& text) {
    static constexpr Word<ClientAuthentication> Ways[] = {{"basic", ClientAuthentication::Basic},
                                                          {"in body", ClientAuthentication::InBody},
                                                          {"none", ClientAuthentication::None}};
    return ChosenWord(id, "Client Credentials", text, Ways);
}

// "PKCE": true, false, or {"Code Challenge Method": "SHA-256" | "Plain", "Code Verifier": ...}.
std::optional<PkceSettings> PkceOf(const std::string& id, const JsonMember& setting,
                                   const VariableContext& variables) {
    if (setting.Value.Kind != JsonKind::Object) {
        // A non-object value is a flag: true turns PKCE on with SHA-256 and a verifier made per
        // sign-in, false leaves it off.
        return FlagOf(id, setting, variables) ? std::optional(PkceSettings()) : std::nullopt;
    }
    PkceSettings pkce;
    // An object, even an empty one, turns PKCE on. Members other than the two below are ignored,
    // and a later duplicate overwrites an earlier one.
    for (const JsonMember& member : setting.Value.Members) {
        if (SameTextIgnoringCase(member.Name, "Code Challenge Method")) {
            static constexpr Word<ChallengeMethod> Methods[] = {
                {"SHA-256", ChallengeMethod::Sha256}, {"Plain", ChallengeMethod::Plain}};
            pkce.Method = ChosenWord(id, "Code Challenge Method",
                                     TextOf(id, member, variables, VariablePlace::Body), Methods);
        } else if (SameTextIgnoringCase(member.Name, "Code Verifier")) {
            pkce.Verifier = TextOf(id, member, variables, VariablePlace::Body);
        }
    }
    return pkce;
}

ParameterUse UseOf(const std::string& id, const std::string& text) {
    static constexpr Word<ParameterUse> Uses[] = {{"Everywhere", ParameterUse::Everywhere},
                                                  {"In Auth Request", ParameterUse::AuthRequest},
                                                  {"In Token Request", ParameterUse::TokenRequest}};
    return ChosenWord(id, "Use", text, Uses);
}

// "Custom Request Parameters": each name with its value, or with {"Value": ..., "Use": ...}.
std::vector<CustomParameter> CustomParametersOf(const std::string& id, const JsonMember& setting,
                                                const VariableContext& variables) {
    if (setting.Value.Kind != JsonKind::Object) {
        throw Failure(About(id) + "\"Custom Request Parameters\" must be an object");
    }
    std::vector<CustomParameter> parameters;
    for (const JsonMember& member : setting.Value.Members) {
        // Each member yields a parameter in entry order, duplicates included. An object without
        // "Value" gives an empty value, and one without "Use" goes everywhere.
        CustomParameter& parameter = parameters.emplace_back();
        parameter.Name = member.Name;
        if (member.Value.Kind != JsonKind::Object) {
            parameter.Value = TextOf(id, member, variables, VariablePlace::Body);
            continue;
        }
        for (const JsonMember& field : member.Value.Members) {
            if (SameTextIgnoringCase(field.Name, "Value")) {
                parameter.Value = TextOf(id, field, variables, VariablePlace::Body);
            } else if (SameTextIgnoringCase(field.Name, "Use")) {
                parameter.Use = UseOf(id, TextOf(id, field, variables, VariablePlace::Body));
            }
        }
    }
    return parameters;
}

struct TextSetting {
    std::string_view Name;
    // Pointer to the field the text is written to. Place tells ResolveVariables whether the text
    // is filled as part of a URL or of a body.
    std::string SignInSettings::*Field;
    VariablePlace Place;
};

// The order of this table is also the order of pieces in SettingsFingerprint, so reordering it
// changes every fingerprint.
constexpr TextSetting TextSettings[] = {
    {"Token URL", &SignInSettings::TokenUrl, VariablePlace::Url},
    {"Auth URL", &SignInSettings::AuthUrl, VariablePlace::Url},
    {"Device Auth URL", &SignInSettings::DeviceAuthUrl, VariablePlace::Url},
    {"Redirect URL", &SignInSettings::RedirectUrl, VariablePlace::Url},
    {"Client ID", &SignInSettings::ClientId, VariablePlace::Body},
    {"Client Secret", &SignInSettings::ClientSecret, VariablePlace::Body},
    {"Scope", &SignInSettings::Scope, VariablePlace::Body},
    {"Username", &SignInSettings::Username, VariablePlace::Body},
    {"Password", &SignInSettings::Password, VariablePlace::Body},
};

// Fills in one setting, when it is one this program knows.
void ReadSetting(SignInSettings& settings, const JsonMember& setting,
                 const VariableContext& variables) {
    const std::string& id = settings.Id;
    // Text settings are matched first; the rest are handled below, and names matching nothing,
    // including "Type" and "Grant Type", are skipped. A name given twice keeps the last value.
    for (const TextSetting& text : TextSettings) {
        if (SameTextIgnoringCase(setting.Name, text.Name)) {
            settings.*text.Field = TextOf(id, setting, variables, text.Place);
            return;
        }
    }
    if (SameTextIgnoringCase(setting.Name, "Client Credentials")) {
        settings.ClientCredentials =
            ClientAuthenticationOf(id, TextOf(id, setting, variables, VariablePlace::Body));
    } else if (SameTextIgnoringCase(setting.Name, "PKCE")) {
        settings.Pkce = PkceOf(id, setting, variables);
    } else if (SameTextIgnoringCase(setting.Name, "Custom Request Parameters")) {
        settings.CustomParameters = CustomParametersOf(id, setting, variables);
    } else if (SameTextIgnoringCase(setting.Name, "Use ID Token")) {
        settings.UseIdToken = FlagOf(id, setting, variables);
    }
}

const JsonMember* FindSetting(const JsonOutline& entry, std::string_view name) {
    // The first member matching case-insensitively is returned; null when none does.
    for (const JsonMember& member : entry.Members) {
        if (SameTextIgnoringCase(member.Name, name)) {
            return &member;
        }
    }
    return nullptr;
}

// The settings the grant cannot go without, in the order a user fills them in.
std::vector<const TextSetting*> RequiredSettings(const SignInSettings& settings) {
    std::vector<std::string_view> names;
    // The order of names decides which missing setting is reported: a client credentials entry
    // lacking both Token URL and Client ID reports "Token URL".
    switch (settings.Grant) {
    case GrantType::ClientCredentials:
        names = {"Token URL", "Client ID"};
        // With no client authentication there is no secret to send, so only this grant's
        // requirement bends on ClientCredentials.
        if (settings.ClientCredentials != ClientAuthentication::None) {
            names.push_back("Client Secret");
        }
        break;
    case GrantType::Password:
        names = {"Token URL", "Client ID", "Username", "Password"};
        break;
    case GrantType::AuthorizationCode:
        names = {"Auth URL", "Token URL", "Client ID"};
        break;
    case GrantType::DeviceAuthorization:
        names = {"Device Auth URL", "Token URL", "Client ID"};
        break;
    }
    std::vector<const TextSetting*> required;
    for (const std::string_view name : names) {
        // Names are compared exactly with the table's names, which are the same literals as above.
        for (const TextSetting& text : TextSettings) {
            if (text.Name == name) {
                required.push_back(&text);
            }
        }
    }
    return required;
}

void AddPiece(std::string& text, std::string_view piece) {
    // "abc" becomes "3:abc" and an empty piece "0:", so a boundary can never move between pieces:
    // "ab"+"c" and "a"+"bc" give "2:ab1:c" and "1:a2:bc".
    text.append(std::to_string(piece.size())).append(":").append(piece);
}

} // namespace

SignInSettings ReadSignInSettings(const std::string& id, const JsonOutline& entry,
                                  const VariableContext& variables) {
    SignInSettings settings;
    settings.Id = id;
    const JsonMember* type = FindSetting(entry, "Type");
    if (type == nullptr) {
        throw Failure(About(id) + "\"Type\" is missing");
    }
    // Type is checked before Grant Type, so an entry wrong in both reports the type.
    const std::string typeText = TextOf(id, *type, variables, VariablePlace::Body);
    if (!SameTextIgnoringCase(typeText, "OAuth2")) {
        throw Failure(About(id) + "\"Type\" " + Quoted(typeText) +
                      " is not supported; only \"OAuth2\" is");
    }
    const JsonMember* grant = FindSetting(entry, "Grant Type");
    if (grant == nullptr) {
        throw Failure(About(id) + "\"Grant Type\" is missing");
    }
    settings.Grant = GrantOf(id, TextOf(id, *grant, variables, VariablePlace::Body));
    // The grant is already set, but the required check waits for the whole loop because
    // ClientCredentials, read in any position, changes what the client credentials grant needs.
    for (const JsonMember& setting : entry.Members) {
        ReadSetting(settings, setting, variables);
    }
    for (const TextSetting* required : RequiredSettings(settings)) {
        if ((settings.*required->Field).empty()) {
            throw Failure(About(id) + Quoted(required->Name) + " is missing");
        }
    }
    return settings;
}

std::string_view GrantName(GrantType grant) {
    for (const Word<GrantType>& word : Grants) {
        if (word.Means == grant) {
            return word.Text;
        }
    }
    // Empty only for a value absent from Grants; all four grants are in the table.
    return {};
}

std::string SettingsFingerprint(const SignInSettings& settings) {
    // Each piece with its length before it, so that no two sets of settings read the same.
    std::string text;
    AddPiece(text, settings.Id);
    AddPiece(text, GrantName(settings.Grant));
    for (const TextSetting& setting : TextSettings) {
        AddPiece(text, settings.*setting.Field);
    }
    // Enums go in as their numbers, so reordering an enum's values also changes fingerprints.
    AddPiece(text, std::to_string(static_cast<int>(settings.ClientCredentials)));
    // Without PKCE the method piece is "-", which no number reads as, so PKCE off differs from
    // PKCE on with the method numbered 0.
    AddPiece(text, settings.Pkce ? std::to_string(static_cast<int>(settings.Pkce->Method)) : "-");
    AddPiece(text, settings.Pkce ? settings.Pkce->Verifier : "");
    for (const CustomParameter& parameter : settings.CustomParameters) {
        AddPiece(text, parameter.Name);
        AddPiece(text, parameter.Value);
        AddPiece(text, std::to_string(static_cast<int>(parameter.Use)));
    }
    AddPiece(text, settings.UseIdToken ? "id" : "access");
    return Sha256Hex(text);
}
