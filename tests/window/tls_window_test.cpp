// HTTPS as the selected environment says: the key's passphrase asked once per session through
// the dialog seam, "TLS not verified" in the outcome field and the exchange, the reason of a
// refused handshake beside the unchanged error text.
#include "support/loopbackanswers.h"
#include "support/testcertificates.h"
#include "window/projectwindow.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>

namespace {

// Fixture on top of ProjectWindowTest. SystemAuthority backs SystemStore, which is written as
// system.pem in the project. Authority issues the server and client certificates that the
// passphrase tests use.
class TlsWindowTest : public ProjectWindowTest {
protected:
    // Opens the project with `environment` as the environment file, selects "dev" and the
    // request file a.rest.
    void OpenWith(const std::string& environment, const std::string& request) {
        Project.Write("http-client.env.json", environment);
        Project.Write("a.rest", request);
        // The environment selection comes last, once OpenProject has read the environment file
        // written above.
        OpenProject();
        Select(Node({"a"}));
        Environments()->setCurrentIndex(1);
    }

    // Sends the selected request and pumps the event loop until the request model stops sending,
    // or until 60 s have passed. Each processEvents call waits up to 100 ms for events, so the
    // loop does not spin. A timeout is not a failure in itself; the caller's expectations catch
    // it.
    void SendAndWait() {
        Action("request_send")->trigger();
        QDeadlineTimer deadline(60000);
        while (Requests().IsSending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }

    // Copies the exchange view's bytes into a std::string so tests can compare it with literals
    // and use starts_with.
    std::string Exchange() const { return std::string(Answers().ExchangeView()->TextBytes()); }

    TestCertificateAuthority SystemAuthority{"Korvane test system authority"};
    TestCertificateAuthority Authority{"Korvane test company authority"};
    // Declared after SystemAuthority, which it uses, because members are initialised in
    // declaration order. Project belongs to the base class and already exists at that point.
    TrustStoreStandIn SystemStore{SystemAuthority, Project.Path() / "system.pem"};
};

TEST_F(TlsWindowTest, UnverifiedAnswersSayTlsNotVerifiedInAWarningColourEveryTime) {
    // The server presents a self-signed identity for localhost. Only verifyHostCertificate being
    // false lets this handshake through.
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    OpenWith(R"({"dev": {"SSLConfiguration": {"verifyHostCertificate": false}}})",
             "GET https://localhost:" + std::to_string(server.port()) + "/\r\n");
    // Sending twice shows that the warning text, colour and marker come back on every answer, not
    // just the first one.
    for (int time = 0; time < 2; ++time) {
        SendAndWait();
        EXPECT_TRUE(Outcome()->text().startsWith("200 OK"));
        EXPECT_TRUE(Outcome()->text().endsWith(QString::fromUtf8(" \u00B7 TLS not verified")))
            << Outcome()->text().toStdString();
        EXPECT_TRUE(Outcome()->styleSheet().contains("#e65100"));
        EXPECT_TRUE(Exchange().starts_with("* TLS not verified\r\n> GET / HTTP/1.1\r\n"));
        // Position 2 lies inside the "* TLS not verified" line at the start of the exchange, so a
        // value of 1 there means the warning indicator covers that line.
        EXPECT_EQ(Answers().ExchangeView()->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                                          AnswerPane::TlsWarningIndicator, 2),
                  1);
    }
}

TEST_F(TlsWindowTest, ARefusedHandshakeKeepsItsErrorTextAndShowsTheReason) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    const std::string port = std::to_string(server.port());
    // An empty "dev" keeps verification on, so the same self-signed server is refused.
    OpenWith(R"({"dev": {}})", "GET https://localhost:" + port + "/\r\n");
    SendAndWait();
    // The status keeps the plain connect error. Only the outcome field and the exchange add the
    // TLS reason.
    EXPECT_EQ(StatusText().toStdString(), "Error: Connect to localhost:" + port + " failed.");
    EXPECT_TRUE(Outcome()->text().startsWith("failed"));
    EXPECT_TRUE(
        Outcome()->text().endsWith(QString::fromUtf8(" \u00B7 TLS: self-signed certificate")));
    EXPECT_EQ(Exchange(), "* TLS: self-signed certificate\r\n");
}

TEST_F(TlsWindowTest, TheKeysPassphraseIsAskedOncePerSessionAndAgainAfterARefusal) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    // ca.pem holds Authority, which issued the server certificate, so the client can verify the
    // server. me.key is written protected by "open sesame".
    Authority.WriteCaFile(Project.Path() / "ca.pem");
    WriteIdentityFiles(Authority.IssueClientCertificate(), Project.Path() / "me.pem",
                       Project.Path() / "me.key", "open sesame");
    OpenWith(R"({"dev": {"SSLConfiguration": {"caCertificate": "ca.pem",
               "clientCertificate": "me.pem", "clientCertificateKey": "me.key",
               "hasCertificatePassphrase": true}}})",
             "GET https://localhost:" + std::to_string(server.port()) + "/\r\n");

    // A wrong answer; the status must name the full path of the key file.
    Dialogs.PasswordAnswers = {QString("open barley")};
    SendAndWait();
    EXPECT_EQ(StatusText().toStdString(), "Error: Wrong passphrase for the client key file \"" +
                                              (Project.Path() / "me.key").string() + "\"");

    Dialogs.PasswordAnswers = {QString("open sesame")};
    // The right answer is asked for again, because the refusal above dropped the first one.
    SendAndWait();
    EXPECT_TRUE(StatusText().startsWith("HTTP 200")) << StatusText().toStdString();
    // No answer is scripted for this send, and the two prompts counted below show that none was
    // asked: the passphrase is kept for the session.
    SendAndWait();
    EXPECT_TRUE(StatusText().startsWith("HTTP 200"));
    EXPECT_EQ(
        Dialogs.Texts(ScriptedDialogs::Kind::Password),
        (std::vector<QString>{"Passphrase for the key me.key:", "Passphrase for the key me.key:"}));
    // Every scripted answer was used, so no prompt was left unasked.
    EXPECT_TRUE(Dialogs.PasswordAnswers.empty());
}

TEST_F(TlsWindowTest, DecliningThePassphraseSendsNothing) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    // me.pem is never written. The status below names the declined passphrase, not a missing file,
    // so declining ends the send before any certificate is needed.
    OpenWith(R"({"dev": {"SSLConfiguration": {"clientCertificate": "me.pem",
               "hasCertificatePassphrase": true}}})",
             "GET https://localhost:" + std::to_string(server.port()) + "/\r\n");
    // std::nullopt stands for cancelling the password dialog.
    Dialogs.PasswordAnswers = {std::nullopt};
    Action("request_send")->trigger();
    // Checked right after the trigger, with no waiting: the send never started, and the server saw
    // no connection at all.
    EXPECT_FALSE(Requests().IsSending());
    EXPECT_EQ(StatusText(), "Not sent: the client key's passphrase was not given");
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

} // namespace
