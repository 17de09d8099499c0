// Cookies kept over a run and sent back as browsers send them, and the jar file curl reads.
#include "request/cookiejar.h"

#include "request/requestworker.h"
#include "support/loopbackserver.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

const Clock::time_point Now = Clock::from_time_t(1'800'000'000);

CookieTarget At(std::string host, std::string path = "/", bool secure = false) {
    return {secure, std::move(host), std::move(path)};
}

TEST(CookieDate, ReadsTheFormsServersSendAndRefusesImpossibleDates) {
    const std::pair<const char*, long long> dates[] = {
        {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"29 Feb 2024 23:59:59", 1709251199},
    };
    for (const auto& [text, seconds] : dates) {
        const std::optional<Clock::time_point> date = ParseCookieDate(text);
        ASSERT_TRUE(date.has_value()) << text;
        EXPECT_EQ(Clock::to_time_t(*date), seconds) << text;
    }
    for (const char* text :
         {"not a date", "Wed, 30 Feb 2015 07:28:00 GMT", "Wed, 21 Oct 2015 24:00:00 GMT",
          "21 Oct 1500 07:28:00", "Wed, 21 Oct 2015 GMT"}) {
        EXPECT_FALSE(ParseCookieDate(text).has_value()) << text;
    }
}

TEST(CookieJar, SendsEachCookieWhereItsDomainPathAndSecurityAllow) {
    struct Set {
        const char* line;
        CookieTarget from;
    };
    struct Case {
        const char* what;
        std::vector<Set> sets;
        CookieTarget to;
        std::string header;
        int secondsLater = 0;
    };
    const Case cases[] = {
        {"host-only", {{"a=1", At("example.com")}}, At("example.com"), "a=1"},
        {"host-only, not to a subdomain", {{"a=1", At("example.com")}}, At("www.example.com"), ""},
        {"domain to its subdomains",
         {{"a=1; Domain=.Example.com", At("www.example.com")}},
         At("api.example.com"),
         "a=1"},
        {"domain, not to a look-alike",
         {{"a=1; Domain=example.com", At("example.com")}},
         At("notexample.com"),
         ""},
        {"another site's domain",
         {{"a=1; Domain=other.com", At("example.com")}},
         At("other.com"),
         ""},
        {"a domain of one label", {{"a=1; Domain=com", At("example.com")}}, At("example.com"), ""},
        {"an address is no domain",
         {{"a=1; Domain=0.0.1", At("127.0.0.1")}, {"b=2", At("127.0.0.1")}},
         At("127.0.0.1"),
         "b=2"},
        {"below its path", {{"a=1; Path=/api", At("h")}}, At("h", "/api/users"), "a=1"},
        {"not beside its path", {{"a=1; Path=/api", At("h")}}, At("h", "/apix"), ""},
        {"default path", {{"a=1", At("h", "/api/login")}}, At("h", "/"), ""},
        {"default path, below", {{"a=1", At("h", "/api/login")}}, At("h", "/api/me"), "a=1"},
        {"secure over http", {{"a=1; Secure", At("h", "/", true)}}, At("h"), ""},
        {"secure over https", {{"a=1; Secure", At("h", "/", true)}}, At("h", "/", true), "a=1"},
        {"max-age passed", {{"a=1; Max-Age=60", At("h")}}, At("h"), "", 61},
        {"max-age over expires",
         {{"a=1; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT", At("h")}},
         At("h"),
         "a=1",
         30},
        {"a past expiry deletes",
         {{"a=1", At("h")}, {"a=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT", At("h")}},
         At("h"),
         ""},
        {"max-age 0 deletes", {{"a=1", At("h")}, {"a=; Max-Age=0", At("h")}}, At("h"), ""},
        {"a new value replaces", {{"a=1", At("h")}, {"a=2", At("h")}}, At("h"), "a=2"},
        {"longer paths first",
         {{"a=1; Path=/", At("h")}, {"b=2; Path=/api", At("h")}, {"c=3", At("h")}},
         At("h", "/api/x"),
         "b=2; a=1; c=3"},
        {"no name", {{"=1", At("h")}, {"novalue", At("h")}}, At("h"), ""},
    };
    for (const Case& c : cases) {
        CookieJar jar;
        for (const Set& set : c.sets) {
            jar.Take(set.line, set.from, Now);
        }
        EXPECT_EQ(jar.HeaderFor(c.to, Now + std::chrono::seconds(c.secondsLater)), c.header)
            << c.what;
    }
}

TEST(CookieJar, WritesAndReadsTheFileCurlKeeps) {
    CookieJar jar;
    jar.Take("session=s1; HttpOnly", At("api.test"), Now);
    jar.Take("theme=dark; Domain=api.test; Path=/ui; Max-Age=3600", At("api.test"), Now);
    jar.Take("token=t; Secure", At("api.test", "/", true), Now);
    std::ostringstream file;
    jar.Write(file, Now);
    EXPECT_EQ(file.str(), "# Netscape HTTP Cookie File\n"
                          "#HttpOnly_api.test\tFALSE\t/\tFALSE\t0\tsession\ts1\n"
                          ".api.test\tTRUE\t/ui\tFALSE\t1800003600\ttheme\tdark\n"
                          "api.test\tFALSE\t/\tTRUE\t0\ttoken\tt\n");

    std::istringstream read(file.str() + "# a comment\r\n"
                                         "not a cookie line\n"
                                         ".old.test\tTRUE\t/\tFALSE\t1\tgone\tx\n"
                                         "api.test\tFALSE\t/\tFALSE\t0\tempty\t\n");
    CookieJar again;
    again.Read(read, Now);
    EXPECT_EQ(again.HeaderFor(At("api.test", "/ui/x", true), Now),
              "theme=dark; session=s1; token=t; empty=");
    EXPECT_EQ(again.HeaderFor(At("www.api.test", "/ui"), Now), "theme=dark");
    ASSERT_EQ(again.Cookies(Now).size(), 4u);
    EXPECT_TRUE(again.Cookies(Now)[0].HttpOnly);
    again.Clear();
    EXPECT_TRUE(again.Cookies(Now).empty());
}

TEST(CookieJar, LaterRequestsOfARunSendWhatEarlierAnswersSet) {
    LoopbackServer server(
        {"HTTP/1.1 200 OK\r\nSet-Cookie: session=s1; Path=/; HttpOnly\r\n"
         "Set-Cookie: other=x; Domain=elsewhere.test\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 204 No Content\r\n\r\n"});
    CookieJar jar;
    const RequestOptions options{.Cookies = &jar};
    const auto sent = [&](const std::string& text, std::size_t connection) {
        EXPECT_EQ(ExecuteRequest(text, options).ErrorText, "");
        return server.Request(connection);
    };
    EXPECT_EQ(sent("GET " + server.Url("/login"), 0).find("Cookie:"), std::string::npos);
    EXPECT_NE(sent("GET " + server.Url("/me"), 1).find("\r\nCookie: session=s1\r\n"),
              std::string::npos);
    const std::string own = sent("GET " + server.Url("/me") + "\nCookie: mine=1", 2);
    EXPECT_NE(own.find("\r\nCookie: mine=1\r\n"), std::string::npos);
    EXPECT_EQ(own.find("session=s1"), std::string::npos) << "a Cookie header goes as written";
    EXPECT_EQ(ExecuteRequest("GET " + server.Url("/me"), {}).ErrorText, "");
    EXPECT_EQ(server.Request(3).find("Cookie:"), std::string::npos) << "no jar, no cookies";
}

} // namespace
