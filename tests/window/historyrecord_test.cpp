// What the history keeps of a request and its answer, and how an entry shows and goes again:
// the body cut to its ends, secrets masked on both sides of the cut, a masked credential that
// stops a second send, and the rules a kept request is read by.
#include "request/requestworker.h"
#include "window/capturedanswer.h"
#include "window/historyrecord.h"

#include <gtest/gtest.h>

namespace {

RequestOutcomeParts Answer(std::string_view body, std::string_view contentType = "text/plain") {
    RequestOutcomeParts parts;
    parts.ResultHead = "HTTP 200\r\n\r\nContent-Type: " + std::string(contentType) +
                       "\r\n\r\n--- Body ---\r\n\r\n";
    parts.ResultBody.Append(body);
    parts.StatusText = "HTTP 200  |  POST http://127.0.0.1:8080/login";
    ExchangeHop hop;
    hop.RequestHead = "POST /login HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                      "Authorization: Basic dXNlcjpwYXNz\r\nCookie: id=42\r\n";
    hop.StatusLine = "HTTP/1.1 200 OK";
    hop.ResponseHeaders.Append("Content-Type: " + std::string(contentType));
    parts.Hops = {hop};
    parts.Total = std::chrono::milliseconds(184);
    return parts;
}

SentRequest Request(bool mask) {
    SentRequest request;
    request.ProjectFolder = "/p";
    request.File = "/p/login.rest";
    request.Text = "POST http://127.0.0.1:8080/login\r\nAuthorization: Basic dXNlcjpwYXNz\r\n";
    request.Secrets = {"hunter2"};
    request.MaskSecrets = mask;
    request.SentAt = 1'700'000'000'000;
    return request;
}

TEST(HistoryRecord, AnEntryKeepsTheExchangeWithCredentialsAndSecretsMaskedUnlessTurnedOff) {
    const CapturedAnswer answer = CaptureAnswer(Answer(R"({"password":"hunter2"})"), 1024);
    const HistoryEntry masked = MakeHistoryEntry(answer, Request(true));
    EXPECT_EQ(masked.Method, "POST");
    EXPECT_EQ(masked.Url, "http://127.0.0.1:8080/login");
    EXPECT_EQ(masked.StatusCode, 200);
    EXPECT_EQ(masked.StatusText, "HTTP/1.1 200 OK");
    EXPECT_EQ(masked.Outcome, "200 OK \u00B7 184 ms \u00B7 22 B");
    EXPECT_EQ(masked.RequestText,
              "POST http://127.0.0.1:8080/login\r\nAuthorization: Basic ***\r\n");
    EXPECT_NE(masked.SentRequest.find("> Authorization: Basic ***"), std::string::npos);
    EXPECT_NE(masked.SentRequest.find("> Cookie: ***"), std::string::npos);
    EXPECT_EQ(masked.Body, R"({"password":"***"})");
    EXPECT_TRUE(HoldsMaskedCredentials(masked.RequestText));

    const HistoryEntry plain = MakeHistoryEntry(answer, Request(false));
    EXPECT_EQ(plain.RequestText, Request(false).Text);
    EXPECT_NE(plain.SentRequest.find("Cookie: id=42"), std::string::npos);
    EXPECT_EQ(plain.Body, R"({"password":"hunter2"})");
    EXPECT_FALSE(HoldsMaskedCredentials(plain.RequestText));
}

TEST(HistoryRecord, ALargeBodyKeepsItsEndsEachMaskedAndShowsWhatIsMissing) {
    const std::string body = "hunter2" + std::string(100, 'a') + "hunter2";
    const CapturedAnswer answer = CaptureAnswer(Answer(body), 20);
    EXPECT_EQ(answer.KeptBody, "hunter2aaa" + std::string("aaahunter2"));
    EXPECT_TRUE(answer.BodyCut);
    EXPECT_EQ(answer.BodyBytes, body.size());

    const HistoryEntry entry = MakeHistoryEntry(answer, Request(true));
    EXPECT_EQ(entry.Body, "***aaaaaa***");
    EXPECT_EQ(entry.KeptBodyStart, 6u) << "the start's length follows its masking";
    EXPECT_TRUE(entry.BodyCut);

    const HistoryAnswer shown = ShowableAnswer(entry);
    EXPECT_EQ(shown.ResultText.substr(shown.HeadBytes),
              "***aaa\r\n\r\n--- 102 B of the body not kept ---\r\n\r\naaa***\r\n");
}

TEST(HistoryRecord, AnEntryShowsAsANewAnswerWould) {
    HistoryEntry json = MakeHistoryEntry(
        CaptureAnswer(Answer(R"({"a":[1]})", "application/json"), 1024), Request(false));
    HistoryAnswer shown = ShowableAnswer(json);
    EXPECT_EQ(shown.Type.Kind, BodyKind::Json);
    EXPECT_TRUE(shown.BodyReformatted);
    EXPECT_EQ(shown.ResultText.substr(shown.HeadBytes),
              "{\r\n  \"a\" : [\r\n    1\r\n  ]\r\n}\r\n");
    EXPECT_EQ(shown.Headers.Value("Content-Type"), "application/json");

    const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
    shown = ShowableAnswer(
        MakeHistoryEntry(CaptureAnswer(Answer(png, "image/png"), 1024), Request(false)));
    EXPECT_EQ(shown.Type.Kind, BodyKind::Image);
    ASSERT_TRUE(shown.RawBody);
    EXPECT_EQ(*shown.RawBody, png);

    RequestOutcomeParts failed;
    failed.ErrorText = "Error: Connect to 127.0.0.1:1 failed.";
    const HistoryEntry failure = MakeHistoryEntry(CaptureAnswer(failed, 1024), Request(true));
    EXPECT_EQ(failure.StatusCode, 0);
    EXPECT_EQ(failure.Outcome.substr(0, 6), "failed");
    shown = ShowableAnswer(failure);
    EXPECT_EQ(shown.ResultText, failed.ErrorText);
    EXPECT_EQ(shown.HeadBytes, 0u);
}

TEST(HistoryRecord, ARequestGoesAgainByTheRulesItWasReadBy) {
    HistoryEntry entry;
    const struct {
        const char* file;
        const char* text;
        const char* sent;
    } cases[] = {
        {"/p/a.rest", "GET http://h/\r\n", "GET http://h/\r\n"},
        {"", "GET http://h/\r\n", "GET http://h/\r\n"},
        {"/p/a.http", "GET http://h/ HTTP/1.1\r\n",
         "# Sent again from the history\r\nGET http://h/ HTTP/1.1\r\n"},
        {"/p/a.http", "### one\r\nGET http://h/\r\n", "### one\r\nGET http://h/\r\n"},
        {"/p/a.rest", "# comment\r\nGET http://h/\r\n", "# comment\r\nGET http://h/\r\n"},
    };
    for (const auto& c : cases) {
        entry.File = c.file;
        entry.RequestText = c.text;
        EXPECT_EQ(RequestTextToSendAgain(entry), c.sent) << c.file << ": " << c.text;
    }
}

} // namespace
