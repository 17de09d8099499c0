// The test lines and reports of a run, written from results made here: nothing is sent.

#include "cli/markupescape.h"
#include "cli/testlines.h"
#include "cli/testreports.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace std::chrono_literals;

// A message as a server's answer may make it: markup, quotes, a line break, a control byte
// and a byte that is not UTF-8.
const std::string Hostile = "got <b>\"a\" & 'b'</b>\nnext\x01\xff";

RunResult TwoFileRun() {
    RequestResult login{"Log in", 3, "", 200, 12ms, {}, {"token kept", "second\nline"}};
    login.Tests = {{"status is 200", true, "", 7, 1500us},
                   {"status == 201", false, Hostile, 9, 0us}};
    const RequestResult down{"Health", 12, "Error: Connect to 127.0.0.1:9 failed.", 0, 3ms, {}, {}};
    return {{{"api/a.http", 2, {login}}, {"api/b.http", 2, {down}}}, 2};
}

struct EscapeCase {
    const char* Name;
    std::string Text;
    std::string Escaped;
};

class MarkupEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(MarkupEscapeTest, MakesTextSafeForXmlAndHtml) {
    EXPECT_EQ(EscapeMarkup(GetParam().Text), GetParam().Escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupEscapeTest,
    testing::Values(EscapeCase{"Markup", "<a href='x'>&amp;\"</a>",
                               "&lt;a href=&#39;x&#39;&gt;&amp;amp;&quot;&lt;/a&gt;"},
                    EscapeCase{"BreaksAndTabKept", "a\tb\r\nc", "a&#9;b&#13;&#10;c"},
                    EscapeCase{"OtherControlBytes",
                               std::string("a\x00\x01\x1b"
                                           "b",
                                           5),
                               "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                               "b"},
                    EscapeCase{"Utf8Kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                               "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
                    EscapeCase{"NotUtf8",
                               "a\xff"
                               "b\xC3",
                               "a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD"},
                    EscapeCase{"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"NoncharacterXmlRefuses", "\xEF\xBF\xBE", "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.Name); });

const std::string HostileEscaped = "got &lt;b&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/b&gt;&#10;"
                                   "next\xEF\xBF\xBD\xEF\xBF\xBD";

TEST(TestReportTest, TestLinesNameWhereAndWhyOneLineEach) {
    const RunResult run = TwoFileRun();
    EXPECT_EQ(TestLines("api/a.http", run.Files[0].Requests[0], " (run 2)"),
              "LOG   api/a.http:3  Log in (run 2): token kept\n"
              "LOG   api/a.http:3  Log in (run 2): second\n"
              "LOG   api/a.http:3  Log in (run 2): line\n"
              "PASS  api/a.http:7  Log in > status is 200 (run 2)  (2 ms)\n"
              "FAIL  api/a.http:9  Log in > status == 201 (run 2)  (0 ms): "
              "got <b>\"a\" & 'b'</b>\\x0Anext\\x01\xff\n");
    EXPECT_EQ(TestLines("api/b.http", run.Files[1].Requests[0], ""),
              "ERROR api/b.http:12  Health: Error: Connect to 127.0.0.1:9 failed.\n");
}

TEST(TestReportTest, SummaryCountsTestsAndFailedRequests) {
    EXPECT_EQ(SummaryText(CountResults(TwoFileRun())), "1 passed, 1 failed, 1 request failed");
    EXPECT_EQ(SummaryText({12, 0, 3, 0}), "12 passed, 0 failed");
    EXPECT_EQ(SummaryText({0, 2, 5, 2}), "0 passed, 2 failed, 2 requests failed");
}

TEST(TestReportTest, JunitHasASuitePerFileRunAndACasePerTestOrFailedRequest) {
    const std::string report = JunitReport(TwoFileRun());
    EXPECT_TRUE(report.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "
                                   "name=\"korvane-send\" tests=\"3\" failures=\"1\" "
                                   "errors=\"1\" time=\"0.015\">\n"))
        << report;
    EXPECT_NE(report.find("<testsuite name=\"api/a.http (run 2)\" tests=\"2\" failures=\"1\" "
                          "errors=\"0\" time=\"0.012\">\n"
                          "    <testcase classname=\"api/a.http &gt; Log in\" "
                          "name=\"status is 200 (run 2)\" time=\"0.002\"/>\n"
                          "    <testcase classname=\"api/a.http &gt; Log in\" "
                          "name=\"status == 201 (run 2)\" time=\"0.000\">\n"
                          "      <failure message=\"" +
                          HostileEscaped + "\">api/a.http:9: " + HostileEscaped + "</failure>\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<system-out>Log in: token kept&#10;Log in: second&#10;line&#10;"
                          "</system-out>"),
              std::string::npos);
    EXPECT_NE(report.find("<testcase classname=\"api/b.http &gt; Health\" name=\"Health (run 2)\" "
                          "time=\"0.003\">\n      <error message=\"Error: Connect to 127.0.0.1:9 "
                          "failed.\">"),
              std::string::npos)
        << report;
}

TEST(TestReportTest, JsonHoldsFilesRequestsAndTests) {
    const nlohmann::json report = nlohmann::json::parse(JsonReport(TwoFileRun()));
    EXPECT_EQ(report["summary"], nlohmann::json::parse(R"({"passed": 1, "failed": 1, "requests": 2,
                                        "requestsFailed": 1, "runs": 2})"));
    const nlohmann::json& login = report["files"][0]["requests"][0];
    EXPECT_EQ(report["files"][0]["path"], "api/a.http");
    EXPECT_EQ(report["files"][0]["run"], 2);
    EXPECT_EQ(login["status"], "failed");
    EXPECT_EQ(login["httpStatus"], 200);
    EXPECT_EQ(login["timeMs"], 12.0);
    EXPECT_EQ(login["log"], nlohmann::json::parse(R"(["token kept", "second\nline"])"));
    EXPECT_EQ(login["tests"][0],
              nlohmann::json::parse(
                  R"({"name": "status is 200", "line": 7, "status": "passed", "timeMs": 1.5})"));
    EXPECT_EQ(login["tests"][1]["message"], "got <b>\"a\" & 'b'</b>\nnext\x01\xEF\xBF\xBD")
        << "the byte that is not UTF-8 replaced";
    const nlohmann::json& health = report["files"][1]["requests"][0];
    EXPECT_EQ(health["status"], "error");
    EXPECT_EQ(health["error"], "Error: Connect to 127.0.0.1:9 failed.");
    EXPECT_EQ(health["tests"], nlohmann::json::array());
}

TEST(TestReportTest, HtmlPutsTheFailuresFirstEscapedAndFetchesNothing) {
    const std::string page = HtmlReport(TwoFileRun());
    const std::size_t failures = page.find("<h2>Failures</h2>");
    const std::size_t files = page.find("<h2>Files</h2>");
    ASSERT_NE(failures, std::string::npos);
    EXPECT_LT(failures, files);
    EXPECT_LT(page.find("1 passed, 1 failed, 1 request failed"), failures);
    EXPECT_LT(page.find("status == 201 (run 2): " + HostileEscaped), files);
    EXPECT_NE(page.find("<td>" + HostileEscaped + "</td>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    for (const char* fetching : {"<link", "<script", "src=", "url("}) {
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    }
}

} // namespace
