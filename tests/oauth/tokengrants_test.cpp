// The grants that need no browser against a loopback authorization server: what goes to the
// token URL, the messages of refusals, and the tokens kept, refreshed and fetched anew.

#include "request/base64.h"
#include "signinfixture.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// The entry most tests here use: client credentials with a secret and no "Client Credentials"
// setting, so the client authenticates by the default, Basic.
constexpr char ClientCredentialsEntry[] = R"({"api": {
    "Type": "OAuth2", "Grant Type": "Client Credentials", "Token URL": "{{authBase}}/token",
    "Client ID": "korvane", "Client Secret": "s3cret", "Scope": "read write"}})";

using Fields = std::vector<std::pair<std::string, std::string>>;

// Setting is a JSON fragment added at the end of the entry, Authorization the expected header
// value, and Form the expected body fields in order.
struct ClientAuthenticationCase {
    const char* Name;
    const char* Setting;
    const char* Authorization;
    Fields Form;
};

class ClientAuthenticationTest : public SignInFixture,
                                 public testing::WithParamInterface<ClientAuthenticationCase> {};

TEST_P(ClientAuthenticationTest, SendsTheClientsCredentialsAsTheSettingsSay) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-1")}}}}));
    // The fragment goes after "Scope" and before the closing braces, so an empty Setting leaves
    // the shared entry unchanged.
    const AuthEntries entries = EntriesOf(std::string(R"({"api": {
        "Type": "OAuth2", "Grant Type": "Client Credentials", "Token URL": "{{authBase}}/token",
        "Client ID": "korvane", "Client Secret": "s3cret", "Scope": "read write")")
                                              .append(GetParam().Setting)
                                              .append("}}"));

    EXPECT_EQ(TokenOf(entries, server), "tok-1");

    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Method, "POST");
    EXPECT_EQ(received[0].Target, "/token");
    EXPECT_EQ(received[0].Headers.Value("Content-Type"), "application/x-www-form-urlencoded");
    // For in body and none, the header is expected to be empty.
    EXPECT_EQ(received[0].Headers.Value("Authorization"), GetParam().Authorization);
    EXPECT_EQ(received[0].Form, GetParam().Form);
}

// Every form starts with grant_type and scope. For in body and none, client_id follows, and
// client_secret is added only for in body; Basic carries both in the header instead.
INSTANTIATE_TEST_SUITE_P(
    Settings, ClientAuthenticationTest,
    testing::Values(ClientAuthenticationCase{"BasicByDefault",
                                             "",
                                             "Basic a29ydmFuZTpzM2NyZXQ=",
                                             {{"grant_type", "client_credentials"},
                                              {"scope", "read write"}}},
                    ClientAuthenticationCase{"InBody",
                                             R"(, "Client Credentials": "in body")",
                                             "",
                                             {{"grant_type", "client_credentials"},
                                              {"scope", "read write"},
                                              {"client_id", "korvane"},
                                              {"client_secret", "s3cret"}}},
                    ClientAuthenticationCase{"None",
                                             R"(, "Client Credentials": "none")",
                                             "",
                                             {{"grant_type", "client_credentials"},
                                              {"scope", "read write"},
                                              {"client_id", "korvane"}}}),
    [](const testing::TestParamInfo<ClientAuthenticationCase>& info) { return info.param.Name; });

using TokenGrantTest = SignInFixture;

TEST_F(TokenGrantTest, PasswordGrantSendsTheUsersNameAndPasswordAndCustomParameters) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-pw")}}}}));
    const AuthEntries entries = EntriesOf(R"({"api": {
        "Type": "OAuth2", "Grant Type": "Password", "Token URL": "{{authBase}}/token",
        "Client ID": "korvane", "Client Secret": "s3cret", "Username": "ann",
        "Password": "p&ss word", "Custom Request Parameters": {
            "audience": "https://api.example", "prompt": {"Value": "login", "Use": "In Auth Request"},
            "resource": {"Value": "r1", "Use": "In Token Request"}}}})");

    EXPECT_EQ(TokenOf(entries, server), "tok-pw");

    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    // The body is matched as exact text. The "&" and the space in the password become "%26" and
    // "+". The client is in the Basic header rather than the body. prompt is left out because it
    // belongs to the auth request, and audience and resource follow in the entry's order.
    EXPECT_EQ(received[0].Body, "grant_type=password&username=ann&password=p%26ss+word&audience="
                                "https%3A%2F%2Fapi.example&resource=r1");
}

