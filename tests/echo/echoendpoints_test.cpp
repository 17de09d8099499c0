// Every endpoint of the echo service, asked by the request engine as korvane-send asks it.

#include "echoclient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Each test gets its own service on the port Start returns, which the request texts name as
// {host}.
class EchoEndpointsTest : public testing::Test {
protected:
    void SetUp() override { Port = Service.Start(0); }

    EchoService Service;
    std::uint16_t Port = 0;
};

// With Whole the body must equal Body; otherwise Body need only appear within it.
struct EndpointCase {
    std::string RequestText;
    std::string Status;
    // The whole body when Whole, else a part of it.
    std::string Body;
    bool Whole = false;
};

TEST_F(EchoEndpointsTest, AnswerWhatTheRequestAsks) {
    // The first case shows query decoding: + becomes a space, %C3%A9 becomes é, a repeated q
    // becomes an array in order, and flag without = becomes an empty string. The same PUT is
    // listed twice so both its method and path and its escaped data are checked. PUT to /get gives
    // 405, and numeric endpoints give 400 outside their range, naming that range in the body.
    const EndpointCase cases[] = {
        {"GET http://{host}/get?q=a+b&q=%C3%A9&flag", "HTTP 200",
         R"({"method":"GET","path":"/get","args":{"q":["a b","é"],"flag":""},)"
         R"("headers":{"Host":"{host}","Connection":"close"},"data":"","json":null})"
         "\n",
         true},
        {"HEAD http://{host}/get", "HTTP 200", "", true},
        {"POST http://{host}/post\nContent-Type: application/json\n\n{\"a\": [1, true]}",
         "HTTP 200", R"("data":"{\"a\": [1, true]}","json":{"a": [1, true]}})"},
        {"PUT http://{host}/put\n\nline\ttwo \"quoted\" \\", "HTTP 200",
         R"("method":"PUT","path":"/put")"},
        {"PUT http://{host}/put\n\nline\ttwo \"quoted\" \\", "HTTP 200",
         R"("data":"line\ttwo \"quoted\" \\","json":null)"},
        {"PATCH http://{host}/patch\n\n{\"title\": \"x\"}", "HTTP 200",
         R"("method":"PATCH","path":"/patch")"},
        {"DELETE http://{host}/delete?id=42", "HTTP 200", R"("args":{"id":"42"})"},
        {"PUT http://{host}/get", "HTTP 405", R"("status":405)"},
        {"GET http://{host}/headers\nX-Demo: one", "HTTP 200",
         R"({"headers":{"Host":"{host}","X-Demo":"one","Connection":"close"}})"
         "\n",
         true},
        {"GET http://{host}/status/418", "HTTP 418", "{\"status\":418}\n", true},
        {"GET http://{host}/status/204", "HTTP 204", "", true},
        {"GET http://{host}/status/99", "HTTP 400", "from 200 to 599"},
        {"GET http://{host}/redirect/3", "HTTP 200", R"("path":"/get")"},
        {"GET http://{host}/redirect/0", "HTTP 400", "from 1 to 100"},
        {"POST http://{host}/redirect-to?url=%2Fget&status=303\n\n{}", "HTTP 200",
         R"("method":"GET","path":"/get")"},
        {"GET http://{host}/redirect-to?url=/status/201&status_code=307", "HTTP 201", ""},
        {"GET http://{host}/redirect-to?url=/a%0D%0AX-Injected:%201", "HTTP 400", "control"},
        {"GET http://{host}/cookies/set?session=demo123&theme=dark", "HTTP 200",
         R"({"cookies":{"session":"demo123","theme":"dark"}})"
         "\n",
         true},
        {"GET http://{host}/cookies/set?bad=a%3Bb", "HTTP 400", "semicolons"},
        {"GET http://{host}/cookies\nCookie: a=1; b=2; a=3", "HTTP 200",
         R"({"cookies":{"a":"3","b":"2"}})"
         "\n",
         true},
        {"GET http://demo:secret@{host}/basic-auth/demo/secret", "HTTP 200",
         R"({"authenticated":true,"user":"demo"})"
         "\n",
         true},
        {"GET http://demo:wrong@{host}/basic-auth/demo/secret", "HTTP 401",
         R"({"authenticated":false})"},
        {"GET http://{host}/basic-auth/demo/secret", "HTTP 401", R"({"authenticated":false})"},
        {"GET http://{host}/bearer\nAuthorization: Bearer my-token", "HTTP 200",
         R"({"authenticated":true,"token":"my-token"})"
         "\n",
         true},
        {"GET http://{host}/bearer\nAuthorization: Basic abc", "HTTP 401", "false"},
        {"GET http://{host}/json", "HTTP 200", R"("name":"Korvane sample shelf")"},
        {"GET http://{host}/bytes/2000000", "HTTP 400", "from 0 to 1048576"},
        {"GET http://{host}/delay/1", "HTTP 200", R"("path":"/delay/1")"},
        {"GET http://{host}/delay/11", "HTTP 400", "from 0 to 10"},
        {"GET http://{host}/chunked/3", "HTTP 200", "chunk 1 of 3\nchunk 2 of 3\nchunk 3 of 3\n",
         true},
        {"GET http://{host}/chunked/101", "HTTP 400", "from 1 to 100"},
        {"GET http://{host}/nowhere/at/all", "HTTP 404",
         R"({"error":"No such path: /nowhere/at/all","status":404})"
         "\n",
         true},
        {"GET http://{host}/", "HTTP 404", "No such path: /"},
    };
    // Among the cases, /redirect/3 ends at /get; redirect-to with 303 turns the POST into a GET,
    // while 307 lands on /status/201; a target decoding to CR LF is refused; a repeated cookie a
    // keeps its last value, 3; and credentials in the URL reach basic-auth.
    for (const EndpointCase& c : cases) {
        SCOPED_TRACE(c.RequestText);
        const EngineReply reply = SendWithEngine(c.RequestText, Port);
        // Error stays empty for 4xx answers too, since only a failed exchange sets it.
        EXPECT_EQ(reply.Error, "");
        EXPECT_THAT(reply.Head, StartsWith(c.Status + "\r\n"));
        // Body may hold {host}, known only once Start has given the port.
        const std::string body = WithEchoHost(c.Body, Port);
        if (c.Whole) {
            EXPECT_EQ(reply.Body, body);
        } else {
            EXPECT_THAT(reply.Body, HasSubstr(body));
        }
    }
}

