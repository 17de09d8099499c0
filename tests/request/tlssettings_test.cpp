// HTTPS as the connection settings ask: authorities added to the system's, verification turned
// off, client certificates, and a reason in plain words for every refused handshake.

#include "request/exchangetext.h"
#include "request/tlscontextsettings.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

class TlsSettingsTest : public testing::Test {
protected:
    void SetUp() override { Authority.WriteCaFile(Folder.Path() / "company-ca.pem"); }

    static std::string Request(const LoopbackServer& server, const char* host = "localhost") {
        return "GET https://" + std::string(host) + ":" + std::to_string(server.port()) + "/";
    }
    static std::string Connect(const LoopbackServer& server) {
        return "Error: Connect to localhost:" + std::to_string(server.port()) + " failed.";
    }
    std::string File(const char* name) const { return (Folder.Path() / name).string(); }
    std::string Contents(const char* name) const {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Writes a client certificate the authority issued, and its key.
    ConnectionSettings WithClientCertificate(const std::string& passphrase = {}) const {
        WriteIdentityFiles(Authority.IssueClientCertificate(), File("client.pem"),
                           File("client.key"), passphrase);
        ConnectionSettings settings;
        settings.CaCertificate = File("company-ca.pem");
        settings.ClientCertificate = File("client.pem");
        settings.ClientCertificateKey = File("client.key");
        return settings;
    }

    TempFolder Folder;
    TestCertificateAuthority SystemAuthority{"Korvane test system authority"};
    TestCertificateAuthority Authority{"Korvane test company authority"};
    // The system's store holds only an authority no test server uses, so that what a test
    // trusts comes from its settings.
    TrustStoreStandIn SystemStore{SystemAuthority, Folder.Path() / "system.pem"};
};

TEST_F(TlsSettingsTest, AnExtraAuthorityIsTrustedBesidesTheSystems) {
    LoopbackServer server({OkAnswer("inside")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    ConnectionSettings settings;
    settings.CaCertificate = File("company-ca.pem");
    const RequestOutcome outcome = ExecuteRequest(Request(server), {.Connection = settings});
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 6\r\n", "inside"));
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_FALSE(outcome.Hops[0].TlsNotVerified);

    LoopbackServer systemServer({OkAnswer("public")},
                                SystemAuthority.IssueServerCertificate({{"localhost"}, {}}));
    EXPECT_EQ(ExecuteRequest(Request(systemServer), {.Connection = settings}).ErrorText, "");
}

TEST_F(TlsSettingsTest, WithoutTheExtraAuthorityTheIssuerIsUnknown) {
    LoopbackServer server({OkAnswer("inside")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    const RequestOutcome outcome = ExecuteRequest(Request(server));
    EXPECT_EQ(outcome.ErrorText, Connect(server));
    EXPECT_EQ(outcome.FailureReason, "TLS: unknown authority");
}

TEST_F(TlsSettingsTest, SelfSignedServerWithVerificationOffAnswersAndSaysSoEveryTime) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    ConnectionSettings settings;
    settings.VerifyHostCertificate = false;
    for (int time = 0; time < 2; ++time) {
        const RequestOutcome outcome = ExecuteRequest(Request(server), {.Connection = settings});
        EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 3\r\n", "dev"));
        ASSERT_EQ(outcome.Hops.size(), 1u);
        EXPECT_TRUE(outcome.Hops[0].TlsNotVerified);
        EXPECT_NE(ExchangeText(outcome.Hops, outcome.Total, false).find("* TLS not verified\r\n"),
                  std::string::npos);
    }
    EXPECT_EQ(server.ServerName(0), "localhost");
}

TEST_F(TlsSettingsTest, SelfSignedServerWithVerificationOnFailsWithTheReason) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    const RequestOutcome outcome = ExecuteRequest(Request(server));
    EXPECT_EQ(outcome.ErrorText, Connect(server));
    EXPECT_EQ(outcome.FailureReason, "TLS: self-signed certificate");
    EXPECT_EQ(FailureReasonText(outcome.FailureReason), "* TLS: self-signed certificate\r\n");
}

TEST_F(TlsSettingsTest, ExpiredCertificateFailsWithTheReason) {
    LoopbackServer server({OkAnswer("old")},
                          Authority.IssueExpiredServerCertificate({{"localhost"}, {}}));
    ConnectionSettings settings;
    settings.CaCertificate = File("company-ca.pem");
    const RequestOutcome outcome = ExecuteRequest(Request(server), {.Connection = settings});
    EXPECT_EQ(outcome.ErrorText, Connect(server));
    EXPECT_EQ(outcome.FailureReason, "TLS: certificate expired");
}

TEST_F(TlsSettingsTest, ExpiredCertificateIsTakenWithVerificationOff) {
    LoopbackServer server({OkAnswer("old")},
                          Authority.IssueExpiredServerCertificate({{"localhost"}, {}}));
    ConnectionSettings settings;
    settings.VerifyHostCertificate = false;
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText, "");
}

TEST_F(TlsSettingsTest, ServerAsksForAClientCertificateAndGetsTheRightOne) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    const RequestOutcome outcome =
        ExecuteRequest(Request(server), {.Connection = WithClientCertificate()});
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 7\r\n", "welcome"));
}

TEST_F(TlsSettingsTest, ServerThatAsksForAClientCertificateRefusesAConnectionWithout) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    ConnectionSettings settings;
    settings.CaCertificate = File("company-ca.pem");
    const RequestOutcome outcome = ExecuteRequest(Request(server), {.Connection = settings});
    EXPECT_EQ(outcome.ErrorText, Connect(server));
    EXPECT_EQ(outcome.FailureReason, "TLS: the server asks for a client certificate");
}

