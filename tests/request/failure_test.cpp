// Every way an exchange fails, with the message the user reads.

#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct UrlCase {
    const char* Name;
    const char* RequestText;
    const char* Error;
};

class UrlRefusedTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlRefusedTest, BeforeAnyConnection) {
    const RequestOutcome outcome = ExecuteRequest(GetParam().RequestText);
    EXPECT_EQ(outcome.ErrorText, GetParam().Error);
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(outcome.StatusText, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlRefusedTest,
    testing::Values(
        UrlCase{"NoScheme", "GET host.example/x", "Error: Invalid protocol : \"\""},
        UrlCase{"HostTakenForScheme", "GET host.example:8080/x",
                "Error: Invalid protocol : \"host.example\""},
        UrlCase{"OtherScheme", "GET ftp://host.example/", "Error: Invalid protocol : \"ftp\""},
        UrlCase{"SchemeAsWritten", "GET Mailto:someone", "Error: Invalid protocol : \"Mailto\""},
        UrlCase{"Blank", "GET http://host.example/a b",
                "Error: URL must not contain blanks or control characters: "
                "\"http://host.example/a b\""},
        UrlCase{"ProtocolWordAfterUrl", "GET http://u:pw@host.example/ HTTP/1.1",
                "Error: URL must not contain blanks or control characters: "
                "\"http://u:***@host.example/ HTTP/1.1\""},
        UrlCase{"ControlCharacter", "GET http://host.example/a\x01/b",
                "Error: URL must not contain blanks or control characters: "
                "\"http://host.example/a\x01/b\""},
        UrlCase{"EmptyHost", "GET http:///x", "Error: URL has no host name: \"http:///x\""},
        UrlCase{"NoAuthority", "GET https:x", "Error: URL has no host name: \"https:x\""},
        UrlCase{"OnlyUserInformation", "GET http://u:pw@/",
                "Error: URL has no host name: \"http://u:***@/\""},
        UrlCase{"Ipv6ZoneId", "GET http://[fe80::1%25eth0]:8080/",
                "Error: URL has an IPv6 zone id, which is not supported: "
                "\"http://[fe80::1%25eth0]:8080/\""},
        UrlCase{"NameInBrackets", "GET http://[localhost]/",
                "Error: URL has an invalid IPv6 address: \"http://[localhost]/\""},
        UrlCase{"Ipv4InBrackets", "GET http://[127.0.0.1]:8080/",
                "Error: URL has an invalid IPv6 address: \"http://[127.0.0.1]:8080/\""},
        UrlCase{"UnclosedBracket", "GET http://u:pw@[::1/x",
                "Error: URL has an invalid IPv6 address: \"http://u:***@[::1/x\""},
        UrlCase{"TextAfterTheBrackets", "GET http://[::1]x:8080/",
                "Error: URL has an invalid IPv6 address: \"http://[::1]x:8080/\""},
        UrlCase{"PortNotANumber", "GET http://127.0.0.1:http/",
                "Error: Connect to 127.0.0.1:http failed."},
        UrlCase{"PortZero", "GET http://127.0.0.1:0/", "Error: Connect to 127.0.0.1:0 failed."},
        UrlCase{"PortTooLarge", "GET http://127.0.0.1:65536/",
                "Error: Connect to 127.0.0.1:65536 failed."}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.Name); });

TEST(ExchangeFailureTest, HostNameThatCannotBeResolved) {
    // A label longer than 63 characters cannot be put into a DNS query, so the resolver
    // refuses it on this machine without asking any name server; .invalid is reserved anyway.
    const std::string host = std::string(64, 'a') + ".invalid";
    const RequestOutcome outcome = ExecuteRequest("GET http://" + host + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Host name resolution for \"" + host + "\" failed.");
}

TEST(ExchangeFailureTest, ConnectionRefused) {
    const std::string port = std::to_string(ClosedPort());
    const RequestOutcome outcome = ExecuteRequest("GET http://127.0.0.1:" + port + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connect to 127.0.0.1:" + port + " failed.");
}

TEST(ExchangeFailureTest, ConnectTimesOutAfterThreeSeconds) {
    StalledListener listener;
    const std::string port = std::to_string(listener.port());
    const RequestOutcome outcome = ExecuteRequest("GET http://127.0.0.1:" + port + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connection to 127.0.0.1:" + port + " timed out.");
}

TEST(ExchangeFailureTest, ReadFails) {
    LoopbackServer server(
        {ScriptedAnswer::ResetAfter("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "Error: Error reading data from socket");
}

TEST(ExchangeFailureTest, WriteFails) {
    // The body is far more than the socket buffers hold, so the reset meets an unfinished write.
    LoopbackServer server({ScriptedAnswer::ResetWhileReceiving()});
    const std::string body(64 << 20, 'b');
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\n\n" + body, server));
    EXPECT_EQ(outcome.ErrorText, "Error: Error writing data to socket");
}

TEST(ExchangeFailureTest, EarlyAnswerDuringTheUploadIsTheResult) {
    // The server answers after the first bytes and closes with the rest unread: the upload
    // fails, but the answer had arrived and is what the user needs to see.
    LoopbackServer server({ScriptedAnswer::AnswerBeforeReading(
        "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 8\r\n\r\ntoo big!")});
    const std::string body(50 << 20, 'b');
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\n\n" + body, server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 413\r\n\r\nContent-Length: 8\r\n", "too big!"));
}

TEST(ExchangeFailureTest, UploadCutWithoutAStatusLineIsTheWriteError) {
    LoopbackServer server({ScriptedAnswer::AnswerBeforeReading("HTTP/1.1 41")});
    const std::string body(50 << 20, 'b');
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\n\n" + body, server));
    EXPECT_EQ(outcome.ErrorText, "Error: Error writing data to socket");
}

} // namespace