// Status, error and error_description are joined with ": " after the name of the step.
TEST_F(TokenGrantTest, ARefusalNamesTheStepAndTheServersErrorAndDescription) {
    AuthorizationServer server(InTurn(
        {{"/token",
          {{401,
            R"({"error":"invalid_client","error_description":"Client authentication failed"})"}}}}));
    EXPECT_EQ(FailureOf(EntriesOf(ClientCredentialsEntry), server),
              "Sign-in \"api\": the token request failed: 401 invalid_client: Client "
              "authentication failed");
}

// When the body is not JSON, the message falls back to the status code and its reason phrase.
TEST_F(TokenGrantTest, AnAnswerWithoutAnErrorCodeIsNamedByItsStatusLine) {
    AuthorizationServer server(InTurn({{"/token", {{400, "no json"}}}}));
    EXPECT_EQ(FailureOf(EntriesOf(ClientCredentialsEntry), server),
              "Sign-in \"api\": the token request failed: 400 Bad Request");
}

TEST_F(TokenGrantTest, AnIdTheEnvironmentDoesNotConfigureIsNamed) {
    // A handler with no paths would answer 404 to anything; the message shows the id is refused
    // for not being among the entries.
    AuthorizationServer server(InTurn({}));
    try {
        TokenOf(EntriesOf(ClientCredentialsEntry), server, "other");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Message(), "Sign-in \"other\" is not configured in environment "
                                     "\"dev\": add it under \"Security\" > \"Auth\"");
    }
}

// The recorded head shows the Basic credentials as "***", and the encoded credentials appear
// nowhere in it.
TEST_F(TokenGrantTest, TheHopsShowTheTokenRequestWithTheClientsSecretMasked) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-1")}}}}));
    TokenOf(EntriesOf(ClientCredentialsEntry), server);
    ASSERT_EQ(Hops.size(), 1u);
    EXPECT_TRUE(Hops[0].RequestHead.starts_with("POST /token HTTP/1.1\r\n")) << Hops[0].RequestHead;
    EXPECT_NE(Hops[0].RequestHead.find("\r\nAuthorization: Basic ***\r\n"), std::string::npos)
        << Hops[0].RequestHead;
    EXPECT_EQ(Hops[0].RequestHead.find(Base64("korvane:s3cret")), std::string::npos);
}

// Tokens live 60 seconds. At 29 seconds, 31 remain and tok-1 is reused; at 31 seconds, 29 remain
// and it is refreshed, so the margin before expiry lies between 29 and 31 seconds.
TEST_F(TokenGrantTest, AGoodTokenIsReusedAndOneAboutToExpireIsRefreshed) {
    AuthorizationServer server(InTurn(
        {{"/token", {{200, TokenJson("tok-1", 60, "ref-1")}, {200, TokenJson("tok-2", 60)}}}}));
    const AuthEntries entries = EntriesOf(ClientCredentialsEntry);

    EXPECT_EQ(TokenOf(entries, server), "tok-1");
    // Clock is the fixture's own time, read through the Now hook, so moving it is enough to age
    // the token.
    Clock += std::chrono::seconds(29);
    EXPECT_EQ(TokenOf(entries, server), "tok-1");
    Clock += std::chrono::seconds(2);
    EXPECT_EQ(TokenOf(entries, server), "tok-2");

    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    // The refresh sends only the grant type and the refresh token in the form.
    EXPECT_EQ(received[1].Form,
              (Fields{{"grant_type", "refresh_token"}, {"refresh_token", "ref-1"}}));
    const std::vector<HeldTokens> held = Store.List();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Id, "api");
    EXPECT_EQ(held[0].Environment, "dev");
    EXPECT_EQ(held[0].Grant, "Client Credentials");
    // The expiry counts from the refresh, by which time Clock had moved 31 seconds.
    EXPECT_EQ(held[0].Expiry, Clock + std::chrono::seconds(60));
    // The answer to the refresh brought no refresh token: the one held stays.
    EXPECT_TRUE(held[0].HasRefreshToken);
}

