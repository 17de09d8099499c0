// The answers of the echo service as JSON text, asked without a socket.

#include "echo/echoroutes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::string_literals;
using testing::EndsWith;

namespace {

// AnswerRequest is called directly and only the answer's body bytes are compared, so no server or
// socket is involved.
std::string AnswerText(const EchoRequest& request) {
    return BodyBytes(AnswerRequest(request));
}

std::string EchoOfBody(std::string body) {
    // The request is given as method, path, query, headers and body.
    return AnswerText({"POST", "/post", "", {}, std::move(body)});
}

bool IsValidJson(const std::string& text) {
    return nlohmann::json::accept(text.begin(), text.end());
}

TEST(EchoRoutesTest, WritesCompactJsonWithMembersInTheirOrder) {
    const struct {
        EchoRequest Request;
        std::string Answer;
    } cases[] = {
        {{"GET", "/get", "b=2&a=1&b=3&%FF%22", {{"Host", "x"}, {"X-A", "1"}, {"x-a", "2"}}, ""},
         R"({"method":"GET","path":"/get","args":{"b":["2","3"],"a":"1","\ufffd\"":""},)"
         R"("headers":{"Host":"x","X-A":"1, 2"},"data":"","json":null})"
         "\n"},
        {{"GET", "/json", "", {}, ""},
         R"({"library":{"name":"Korvane sample shelf","open":true,"books":[)"
         R"({"id":1,"title":"A Walk Through HTTP","year":2019,"tags":["http","basics"],)"
         R"("price":19.99},{"id":2,"title":"Headers, Bodies and You","year":2022,)"
         R"("tags":["json"],"price":null}]}})"
         "\n"},
        {{"GET", "/cookies", "", {}, ""}, "{\"cookies\":{}}\n"},
        {{"GET", "/nowhere", "", {}, ""},
         "{\"error\":\"No such path: /nowhere\",\"status\":404}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Request.Path);
        EXPECT_EQ(AnswerText(c.Request), c.Answer);
    }
}

TEST(EchoRoutesTest, EchoesAnyReceivedBytesAsAValidJsonString) {
    const struct {
        std::string Text;
        std::string Json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {"\0\x01\x1f\x7f"s, R"("\u0000\u0001\u001f\u007f")"},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\xef\xbf\xbd", R"("\ufffd")"},
        {"\xff", R"("\ufffd")"},
        {"\xc3", R"("\ufffd")"},
        {"\xe2\x82!", R"("\ufffd!")"},
        {"\xc0\xaf", R"("\ufffd\ufffd")"},
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
    };
    // A lone \xff or a cut-short lead byte gives one replacement, the cut-short sequence before !
    // one, an overlong pair two, an encoded surrogate three, and a sequence above the Unicode
    // range four. A real U+FFFD in the input is also written escaped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        const std::string answer = EchoOfBody(c.Text);
        EXPECT_THAT(answer, EndsWith("\"data\":" + c.Json + ",\"json\":null}\n"));
        EXPECT_TRUE(IsValidJson(answer));
    }
}

// Surrounding whitespace, duplicate keys and a 30-digit number are kept as sent; 1e400, 257 levels
// of nesting, a lone surrogate escape, an invalid byte, a NUL after the value and a leading byte
// order mark are not. Brackets inside a string are not nesting, so 300 of them pass.
TEST(EchoRoutesTest, EchoesABodyAsJsonAsSentOnlyWhenItIsOneStrictJsonValue) {
    const struct {
        std::string Body;
        bool Json;
    } cases[] = {
        {R"({"a": [1, -2.5e+3, true, false, null, "x\u00e9\n"]})", true},
        {" \r\n\t0 ", true},
        {R"("\ud83d\ude00")", true},
        {"[]", true},
        {R"({"a": 1, "a": 2})", true},
        {"123456789012345678901234567890.5e10", true},
        {R"("\")" + std::string(300, '[') + "\"", true},
        {std::string(256, '[') + std::string(256, ']'), true},
        {std::string(257, '[') + std::string(257, ']'), false},
        {std::string(100000, '[') + std::string(100000, ']'), false},
        {"1e400", false},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{'a': 1}", false},
        {"{a: 1}", false},
        {"01", false},
        {".5", false},
        {"1.", false},
        {"True", false},
        {"1 2", false},
        {"/* note */ {}", false},
        {"\"tab\there\"", false},
        {R"("\x")", false},
        {R"("\u12")", false},
        {R"("\ud800")", false},
        {"\"\xff\"", false},
        {"{}\0{"s, false},
        {"\xef\xbb\xbf{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.substr(0, 40));
        const std::string answer = EchoOfBody(c.Body);
        // An accepted body appears verbatim, spacing included; otherwise json is null, and the
        // whole answer must parse either way.
        EXPECT_THAT(answer, EndsWith("\"json\":" + (c.Json ? c.Body : "null") + "}\n"));
        EXPECT_TRUE(IsValidJson(answer));
    }
}

} // namespace