TEST_F(EchoEndpointsTest, BytesAreAsManyAsAskedAndTheSameEachTime) {
    const EngineReply first = SendWithEngine("GET http://{host}/bytes/1000", Port);
    const EngineReply second = SendWithEngine("GET http://{host}/bytes/1000", Port);
    EXPECT_THAT(first.Head, StartsWith("HTTP 200\r\n"));
    EXPECT_THAT(first.Head, HasSubstr("Content-Type: application/octet-stream\r\n"));
    // The binary body has exactly the count asked and is identical on a second request; zero bytes
    // gives an empty body.
    EXPECT_EQ(first.Body.size(), 1000u);
    EXPECT_EQ(first.Body, second.Body);
    EXPECT_EQ(SendWithEngine("GET http://{host}/bytes/0", Port).Body, "");
}

TEST_F(EchoEndpointsTest, StreamSendsOneJsonLinePerChunk) {
    const EngineReply reply = SendWithEngine("GET http://{host}/stream/3?x=1", Port);
    EXPECT_THAT(reply.Head, HasSubstr("Transfer-Encoding: chunked\r\n"));
    const std::string line = R"("method":"GET","path":"/stream/3","args":{"x":"1"},)"
                             R"("headers":{"Host":")" +
                             WithEchoHost("{host}", Port) +
                             R"(","Connection":"close"}})"
                             "\n";
    // Each of the three lines is the echo of the request without data or json, prefixed with an id
    // counted from 0.
    EXPECT_EQ(reply.Body, "{\"id\":0," + line + "{\"id\":1," + line + "{\"id\":2," + line);
}

TEST_F(EchoEndpointsTest, BodyBytesThatAreNotUtf8StayValidJson) {
    const EngineReply reply = SendWithEngine("POST http://{host}/post\n\n\xff\x01\x7f ok", Port);
    EXPECT_THAT(reply.Body, HasSubstr(R"("data":"\ufffd\u0001\u007f ok","json":null)"));
}

TEST_F(EchoEndpointsTest, AnswersSayConnectionClose) {
    const EngineReply reply = SendWithEngine("GET http://{host}/get", Port);
    EXPECT_THAT(reply.Head, HasSubstr("Connection: close\r\n"));
    EXPECT_THAT(reply.Head, HasSubstr("Content-Type: application/json\r\n"));
}

} // namespace
