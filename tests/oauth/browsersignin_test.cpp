// The authorization code grant: the test's browser hook reads the authorization URL and comes
// back to the redirect URI on a thread of its own, as the user's browser would.

#include "oauth/pkce.h"
#include "oauth/redirectlistener.h"
#include "request/cancelsignal.h"
#include "request/httpexchange.h"
#include "request/url.h"
#include "signinfixture.h"

#include <string>
#include <thread>

namespace {

// The entry the browser tests share: a public client with no secret and "Client Credentials" set
// to none, with PKCE switched on by true and no written verifier, so the first test can check the
// challenge method and redirect URI the sign-in chooses for itself.
constexpr char CodeEntry[] = R"({"web": {
    "Type": "OAuth2", "Grant Type": "Authorization Code", "Auth URL": "{{authBase}}/authorize",
    "Token URL": "{{authBase}}/token", "Client ID": "korvane", "Client Credentials": "none",
    "Scope": "openid profile", "PKCE": true}})";

// Each test sets Browser before calling TokenOf, because Hooks() copies it into the sign-in's
// hooks at that moment.
class BrowserSignInTest : public SignInFixture {
protected:
    // The browser: keeps the query of the authorization URL and goes to its redirect_uri
    // with the code and with the state that `answer` makes of the one sent.
    void BrowseWith(std::function<std::string(const std::string& state)> answer) {
        // The hook only parses the authorization URL and never fetches it, so the server sees no
        // request to /authorize; the redirect target is the redirect_uri read back from that URL
        // plus the query `answer` builds.
        Browser = [this, answer](const std::string& url) {
            Authorization = ReadFormText(SplitUrl(url).Query);
            const std::string redirect = FieldValue(Authorization, "redirect_uri").value_or("");
            const std::string back =
                redirect + "?" + answer(FieldValue(Authorization, "state").value_or(""));
            // The GET runs on Visit so the hook can return and the sign-in can wait for the
            // redirect and answer it. Page is written only when the thread ends, so read it after
            // joining. The hook must run at most once per test, since assigning to a joinable
            // std::thread calls std::terminate.
            Visit = std::thread([this, back] {
                ParsedRequest request{"GET", back, {}, false, {}};
                Page = std::string(PerformExchange(request, {}).Body.View());
            });
        };
    }

    // Joins a Visit thread a test left running, such as after a failed ASSERT, because destroying
    // a joinable std::thread calls std::terminate; after an explicit join, joinable() is false and
    // this does nothing.
    void TearDown() override {
        if (Visit.joinable()) {
            Visit.join();
        }
    }

    // The query fields of the authorization URL the hook last saw, in their order.
    FormFields Authorization;
    std::thread Visit;
    // Body of the page the listener answered the redirect with, written by Visit.
    std::string Page;
};

TEST_F(BrowserSignInTest, TheCodeComesBackToTheListenerAndGoesToTheTokenUrlWithTheVerifier) {
    // One token answer; the browser hook never reaches this server, so its only request should be
    // the code exchange.
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-web")}}}}));
    BrowseWith(
        [](const std::string& state) { return std::string("code=c0de&state=").append(state); });

    // The token can come back while Visit is still storing Page, hence the join before any check
    // of Page.
    EXPECT_EQ(TokenOf(EntriesOf(CodeEntry), server, "web"), "tok-web");
    Visit.join();

    EXPECT_EQ(FieldValue(Authorization, "response_type"), "code");
    EXPECT_EQ(FieldValue(Authorization, "client_id"), "korvane");
    EXPECT_EQ(FieldValue(Authorization, "scope"), "openid profile");
    EXPECT_EQ(FieldValue(Authorization, "code_challenge_method"), "S256");
    const std::string redirect = FieldValue(Authorization, "redirect_uri").value_or("");
    EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:") && redirect.ends_with("/callback"))
        << redirect;
    // Only the lengths of the state and, below, of the verifier are checked, not their values.
    EXPECT_EQ(FieldValue(Authorization, "state").value_or("").size(), 22u);
    EXPECT_EQ(Page, "Signed in. You can close this page and go back to Korvane.");

    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    const FormFields& form = received[0].Form;
    EXPECT_EQ(FieldValue(form, "grant_type"), "authorization_code");
    EXPECT_EQ(FieldValue(form, "code"), "c0de");
    // The code exchange must repeat exactly the redirect_uri sent with the authorization request.
    EXPECT_EQ(FieldValue(form, "redirect_uri"), redirect);
    const std::string verifier = FieldValue(form, "code_verifier").value_or("");
    EXPECT_EQ(verifier.size(), 43u);
    // The challenge sent to the browser must be the S256 challenge of the verifier later sent to
    // the token URL, which ties the two requests together.
    EXPECT_EQ(FieldValue(Authorization, "code_challenge"),
              CodeChallenge(verifier, ChallengeMethod::Sha256));
}