// After five minutes, the 60-second token has expired. The refresh is refused, and the client
// credentials grant runs again, taking the third answer in turn.
TEST_F(TokenGrantTest, WhenRefreshingFailsTheGrantRunsAnew) {
    AuthorizationServer server(InTurn({{"/token",
                                        {{200, TokenJson("tok-1", 60, "ref-1")},
                                         {400, R"({"error":"invalid_grant"})"},
                                         {200, TokenJson("tok-2", 60)}}}}));
    const AuthEntries entries = EntriesOf(ClientCredentialsEntry);
    EXPECT_EQ(TokenOf(entries, server), "tok-1");
    Clock += std::chrono::minutes(5);
    EXPECT_EQ(TokenOf(entries, server), "tok-2");

    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(FieldValue(received[1].Form, "grant_type"), "refresh_token");
    EXPECT_EQ(FieldValue(received[2].Form, "grant_type"), "client_credentials");
}

TEST_F(TokenGrantTest, WhenTheFreshGrantFailsTooBothFailuresAreTold) {
    AuthorizationServer server(InTurn({{"/token",
                                        {{200, TokenJson("tok-1", 60, "ref-1")},
                                         {400, R"({"error":"invalid_grant"})"},
                                         {401, R"({"error":"invalid_client"})"}}}}));
    const AuthEntries entries = EntriesOf(ClientCredentialsEntry);
    TokenOf(entries, server);
    Clock += std::chrono::minutes(5);
    // The refresh's message and the fresh grant's message are joined, each naming its own step;
    // neither has a description because the answers carry none.
    EXPECT_EQ(FailureOf(entries, server),
              "Sign-in \"api\": refreshing the token failed: 400 invalid_grant; signing in anew "
              "then failed too: the token request failed: 401 invalid_client");
}

// A changed Scope changes the settings' fingerprint, so the held token is not used and a second
// one is fetched. The store then lists two, Forget with environment and id drops both, and the
// next call signs in again.
TEST_F(TokenGrantTest, ChangedSettingsAndForgottenTokensSignInAnew) {
    AuthorizationServer server(InTurn(
        {{"/token",
          {{200, TokenJson("tok-1")}, {200, TokenJson("tok-2")}, {200, TokenJson("tok-3")}}}}));
    EXPECT_EQ(TokenOf(EntriesOf(ClientCredentialsEntry), server), "tok-1");
    const AuthEntries otherScope = EntriesOf(R"({"api": {
        "Type": "OAuth2", "Grant Type": "Client Credentials", "Token URL": "{{authBase}}/token",
        "Client ID": "korvane", "Client Secret": "s3cret", "Scope": "read"}})");
    EXPECT_EQ(TokenOf(otherScope, server), "tok-2");
    EXPECT_EQ(Store.List().size(), 2u);

    Store.Forget("dev", "api");
    EXPECT_TRUE(Store.List().empty());
    EXPECT_EQ(TokenOf(otherScope, server), "tok-3");
}

// Two sources on two threads share the fixture's Store and start together. Only one token request
// reaches the server and both threads get tok-1; a second sign-in would have brought tok-2.
TEST_F(TokenGrantTest, TwoRequestsAtOnceShareOneSignIn) {
    AuthorizationServer server(
        InTurn({{"/token", {{200, TokenJson("tok-1")}, {200, TokenJson("tok-2")}}}}));
    const AuthEntries entries = EntriesOf(ClientCredentialsEntry);
    Variables["authBase"] = {server.Url(""), false, {}};
    const VariableContext context{&Variables, "dev", {}, true, nullptr};
    std::string tokens[2];
    std::thread requests[2];
    for (int i = 0; i < 2; ++i) {
        requests[i] = std::thread([&, i] {
            SignInTokenSource source("dev", entries, context, {}, Hooks(), Store);
            tokens[i] = source.Token("api", AuthTokenSource::Kind::Access);
        });
    }
    for (std::thread& request : requests) {
        request.join();
    }
    EXPECT_EQ(tokens[0], "tok-1");
    EXPECT_EQ(tokens[1], "tok-1");
    EXPECT_EQ(server.Received().size(), 1u);
}

TEST_F(TokenGrantTest, TheIdTokenIsGivenWhenAskedForOrWhenTheSettingsUseIt) {
    const std::string answer =
        R"({"access_token":"acc","id_token":"idt","token_type":"Bearer","expires_in":3600})";
    // Kind::Id returns the answer's id_token, and with "Use ID Token" a request for the access
    // token returns it too. InTurn repeats its only answer, so the second call gets idt whether or
    // not it asks the server again.
    AuthorizationServer server(InTurn({{"/token", {{200, answer}}}}));
    EXPECT_EQ(TokenOf(EntriesOf(ClientCredentialsEntry), server, "api", AuthTokenSource::Kind::Id),
              "idt");
    const AuthEntries useIdToken = EntriesOf(R"({"api": {
        "Type": "OAuth2", "Grant Type": "Client Credentials", "Token URL": "{{authBase}}/token",
        "Client ID": "korvane", "Client Secret": "s3cret", "Use ID Token": true}})");
    EXPECT_EQ(TokenOf(useIdToken, server), "idt");
}

