// HTTPS: the server's chain and name are checked against the authorities OpenSSL trusts, which
// these tests replace through SSL_CERT_FILE with an authority made at run time.

#include "support/loopbackanswers.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class TlsTest : public testing::Test {
protected:
    static std::string Port(const LoopbackServer& server) { return std::to_string(server.port()); }

    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
};

TEST_F(TlsTest, TrustedChainForTheHostName) {
    LoopbackServer server({OkAnswer("secret page")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    const std::string url = "https://localhost:" + Port(server) + "/x?y";
    const RequestOutcome outcome = ExecuteRequest("GET " + url);
    EXPECT_EQ(outcome.ResultText,
              ResultText("HTTP 200\r\n\r\nContent-Length: 11\r\n", "secret page"));
    EXPECT_EQ(outcome.StatusText, "HTTP 200  |  GET " + url);
    EXPECT_EQ(server.Request(0), "GET /x?y HTTP/1.1\r\nHost: localhost:" + Port(server) +
                                     "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(server.ServerName(0), "localhost");
}

TEST_F(TlsTest, TrustedChainForTheAddressSendsNoServerName) {
    LoopbackServer server({OkAnswer("ok")}, Authority.IssueServerCertificate({{}, {"127.0.0.1"}}));
    const RequestOutcome outcome = ExecuteRequest("GET " + server.Url("/"));
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "ok"));
    EXPECT_EQ(server.ServerName(0), "");
}

TEST_F(TlsTest, BodyUntilTheServerCloses) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\n\r\nto the end", "HTTP/1.1 200 OK\r\n"
                                                                "Transfer-Encoding: chunked\r\n\r\n"
                                                                "3\r\nabc\r\n0\r\n\r\n"},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    const std::string request = "GET https://localhost:" + Port(server) + "/";
    EXPECT_EQ(ExecuteRequest(request).ResultText, ResultText("HTTP 200\r\n\r\n", "to the end"));
    EXPECT_EQ(ExecuteRequest(request).ResultText,
              ResultText("HTTP 200\r\n\r\nTransfer-Encoding: chunked\r\n", "abc"));
}

struct RefusedCertificate {
    const char* Name;
    bool SelfSigned;
    CertificateNames Names;
    // What the exchange view adds to the unchanged error text.
    const char* Reason;
};

class TlsRefusedTest : public TlsTest, public testing::WithParamInterface<RefusedCertificate> {};

TEST_P(TlsRefusedTest, FailsLikeARefusedConnection) {
    const RefusedCertificate& c = GetParam();
    LoopbackServer server({OkAnswer("secret")}, c.SelfSigned
                                                    ? MakeSelfSignedIdentity(c.Names)
                                                    : Authority.IssueServerCertificate(c.Names));
    const RequestOutcome outcome = ExecuteRequest("GET https://localhost:" + Port(server) + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connect to localhost:" + Port(server) + " failed.");
    EXPECT_EQ(outcome.FailureReason, c.Reason);
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(server.Request(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TlsRefusedTest,
    testing::Values(
        RefusedCertificate{"SelfSigned", true, {{"localhost"}, {}}, "TLS: self-signed certificate"},
        RefusedCertificate{
            "IssuedForAnotherName", false, {{"other.example"}, {}}, "TLS: host name mismatch"},
        RefusedCertificate{
            "IssuedForTheAddressOnly", false, {{}, {"127.0.0.1"}}, "TLS: host name mismatch"},
        RefusedCertificate{"PartialWildcard", false, {{"local*"}, {}}, "TLS: host name mismatch"}),
    [](const testing::TestParamInfo<RefusedCertificate>& info) {
        return std::string(info.param.Name);
    });

TEST_F(TlsTest, HandshakeCutShortFails) {
    LoopbackServer server({ScriptedAnswer::ResetWhileReceiving()});
    const RequestOutcome outcome = ExecuteRequest("GET https://127.0.0.1:" + Port(server) + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connect to 127.0.0.1:" + Port(server) + " failed.");
    EXPECT_EQ(outcome.FailureReason, "TLS: handshake refused");
}

TEST_F(TlsTest, EndWithoutCloseNotifyEndsTheBody) {
    LoopbackServer server(
        {ScriptedAnswer::EndWithoutCloseNotify("HTTP/1.1 200 OK\r\n\r\nto the end"),
         ScriptedAnswer::EndWithoutCloseNotify(
             "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort")},
        Authority.IssueServerCertificate({{"localhost"}, {}}));
    const std::string request = "GET https://localhost:" + Port(server) + "/";
    EXPECT_EQ(ExecuteRequest(request).ResultText, ResultText("HTTP 200\r\n\r\n", "to the end"));
    EXPECT_EQ(ExecuteRequest(request).ErrorText,
              "Error: Connection closed after 5 of 9 body bytes");
}

TEST_F(TlsTest, EarlyAnswerDuringTheUploadIsTheResult) {
    LoopbackServer server({ScriptedAnswer::AnswerBeforeReading(
                              "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 3\r\n\r\nbig")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    const std::string body(50 << 20, 'b');
    const RequestOutcome outcome =
        ExecuteRequest("POST https://localhost:" + Port(server) + "/\n\n" + body);
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 413\r\n\r\nContent-Length: 3\r\n", "big"));
}

TEST_F(TlsTest, HandshakeWithoutAnswerTimesOutLikeAConnect) {
    const auto server = LoopbackServer::Silent();
    const RequestOutcome outcome = ExecuteRequest("GET https://127.0.0.1:" + Port(*server) + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connection to 127.0.0.1:" + Port(*server) + " timed out.");
}

} // namespace