TEST_F(BrowserSignInTest, ARedirectUrlOnLoopbackGivesThePathAndAWrittenVerifierIsSent) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-web")}}}}));
    BrowseWith([](const std::string& state) {
        // The redirect puts state before code, so the sign-in must find the fields by name, not by
        // position.
        return std::string("state=").append(state).append("&code=c0de");
    });
    // A port that was free a moment ago, for the listener to take.
    const std::string port = std::to_string(RedirectListener(0, "/").Port());
    const AuthEntries entries = EntriesOf(std::string(R"({"web": {
        "Type": "OAuth2", "Grant Type": "Authorization Code", "Auth URL": "{{authBase}}/authorize?tenant=7",
        "Token URL": "{{authBase}}/token", "Client ID": "korvane", "Client Secret": "s",
        "Redirect URL": "http://localhost:)")
                                              .append(port)
                                              .append(R"(/signed/in",
        "PKCE": {"Code Challenge Method": "Plain", "Code Verifier": "v3rifier"}}})"));

    EXPECT_EQ(TokenOf(entries, server, "web"), "tok-web");
    Visit.join();

    // The query already on the Auth URL is kept alongside the added fields.
    EXPECT_EQ(FieldValue(Authorization, "tenant"), "7");
    // The Redirect URL is sent as written, with localhost left as it is.
    EXPECT_EQ(FieldValue(Authorization, "redirect_uri"),
              std::string("http://localhost:").append(port).append("/signed/in"));
    // With Plain, the challenge is the written verifier itself, and the same text goes to the
    // token URL.
    EXPECT_EQ(FieldValue(Authorization, "code_challenge"), "v3rifier");
    EXPECT_EQ(FieldValue(Authorization, "code_challenge_method"), "plain");
    EXPECT_EQ(FieldValue(server.Received().at(0).Form, "code_verifier"), "v3rifier");
}

// Name becomes the test's suffix through the lambda given to INSTANTIATE_TEST_SUITE_P; Message is
// the exact Failure text expected.
struct RefusedRedirectCase {
    const char* Name;
    // The query the browser comes back with, "{state}" standing for the state sent.
    const char* Query;
    const char* Message;
};

class RefusedRedirectTest : public BrowserSignInTest,
                            public testing::WithParamInterface<RefusedRedirectCase> {};

TEST_P(RefusedRedirectTest, EndsTheSignInWithoutATokenRequest) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-web")}}}}));
    BrowseWith([](const std::string& state) {
        std::string query = GetParam().Query;
        // Only the first "{state}" is replaced, 7 being its length; a query without it, as in
        // WrongState, is returned unchanged.
        const std::size_t mark = query.find("{state}");
        return mark == std::string::npos ? query : query.replace(mark, 7, state);
    });

    try {
        TokenOf(EntriesOf(CodeEntry), server, "web");
        // Reached only if TokenOf returned instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Message(), GetParam().Message);
    }
    Visit.join();
    // Even a refused redirect gets a page, one starting with "Sign-in failed: ".
    EXPECT_TRUE(Page.starts_with("Sign-in failed: ")) << Page;
    // An empty list shows that the redirect was judged before anything went to the token URL.
    EXPECT_TRUE(server.Received().empty());
}

// In ErrorWithDescription, the "+" of the description reads as a space in the message; NoCode
// carries the right state but no code.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedRedirectTest,
    testing::Values(
        RefusedRedirectCase{"WrongState", "code=c0de&state=forged",
                            "Sign-in \"web\": the redirect's state does not match the one sent, "
                            "so no token was requested"},
        RefusedRedirectCase{"Error", "error=access_denied&state={state}",
                            "Sign-in \"web\": the browser sign-in failed: access_denied"},
        RefusedRedirectCase{
            "ErrorWithDescription", "error=access_denied&error_description=Not+today&state={state}",
            "Sign-in \"web\": the browser sign-in failed: access_denied: Not today"},
        RefusedRedirectCase{"NoCode", "state={state}",
                            "Sign-in \"web\": the browser sign-in failed: the redirect brings no "
                            "code"}),
    [](const testing::TestParamInfo<RefusedRedirectCase>& info) { return info.param.Name; });

TEST_F(BrowserSignInTest, CancellingEndsTheWaitForTheBrowserWithTheSignalsMessage) {
    AuthorizationServer server(InTurn({{"/token", {{200, TokenJson("tok-web")}}}}));
    CancelSignal cancel;
    // Options holds only a pointer to the local signal, which lives until the test ends.
    Options.Cancel = &cancel;
    // The hook cancels instead of visiting, so only the signal can end the wait for the redirect;
    // no Visit thread is started, and TearDown has nothing to join.
    Browser = [&cancel](const std::string&) { cancel.Cancel(); };
    try {
        TokenOf(EntriesOf(CodeEntry), server, "web");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Message(), "Request cancelled");
    }
    EXPECT_TRUE(server.Received().empty());
}

// Drives a RedirectListener directly, with port 0 so that the system picks one.
TEST_F(BrowserSignInTest, OtherPathsGetANotFoundAndTheWaitGoesOn) {
    RedirectListener listener(0, "/callback");
    const std::string base =
        std::string("http://127.0.0.1:").append(std::to_string(listener.Port()));
    std::string stray;
    // First a request to another path, whose status is kept as text, then the callback itself.
    Visit = std::thread([&] {
        stray = std::to_string(
            PerformExchange({"GET", base + "/favicon.ico", {}, false, {}}, {}).StatusCode);
        PerformExchange({"GET", base + "/callback?code=1&state=2", {}, false, {}}, {});
    });
    // With no cancel signal and the latest time point there is no deadline, so only the request to
    // /callback ends the wait; the /favicon.ico request gets its 404 and the wait goes on.
    const std::optional<FormFields> fields =
        listener.WaitForRedirect(nullptr, std::chrono::steady_clock::time_point::max());
    // Reply comes before the join because the thread's second exchange waits for the answer to the
    // callback.
    listener.Reply("done");
    Visit.join();
    EXPECT_EQ(stray, "404");
    // The callback's query is handed back as fields, in their order.
    EXPECT_EQ(fields, (FormFields{{"code", "1"}, {"state", "2"}}));
}

// Checks the S256 challenge of a fixed verifier against a fixed expected value.
TEST(Pkce, TheChallengeOfTheVerifierOfRfc7636AppendixB) {
    EXPECT_EQ(CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", ChallengeMethod::Sha256),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

} // namespace
