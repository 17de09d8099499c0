// Sign-in that a .http file asks for in short: the answer to a Digest challenge, checked here
// against the formula of RFC 7616, and AWS signatures, checked against the bytes that went over
// the wire. The signing itself is checked against published vectors in tests/signin.
#include "httpfile/httpfilesession.h"

#include "environment/environments.h"
#include "oauth/tokenstore.h"
#include "signin/hashes.h"
#include "signin/sigv4signer.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

HttpFileOutcome Send(const std::string& fileText, const LoopbackServer& server) {
    TempFolder folder;
    const HttpFile file = ParseHttpFile(WithHost(fileText, server));
    EXPECT_EQ(file.Requests.size(), 1u);
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};
    return SendHttpFileRequest(file, 0, session, context);
}

// The value of the header `name` in a request's bytes; empty when it has none.
std::string HeaderValue(const std::string& request, const std::string& name) {
    const std::size_t start = request.find("\r\n" + name + ": ");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t value = start + name.size() + 4;
    return request.substr(value, request.find("\r\n", value) - value);
}

// The parameters of a Digest Authorization value, unquoted.
std::map<std::string, std::string> DigestParameters(std::string value) {
    std::map<std::string, std::string> parameters;
    value.erase(0, value.find(' ') + 1);
    std::istringstream stream(value);
    for (std::string item; std::getline(stream, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        const std::size_t equals = item.find('=');
        std::string text = item.substr(equals + 1);
        if (text.starts_with('"')) {
            text = text.substr(1, text.size() - 2);
        }
        parameters[item.substr(0, equals)] = text;
    }
    return parameters;
}

std::string Challenge(const std::string& parameters) {
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest " + parameters +
           "\r\nContent-Length: 6\r\n\r\ndenied";
}

struct DigestCase {
    const char* Algorithm;
    std::string (*Hash)(std::string_view);
};

class DigestSignInTest : public testing::TestWithParam<DigestCase> {};

TEST_P(DigestSignInTest, AnswersTheChallengeAsTheFormulaSays) {
    const DigestCase& test = GetParam();
    LoopbackServer server({Challenge(std::string("realm=\"api@loopback\", qop=\"auth\", "
                                                 "nonce=\"n0nce\", opaque=\"op\", algorithm=") +
                                     test.Algorithm),
                           OkAnswer("welcome")});
    const HttpFileOutcome outcome = Send("POST http://{host}/dir/index.html?x=1\n"
                                         "Authorization: Digest Mufasa Circle of Life\n\nbody\n",
                                         server);
    ASSERT_EQ(outcome.Parts.ErrorText, "");
    EXPECT_EQ(outcome.StatusCode, 200);

    EXPECT_EQ(HeaderValue(server.Request(0), "Authorization"), "");
    const std::string answered = server.Request(1);
    std::map<std::string, std::string> digest =
        DigestParameters(HeaderValue(answered, "Authorization"));
    EXPECT_EQ(digest["username"], "Mufasa");
    EXPECT_EQ(digest["realm"], "api@loopback");
    EXPECT_EQ(digest["uri"], "/dir/index.html?x=1");
    EXPECT_EQ(digest["opaque"], "op");
    EXPECT_EQ(digest["qop"], "auth");
    EXPECT_EQ(digest["nc"], "00000001");
    const std::string ha1 = test.Hash("Mufasa:api@loopback:Circle of Life");
    const std::string ha2 = test.Hash("POST:/dir/index.html?x=1");
    EXPECT_EQ(digest["response"],
              test.Hash(ha1 + ":n0nce:00000001:" + digest["cnonce"] + ":auth:" + ha2));
    EXPECT_NE(answered.find("\r\n\r\nbody"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, DigestSignInTest,
                         testing::Values(DigestCase{"MD5", Md5Hex},
                                         DigestCase{"SHA-256", Sha256Hex}),
                         [](const testing::TestParamInfo<DigestCase>& info) {
                             return std::string(info.param.Hash == Md5Hex ? "Md5" : "Sha256");
                         });

TEST(DigestSignIn, AStaleNonceIsAnsweredOnceMoreAWrongPasswordGetsItsRefusal) {
    LoopbackServer stale({Challenge("realm=\"r\", nonce=\"first\", qop=auth"),
                          Challenge("realm=\"r\", nonce=\"second\", qop=auth, stale=true"),
                          OkAnswer("in")});
    const HttpFileOutcome renewed =
        Send("GET http://{host}/\nAuthorization: Digest ann secret\n", stale);
    EXPECT_EQ(renewed.StatusCode, 200);
    EXPECT_EQ(DigestParameters(HeaderValue(stale.Request(1), "Authorization"))["nonce"], "first");
    EXPECT_EQ(DigestParameters(HeaderValue(stale.Request(2), "Authorization"))["nonce"], "second");

    LoopbackServer refusing({Challenge("realm=\"r\", nonce=\"n\", qop=auth")});
    const HttpFileOutcome refused =
        Send("GET http://{host}/\nAuthorization: Digest ann wrong\n", refusing);
    EXPECT_EQ(refused.StatusCode, 401);
    EXPECT_EQ(refusing.StopAndCountConnections(), 2u);
}

TEST(DigestSignIn, AChallengeThatCannotBeAnsweredStopsTheRequestNamingWhy) {
    LoopbackServer server({Challenge("realm=\"r\", nonce=\"n\", algorithm=SHA-512-256")});
    const HttpFileOutcome outcome =
        Send("GET http://{host}/\nAuthorization: Digest ann secret\n", server);
    EXPECT_NE(outcome.Parts.ErrorText.find("SHA-512-256"), std::string::npos)
        << outcome.Parts.ErrorText;
}

// The request as a server checking the signature sees it: each signed header with its value
// from the wire, the body, and the time of X-Amz-Date.
AwsSignature SignatureOfTheWire(const std::string& wire, const std::string& target,
                                const AwsCredentials& credentials) {
    const std::string authorization = HeaderValue(wire, "Authorization");
    const std::size_t listStart = authorization.find("SignedHeaders=") + 14;
    std::istringstream names(
        authorization.substr(listStart, authorization.find(',', listStart) - listStart));
    const std::size_t query = target.find('?');
    AwsRequest request{"POST", "http", "", "", target.substr(0, query), target.substr(query + 1)};
    for (std::string name; std::getline(names, name, ';');) {
        // Header names on the wire keep the letter case of the request; the list is lower case.
        for (const char* written : {"Host", "Content-Length", "X-Custom", "Content-Type",
                                    "X-Amz-Date", "X-Amz-Security-Token", "Connection"}) {
            std::string lower(written);
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (lower == name) {
                request.Headers.push_back({written, HeaderValue(wire, written)});
            }
        }
    }
    const std::size_t bodyStart = wire.find("\r\n\r\n") + 4;
    request.Body = std::string_view(wire).substr(bodyStart);
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(HeaderValue(wire, "X-Amz-Date").c_str(), "%4d%2u%2uT%2u%2u%2uZ", &year, &month,
                &day, &hour, &minute, &second);
    const std::chrono::sys_seconds time =
        std::chrono::sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(hour) +
        std::chrono::minutes(minute) + std::chrono::seconds(second);
    return SignAwsRequest(request, credentials, {"us-east-1", "service"}, time);
}

TEST(AwsSignIn, SignsTheRequestAsItGoesOverTheWire) {
    LoopbackServer server({OkAnswer("")});
    const HttpFileOutcome outcome =
        Send("POST http://{host}/a%20b/c?b=2&a=1\nContent-Type: text/plain\nX-Custom:  two  "
             "blanks \nAuthorization: AWS AKIDEXAMPLE wJalrXUtnFEMI token:T0K region:us-east-1 "
             "service:service\n\nhello\n",
             server);
    ASSERT_EQ(outcome.Parts.ErrorText, "");
    const std::string wire = server.Request(0);
    const std::string authorization = HeaderValue(wire, "Authorization");
    ASSERT_TRUE(authorization.starts_with("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/"))
        << authorization;
    EXPECT_NE(authorization.find("/us-east-1/service/aws4_request"), std::string::npos);
    EXPECT_EQ(HeaderValue(wire, "X-Amz-Security-Token"), "T0K");
    EXPECT_EQ(wire.find("wJalrXUtnFEMI"), std::string::npos);

    const AwsSignature expected =
        SignatureOfTheWire(wire, "/a%20b/c?b=2&a=1", {"AKIDEXAMPLE", "wJalrXUtnFEMI", "T0K"});
    EXPECT_NE(expected.CanonicalRequest.find("host:127.0.0.1:"), std::string::npos);
    EXPECT_NE(expected.CanonicalRequest.find("x-custom:two blanks"), std::string::npos);
    EXPECT_TRUE(authorization.ends_with("Signature=" + expected.Signature))
        << expected.CanonicalRequest;
}

TEST(AwsSignIn, KeysStayWithTheRequestsOwnServer) {
    LoopbackServer elsewhere({OkAnswer("")});
    LoopbackServer server(
        {RedirectAnswer(302, "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/x")});
    const HttpFileOutcome outcome = Send(
        "GET http://{host}/\nAuthorization: AWS AKID secret region:eu-west-1 service:s\n", server);
    ASSERT_EQ(outcome.Parts.ErrorText, "");
    EXPECT_NE(HeaderValue(server.Request(0), "Authorization"), "");
    const std::string redirected = elsewhere.Request(0);
    EXPECT_EQ(HeaderValue(redirected, "Authorization"), "");
    EXPECT_EQ(HeaderValue(redirected, "X-Amz-Date"), "");
}

TEST(AwsSignIn, AHostThatNamesNoRegionAsksForOne) {
    LoopbackServer server({OkAnswer("")});
    const HttpFileOutcome outcome =
        Send("GET http://{host}/\nAuthorization: AWS AKID secret\n", server);
    EXPECT_NE(outcome.Parts.ErrorText.find("write region: and service:"), std::string::npos)
        << outcome.Parts.ErrorText;
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

// An OAuth sign-in of the environment fills {{$auth.token("id")}}: the token request goes first
// and shows as the exchange's first hop, and the session's store keeps the token for the next.
TEST(OAuthSignIn, TheTokenIsFetchedOnceAndTheTokenRequestShowsAsTheFirstHop) {
    TempFolder folder;
    LoopbackServer server(
        {OkAnswer(R"({"access_token": "T0K", "token_type": "Bearer", "expires_in": 3600})",
                  "Content-Type: application/json\r\n"),
         OkAnswer("first"), OkAnswer("second")});
    folder.Write("http-client.env.json",
                 WithHost(R"({"dev": {"authBase": "http://{host}", "Security": {"Auth": {"api": {
                     "Type": "OAuth2", "Grant Type": "Client Credentials",
                     "Token URL": "{{authBase}}/token", "Client ID": "korvane",
                     "Client Secret": "s3cret"}}}}})",
                          server));
    const std::variant<ChosenEnvironment, EnvironmentFailure> chosen =
        ReadEnvironment(folder.Path(), "dev");
    const ChosenEnvironment& dev = std::get<ChosenEnvironment>(chosen);
    const HttpFile file = ParseHttpFile(WithHost(
        "GET http://{host}/api\nAuthorization: Bearer {{$auth.token(\"api\")}}\n", server));
    HttpFileSession session;
    TokenStore tokens;
    HttpFileSendContext context{folder.Path(), &dev.Variables, "dev", folder.Path(),
                                nullptr,       nullptr,        {}};
    context.SignIns = &dev.Auth;
    context.Tokens = &tokens;

    const HttpFileOutcome first = SendHttpFileRequest(file, 0, session, context);
    const HttpFileOutcome second = SendHttpFileRequest(file, 0, session, context);

    ASSERT_EQ(first.Parts.ErrorText, "");
    EXPECT_EQ(second.StatusCode, 200);
    EXPECT_NE(server.Request(0).find("grant_type=client_credentials"), std::string::npos);
    EXPECT_EQ(HeaderValue(server.Request(1), "Authorization"), "Bearer T0K");
    EXPECT_EQ(HeaderValue(server.Request(2), "Authorization"), "Bearer T0K");
    ASSERT_EQ(first.Parts.Hops.size(), 2u);
    EXPECT_TRUE(first.Parts.Hops[0].RequestHead.starts_with("POST /token HTTP/1.1\r\n"));
    EXPECT_EQ(first.Parts.Hops[0].RequestHead.find("s3cret"), std::string::npos);
    EXPECT_EQ(second.Parts.Hops.size(), 1u);
}

TEST(OAuthSignIn, WithoutASignInTheTokenPlaceholderSaysWhatIsMissing) {
    LoopbackServer server({OkAnswer("")});
    const HttpFileOutcome outcome =
        Send("GET http://{host}/\nAuthorization: Bearer {{$auth.token(\"api\")}}\n", server);
    EXPECT_EQ(outcome.Parts.ErrorText,
              "Error: {{$auth.token(\"api\")}} needs a sign-in under \"Security\" > \"Auth\" > "
              "\"api\" in the chosen environment");
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

} // namespace
