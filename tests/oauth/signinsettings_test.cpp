// Reading a sign-in's settings from its entry: {{variables}} filled, the documented names and
// word values, and the messages for what is missing or not supported.

#include "environment/jsonoutline.h"
#include "environment/variables.h"
#include "oauth/signinsettings.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Parses one entry object. EXPECT_TRUE reports a failed parse, and std::get then throws
// std::bad_variant_access, which ends the test.
JsonOutline EntryOf(const std::string& json) {
    std::variant<JsonOutline, JsonOutlineError> outline = ReadJsonOutline(json, 3);
    EXPECT_TRUE(std::holds_alternative<JsonOutline>(outline)) << json;
    return std::get<JsonOutline>(outline);
}

// The variables the entries fill in, read in environment "dev"; "nowhere" is not among them, and
// the UndefinedVariable case relies on that.
const VariableSet Variables{{"authBase", {"https://auth.example", false, {}}},
                            {"secret", {"s3cret", true, {}}},
                            {"tenant", {"t-7", false, {}}}};

// Reads the entry as sign-in "api", the id that every message below names.
SignInSettings Read(const std::string& json) {
    const VariableContext context{&Variables, "dev", {}, true, nullptr};
    return ReadSignInSettings("api", EntryOf(json), context);
}

// The key "client credentials" is written in lower case and its value as "In Body", yet both are
// read, so neither the names nor the word values need the documented case.
TEST(SignInSettings, ValuesAreFilledAndReadByTheirDocumentedNames) {
    const SignInSettings settings = Read(R"({
        "Type": "OAuth2", "Grant Type": "Authorization Code",
        "Auth URL": "{{authBase}}/authorize", "Token URL": "{{authBase}}/token",
        "Redirect URL": "http://localhost:8400/cb", "Client ID": "korvane",
        "Client Secret": "{{secret}}", "client credentials": "In Body", "Scope": "openid",
        "PKCE": {"Code Challenge Method": "Plain", "Code Verifier": "v-{{tenant}}"},
        "Custom Request Parameters": {"tenant": "{{tenant}}",
                                      "prompt": {"Value": "login", "Use": "In Auth Request"}},
        "Use ID Token": true, "Acquire Automatically": true})");

    EXPECT_EQ(settings.Id, "api");
    EXPECT_EQ(settings.Grant, GrantType::AuthorizationCode);
    EXPECT_EQ(settings.AuthUrl, "https://auth.example/authorize");
    EXPECT_EQ(settings.TokenUrl, "https://auth.example/token");
    EXPECT_EQ(settings.RedirectUrl, "http://localhost:8400/cb");
    // The secret comes from {{secret}} and is filled like any other value.
    EXPECT_EQ(settings.ClientSecret, "s3cret");
    EXPECT_EQ(settings.ClientCredentials, ClientAuthentication::InBody);
    ASSERT_TRUE(settings.Pkce);
    EXPECT_EQ(settings.Pkce->Method, ChallengeMethod::Plain);
    // Values nested inside PKCE are filled too: "v-{{tenant}}" becomes "v-t-7".
    EXPECT_EQ(settings.Pkce->Verifier, "v-t-7");
    ASSERT_EQ(settings.CustomParameters.size(), 2u);
    // A custom parameter given as plain text is filled and used everywhere; one given as an object
    // takes its Value and Use. Both keep the entry's order.
    EXPECT_EQ(settings.CustomParameters[0].Value, "t-7");
    EXPECT_EQ(settings.CustomParameters[0].Use, ParameterUse::Everywhere);
    EXPECT_EQ(settings.CustomParameters[1].Name, "prompt");
    EXPECT_EQ(settings.CustomParameters[1].Use, ParameterUse::AuthRequest);
    EXPECT_TRUE(settings.UseIdToken);
}

// A fingerprint depends on the settings as read: reading the same entry twice gives the same one,
// and changing a filled value afterwards changes it.
TEST(SignInSettings, TheFingerprintFollowsTheFilledValues) {
    const std::string entry = R"({"Type": "OAuth2", "Grant Type": "Client Credentials",
        "Token URL": "{{authBase}}/token", "Client ID": "korvane", "Client Secret": "{{secret}}"})";
    const std::string fingerprint = SettingsFingerprint(Read(entry));
    EXPECT_EQ(SettingsFingerprint(Read(entry)), fingerprint);
    SignInSettings other = Read(entry);
    // The change is made on the settings, not on the entry, so the secret is the only difference.
    other.ClientSecret = "other";
    EXPECT_NE(SettingsFingerprint(other), fingerprint);
}