// A public client, so client_id goes into each form, as the expected forms below show.
constexpr char DeviceEntry[] = R"({"tv": {
    "Type": "OAuth2", "Grant Type": "Device Authorization", "Device Auth URL": "{{authBase}}/device",
    "Token URL": "{{authBase}}/token", "Client ID": "korvane", "Client Credentials": "none",
    "Scope": "openid"}})";

// The answer names no interval; the waits below show polling starting at 5 seconds.
constexpr char DeviceCodeAnswer[] =
    R"({"device_code":"dev-42","user_code":"WDJB-MJHT","verification_uri":"https://auth.example/device",
        "expires_in":1800})";

TEST_F(TokenGrantTest, TheDeviceGrantShowsTheCodeAndPollsAtTheIntervalAsked) {
    AuthorizationServer server(InTurn({{"/device", {{200, DeviceCodeAnswer}}},
                                       {"/token",
                                        {{400, R"({"error":"authorization_pending"})"},
                                         {400, R"({"error":"slow_down"})"},
                                         {200, TokenJson("tok-tv")}}}}));

    EXPECT_EQ(TokenOf(EntriesOf(DeviceEntry), server, "tv"), "tok-tv");

    // There is one wait before each of the three polls: 5 seconds, then 5 again after
    // authorization_pending, then 10 after slow_down adds 5 to the interval. The waits go through
    // the Wait hook, so no real time passes.
    EXPECT_EQ(Waits,
              (std::vector<std::chrono::seconds>{std::chrono::seconds(5), std::chrono::seconds(5),
                                                 std::chrono::seconds(10)}));
    ASSERT_EQ(Prompts.size(), 1u);
    EXPECT_EQ(Prompts[0].SignInId, "tv");
    EXPECT_EQ(Prompts[0].UserCode, "WDJB-MJHT");
    EXPECT_EQ(Prompts[0].VerificationUri, "https://auth.example/device");
    const std::vector<ReceivedRequest> received = server.Received();
    // One device request and three polls.
    ASSERT_EQ(received.size(), 4u);
    // The device request carries scope and client_id but no grant_type.
    EXPECT_EQ(received[0].Form, (Fields{{"scope", "openid"}, {"client_id", "korvane"}}));
    EXPECT_EQ(received[3].Form,
              (Fields{{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                      {"device_code", "dev-42"},
                      {"client_id", "korvane"}}));
}

// Device and Token are the fixed answers of /device and /token, and InTurn repeats each one for
// every request.
struct DeviceEndCase {
    const char* Name;
    ServerAnswer Device;
    ServerAnswer Token;
    const char* Message;
};

class DeviceEndTest : public SignInFixture, public testing::WithParamInterface<DeviceEndCase> {};

TEST_P(DeviceEndTest, EndsWithAMessageNamingTheStep) {
    AuthorizationServer server(
        InTurn({{"/device", {GetParam().Device}}, {"/token", {GetParam().Token}}}));
    try {
        TokenOf(EntriesOf(DeviceEntry), server, "tv");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Message(), GetParam().Message);
    }
}

// An error from a poll ends the sign-in with the error and its description, without the status; a
// refused device request names its own step, with status and error.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeviceEndTest,
    testing::Values(
        DeviceEndCase{"AccessDenied",
                      {200, DeviceCodeAnswer},
                      {400, R"({"error":"access_denied","error_description":"The user said no"})"},
                      "Sign-in \"tv\": the device sign-in failed: access_denied: The user said no"},
        DeviceEndCase{"ExpiredToken",
                      {200, DeviceCodeAnswer},
                      {400, R"({"error":"expired_token"})"},
                      "Sign-in \"tv\": the device sign-in failed: expired_token"},
        DeviceEndCase{
            "DeviceRequestRefused",
            {400, R"({"error":"invalid_scope"})"},
            {200, "{}"},
            "Sign-in \"tv\": the device authorization request failed: 400 invalid_scope"}),
    [](const testing::TestParamInfo<DeviceEndCase>& info) { return info.param.Name; });

} // namespace