TEST_F(TlsSettingsTest, ServerRefusesAClientCertificateOfAnotherAuthority) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    WriteIdentityFiles(SystemAuthority.IssueClientCertificate(), File("other.pem"),
                       File("other.key"));
    ConnectionSettings settings;
    settings.CaCertificate = File("company-ca.pem");
    settings.ClientCertificate = File("other.pem");
    settings.ClientCertificateKey = File("other.key");
    const RequestOutcome outcome = ExecuteRequest(Request(server), {.Connection = settings});
    EXPECT_EQ(outcome.ErrorText, Connect(server));
    EXPECT_EQ(outcome.FailureReason, "TLS: client certificate refused");
}

TEST_F(TlsSettingsTest, CertificateAndKeyMayShareOneFile) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    ConnectionSettings settings = WithClientCertificate();
    Folder.Write("both.pem", Contents("client.pem") + Contents("client.key"));
    settings.ClientCertificate = File("both.pem");
    settings.ClientCertificateKey.clear();
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText, "");
}

TEST_F(TlsSettingsTest, EncryptedKeyOpensWithItsPassphrase) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    ConnectionSettings settings = WithClientCertificate("open sesame");
    settings.Passphrase = "open sesame";
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText, "");
    EXPECT_TRUE(KeyNeedsPassphrase(File("client.key")));
}

TEST_F(TlsSettingsTest, WrongOrMissingPassphraseNamesTheKeyFile) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    ConnectionSettings settings = WithClientCertificate("open sesame");
    settings.Passphrase = "open barley";
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: Wrong passphrase for the client key file \"" + File("client.key") + "\"");
    settings.Passphrase.reset();
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: The client key file \"" + File("client.key") + "\" needs a passphrase");
}

TEST_F(TlsSettingsTest, KeyOfAnotherCertificateNamesBothFiles) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    ConnectionSettings settings = WithClientCertificate();
    WriteIdentityFiles(Authority.IssueClientCertificate(), File("second.pem"), File("second.key"));
    settings.ClientCertificateKey = File("second.key");
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: The client key file \"" + File("second.key") +
                  "\" does not match the client certificate \"" + File("client.pem") + "\"");
    EXPECT_FALSE(KeyNeedsPassphrase(File("second.key")));
}

TEST_F(TlsSettingsTest, MissingOrUselessFilesAreNamed) {
    LoopbackServer server({OkAnswer("x")}, Authority.IssueServerCertificate({{"localhost"}, {}}));
    ConnectionSettings settings;
    settings.CaCertificate = File("missing.pem");
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: Cannot read the CA certificate file \"" + File("missing.pem") +
                  "\": No such file or directory");
    Folder.Write("empty.pem", "not a certificate\n");
    settings.CaCertificate = File("empty.pem");
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: No certificate found in the CA certificate file \"" + File("empty.pem") +
                  "\"");
    settings.CaCertificate = File("company-ca.pem");
    settings.ClientCertificate = File("missing-client.pem");
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: Cannot read the client certificate file \"" + File("missing-client.pem") +
                  "\": No such file or directory");
    settings.ClientCertificate = File("company-ca.pem");
    EXPECT_EQ(ExecuteRequest(Request(server), {.Connection = settings}).ErrorText,
              "Error: No private key found in the client key file \"" + File("company-ca.pem") +
                  "\"");
}

TEST_F(TlsSettingsTest, PlainHttpNeedsNoneOfTheFiles) {
    LoopbackServer server({OkAnswer("plain")});
    ConnectionSettings settings;
    settings.CaCertificate = File("missing.pem");
    EXPECT_EQ(ExecuteRequest("GET " + server.Url("/"), {.Connection = settings}).ErrorText, "");
}

TEST_F(TlsSettingsTest, ANonTlsServerIsNamedAsSuch) {
    LoopbackServer server({ScriptedAnswer::AnswerBeforeReading(
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")});
    const RequestOutcome outcome =
        ExecuteRequest("GET https://127.0.0.1:" + std::to_string(server.port()) + "/");
    EXPECT_EQ(outcome.ErrorText,
              "Error: Connect to 127.0.0.1:" + std::to_string(server.port()) + " failed.");
    EXPECT_EQ(outcome.FailureReason, "TLS: protocol version (the server did not answer in TLS)");
}

} // namespace