// Name is the test's suffix, Entry the JSON of one entry, and Message the exact text the Failure
// must carry.
struct ProblemCase {
    const char* Name;
    const char* Entry;
    const char* Message;
};

class SettingsProblemTest : public testing::TestWithParam<ProblemCase> {};

// Each entry must throw a Failure that names sign-in "api" and the setting at fault; a read that
// returns normally counts as a failure of its own.
TEST_P(SettingsProblemTest, IsToldNamingTheSignInAndTheSetting) {
    try {
        Read(GetParam().Entry);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Message(), GetParam().Message);
    }
}

// Where an entry has several problems, only one is told. The Client Credentials and Client Secret
// cases also lack a Token URL, and UndefinedVariable lacks a Client ID and a Username, yet each
// message names only the setting its case is about. Implicit is refused with a pointer to
// Authorization Code with PKCE.
INSTANTIATE_TEST_SUITE_P(
    Entries, SettingsProblemTest,
    testing::Values(
        ProblemCase{"NoType", R"({"Grant Type": "Password"})",
                    "Sign-in \"api\": \"Type\" is missing"},
        ProblemCase{"OtherType", R"({"Type": "Basic"})",
                    "Sign-in \"api\": \"Type\" \"Basic\" is not supported; only \"OAuth2\" is"},
        ProblemCase{"NoGrant", R"({"Type": "OAuth2"})",
                    "Sign-in \"api\": \"Grant Type\" is missing"},
        ProblemCase{"Implicit", R"({"Type": "OAuth2", "Grant Type": "Implicit"})",
                    "Sign-in \"api\": the \"Implicit\" grant is not supported; \"Authorization "
                    "Code\" with \"PKCE\" signs in through the browser instead"},
        ProblemCase{"UnknownGrant", R"({"Type": "OAuth2", "Grant Type": "Magic"})",
                    "Sign-in \"api\": \"Grant Type\" \"Magic\" is not one of \"Client "
                    "Credentials\", \"Password\", \"Authorization Code\" and \"Device "
                    "Authorization\""},
        ProblemCase{"NoTokenUrl",
                    R"({"Type": "OAuth2", "Grant Type": "Client Credentials", "Client ID": "c",
                        "Client Secret": "s"})",
                    "Sign-in \"api\": \"Token URL\" is missing"},
        ProblemCase{"NoSecret",
                    R"({"Type": "OAuth2", "Grant Type": "Client Credentials", "Token URL": "t",
                        "Client ID": "c"})",
                    "Sign-in \"api\": \"Client Secret\" is missing"},
        ProblemCase{"NoUsername",
                    R"({"Type": "OAuth2", "Grant Type": "Password", "Token URL": "t",
                        "Client ID": "c", "Password": "p"})",
                    "Sign-in \"api\": \"Username\" is missing"},
        ProblemCase{"NoAuthUrl",
                    R"({"Type": "OAuth2", "Grant Type": "Authorization Code", "Token URL": "t",
                        "Client ID": "c"})",
                    "Sign-in \"api\": \"Auth URL\" is missing"},
        ProblemCase{"NoDeviceAuthUrl",
                    R"({"Type": "OAuth2", "Grant Type": "Device Authorization",
                        "Token URL": "t", "Client ID": "c"})",
                    "Sign-in \"api\": \"Device Auth URL\" is missing"},
        ProblemCase{"UnknownClientCredentials",
                    R"({"Type": "OAuth2", "Grant Type": "Password", "Client Credentials": "jwt"})",
                    "Sign-in \"api\": \"Client Credentials\" \"jwt\" is not one of \"basic\", "
                    "\"in body\" and \"none\""},
        ProblemCase{"SecretNotText",
                    R"({"Type": "OAuth2", "Grant Type": "Password", "Client Secret": ["s"]})",
                    "Sign-in \"api\": \"Client Secret\" must be text"},
        ProblemCase{
            "UndefinedVariable",
            R"({"Type": "OAuth2", "Grant Type": "Password", "Token URL": "{{nowhere}}/t"})",
            "Sign-in \"api\": \"Token URL\": Variable \"nowhere\" is not defined in environment "
            "\"dev\""}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return info.param.Name; });

} // namespace
