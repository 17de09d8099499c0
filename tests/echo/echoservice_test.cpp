// The echo service as a server: its port, its limits, malformed requests and stopping.

#include "echoclient.h"
#include "text/failure.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace std::string_literals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

TEST(EchoServiceTest, StartsStopsAndStartsAgain) {
    EchoService service;
    EXPECT_FALSE(service.Running());
    EXPECT_EQ(service.Port(), 0);
    const std::uint16_t port = service.Start(0);
    EXPECT_TRUE(service.Running());
    EXPECT_EQ(service.Port(), port);
    EXPECT_EQ(service.Start(0), port) << "a running service keeps its port";
    service.Stop();
    EXPECT_FALSE(service.Running());
    EXPECT_EQ(service.Port(), 0);
    // After Stop nothing listens on the old port, so the engine reports an error instead of an
    // answer.
    EXPECT_THAT(SendWithEngine("GET http://{host}/get", port).Error, StartsWith("Error"));
    // Asking again for the same port succeeds, so Stop has released it.
    const std::uint16_t again = service.Start(port);
    EXPECT_EQ(again, port) << "a stopped service gives its port back";
    EXPECT_THAT(SendWithEngine("GET http://{host}/get", again).Head, StartsWith("HTTP 200\r\n"));
}

TEST(EchoServiceTest, TakesTheNextPortWhenThePreferredOneIsTaken) {
    EchoService first;
    const std::uint16_t taken = first.Start(0);
    EchoService second;
    // The preferred port is held by first, so second takes a higher one and serves on it.
    const std::uint16_t next = second.Start(taken);
    EXPECT_GT(next, taken);
    EXPECT_THAT(SendWithEngine("GET http://{host}/get", next).Head, StartsWith("HTTP 200\r\n"));
}

TEST(EchoServiceTest, FailsWithAMessageWhenNoPortIsFree) {
    // The last port has no next one; whoever holds it, this service cannot have it.
    EchoService holder;
    // holder's own Start may fail if the port is already used elsewhere; that is ignored, since
    // either way the next service cannot have it.
    try {
        holder.Start(65535);
    } catch (const Failure&) {
    }
    EchoService service;
    try {
        service.Start(65535);
        FAIL() << "port 65535 was bound twice";
    } catch (const Failure& failure) {
        // Only the message's beginning, naming host and port, is fixed.
        EXPECT_THAT(failure.what(), StartsWith("Could not start the local echo service on "
                                               "127.0.0.1 (port 65535): "));
    }
    // A failed Start leaves the service not running.
    EXPECT_FALSE(service.Running());
}

TEST(EchoServiceTest, RefusesAHeadOrABodyPastItsLimit) {
    EchoLimits limits;
    limits.MaxHeadBytes = 1024;
    limits.MaxBodyBytes = 1000;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    // 900 bytes of header value keep the whole head within 1024 bytes and 1100 do not; a body of
    // exactly 1000 bytes passes and 1001 is refused. Error stays empty even with 3,000,000 bytes,
    // so the engine receives the 413 rather than a broken exchange.
    const struct {
        std::string RequestText;
        std::string Status;
    } cases[] = {
        {"GET http://{host}/get\nX-Big: " + std::string(900, 'a'), "HTTP 200"},
        {"GET http://{host}/get\nX-Big: " + std::string(1100, 'a'), "HTTP 413"},
        {"POST http://{host}/post\n\n" + std::string(1000, 'b'), "HTTP 200"},
        {"POST http://{host}/post\n\n" + std::string(1001, 'b'), "HTTP 413"},
        {"POST http://{host}/post\n\n" + std::string(3'000'000, 'b'), "HTTP 413"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.RequestText.substr(0, 40));
        const EngineReply reply = SendWithEngine(c.RequestText, port);
        EXPECT_EQ(reply.Error, "");
        EXPECT_THAT(reply.Head, StartsWith(c.Status + "\r\n"));
    }
}

TEST(EchoServiceTest, AnswersABodyTooLargeBeforeItArrives) {
    EchoLimits limits;
    limits.MaxBodyBytes = 1000;
    EchoService service(limits);
    RawClient client(service.Start(0));
    // Only the head is sent: the 413 follows from Content-Length alone, and the connection then
    // closes, since ReadToEnd returns.
    client.Send("POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n");
    EXPECT_THAT(client.ReadToEnd(), StartsWith("HTTP/1.1 413 Content Too Large\r\n"));
}

TEST(EchoServiceTest, DropsAConnectionThatStaysSilent) {
    EchoLimits limits;
    // With 50 ms of silence allowed, a client that sends nothing and one that stops after 3 of 10
    // body bytes both get 408.
    limits.IdleMilliseconds = 50;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    RawClient silent(port);
    EXPECT_THAT(silent.ReadToEnd(), StartsWith("HTTP/1.1 408 Request Timeout\r\n"));
    RawClient halfway(port);
    halfway.Send("POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_THAT(halfway.ReadToEnd(), StartsWith("HTTP/1.1 408 Request Timeout\r\n"));
}

TEST(EchoServiceTest, ClosesAConnectionSilentAfterAnAnswerWithoutAnother) {
    EchoLimits limits;
    limits.IdleMilliseconds = 1000;
    EchoService service(limits);
    RawClient client(service.Start(0));
    client.Send("GET /get HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(client.ReadAnswer(), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(client.ReadToEnd(), "") << "no request was begun, so none is answered 408";
}

// The head's time limit is counted from the connection's opening for a first request, and
// from the first byte of a later one; however the bytes trickle in, it is not extended.
TEST(EchoServiceTest, CutsOffARequestHeadThatTrickles) {
    EchoLimits limits;
    limits.HeadMilliseconds = 1000;
    // Only the head's time limit can end these connections.
    limits.IdleMilliseconds = 60000;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    // The first pass times the head from the opening; the second from the first byte of a request
    // sent after a complete answer.
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "a later request" : "the first request");
        RawClient client(port);
        if (later) {
            client.Send("GET /get HTTP/1.1\r\nHost: x\r\n\r\n");
            EXPECT_THAT(client.ReadAnswer(), StartsWith("HTTP/1.1 200 OK\r\n"));
        }
        // Only a request line is sent, so the head stays unfinished.
        client.Send("GET /get HTTP/1.1\r\n");
        // Far beyond the limit: a service that never cuts the head off fails here.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool answered = false;
        // A header line goes out each time 50 ms pass with nothing to read, so bytes keep coming
        // and only the 1000 ms head limit can stop them.
        while (!(answered = client.Readable(std::chrono::milliseconds(50))) &&
               std::chrono::steady_clock::now() < giveUp) {
            client.Send("X-Slow: 1\r\n");
        }
        ASSERT_TRUE(answered) << "the head still trickles in after 10 s";
        // The 408 is read to the end, so the service must also close the connection.
        const std::string answer = client.ReadToEnd();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 408 Request Timeout\r\n"));
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    }
}

TEST(EchoServiceTest, TimesALaterRequestHeadFromItsFirstByte) {
    EchoLimits limits;
    limits.HeadMilliseconds = 1000;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    // The time is taken before connecting, so the second request starts at least 2000 ms after the
    // opening, past a 1000 ms limit counted from there.
    const auto opened = std::chrono::steady_clock::now();
    RawClient client(port);
    client.Send("GET /get HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(client.ReadAnswer(), StartsWith("HTTP/1.1 200 OK\r\n"));
    // Past the limit counted from the opening, within the idle limit.
    std::this_thread::sleep_until(opened + std::chrono::milliseconds(2 * limits.HeadMilliseconds));
    client.Send("GET /get HTTP/1.1\r\nHost: x\r\n\r\n");
    // The second head arrives whole in one send, so counted from its own first byte it is well
    // within the limit.
    EXPECT_THAT(client.ReadAnswer(), StartsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(EchoServiceTest, RefusesConnectionsPastItsLimit) {
    EchoLimits limits;
    limits.MaxConnections = 2;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    // Connections are accepted in order, so the first two hold both places.
    RawClient first(port);
    RawClient second(port);
    // The third connection gets 503 and is closed, while first, still holding a place, is served
    // afterwards.
    RawClient third(port);
    const std::string refused = third.ReadToEnd();
    EXPECT_THAT(refused, StartsWith("HTTP/1.1 503 Service Unavailable\r\n"));
    EXPECT_THAT(refused, HasSubstr("Too many connections"));
    first.Send("GET /get HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(first.ReadAnswer(), StartsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(EchoServiceTest, AnswersMalformedRequestsWithoutFallingOver) {
    EchoService service;
    const std::uint16_t port = service.Start(0);
    // Each case uses its own connection. Malformed request lines, a target not starting with a
    // slash (absolute form included), a bad method character, a missing or repeated Host, a line
    // without a colon, a folded line, NUL or bare CR in a value, a negative or conflicting
    // Content-Length and a binary prefix give 400. Unknown Expect gives 417, HTTP/2.0 gives 505,
    // HTTP/1.0 needs no Host, and bare LF line ends are accepted.
    const struct {
        std::string Bytes;
        std::string StatusLine;
    } cases[] = {
        {"garbage\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET get HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET http://x/get HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"G(T /get HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\nNo colon here\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\n folded: on\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\nX: a\0b\r\n\r\n"s, "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\nX: a\rb\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 400 Bad Request"},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"s, "HTTP/1.1 400 Bad Request"},
        {"GET /get HTTP/1.1\r\nHost: x\r\nExpect: magic\r\n\r\n",
         "HTTP/1.1 417 Expectation Failed"},
        {"GET /get HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"GET /get HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /get HTTP/1.1\nHost: x\nConnection: close\n\n", "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        RawClient client(port);
        client.Send(c.Bytes);
        const std::string answer = client.ReadToEnd();
        EXPECT_THAT(answer, StartsWith(c.StatusLine + "\r\n"));
        // Every answer here ends the connection, the 200s too, because HTTP/1.0 and Connection:
        // close both ask for it.
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    }
    // After all of these the service still answers normally.
    EXPECT_THAT(SendWithEngine("GET http://{host}/get", port).Head, StartsWith("HTTP 200\r\n"));
}

TEST(EchoServiceTest, JoinsHeadersOfTheSameName) {
    EchoService service;
    RawClient client(service.Start(0));
    client.Send("GET /headers HTTP/1.1\r\nHost: x\r\nX-A: 1\r\nx-a: 2\r\n\r\n");
    // Names match without regard to case; the first spelling is kept and values are joined with a
    // comma and space in arrival order.
    EXPECT_THAT(client.ReadAnswer(), HasSubstr(R"({"headers":{"Host":"x","X-A":"1, 2"}})"));
}

TEST(EchoServiceTest, SendsContinueWhenTheClientWaitsForIt) {
    EchoService service;
    const std::uint16_t port = service.Start(0);
    const struct {
        std::string Framing;
        std::string Body;
    } cases[] = {
        {"Content-Length: 2", "ok"},
        {"Transfer-Encoding: chunked", "1\r\no\r\n1\r\nk\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Framing);
        RawClient client(port);
        // The head ends with Expect: 100-continue and no body follows, so the client waits for the
        // interim answer.
        client.Send("POST /post HTTP/1.1\r\nHost: x\r\n" + c.Framing +
                    "\r\nExpect: 100-continue\r\n\r\n");
        // 25 bytes is exactly the interim status line and its empty line, so nothing of the final
        // answer is read early.
        EXPECT_EQ(client.Read(25), "HTTP/1.1 100 Continue\r\n\r\n");
        client.Send(c.Body);
        // Both framings decode to ok once the body follows the continue.
        const std::string answer = client.ReadAnswer();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_THAT(answer, HasSubstr(R"("data":"ok")"));
    }
}

TEST(EchoServiceTest, StopEndsADelayedAnswerPromptly) {
    EchoService service;
    const std::uint16_t port = service.Start(0);
    RawClient delayed(port);
    // This request would only be answered after ten seconds.
    delayed.Send("GET /delay/10 HTTP/1.1\r\nHost: x\r\n\r\n");
    // Connections are accepted in order: once this one is answered, the delayed one is served.
    EXPECT_THAT(SendWithEngine("GET http://{host}/get", port).Head, StartsWith("HTTP 200\r\n"));
    const auto start = std::chrono::steady_clock::now();
    service.Stop();
    // Far below the ten seconds of the delay, far above what stopping takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Stop closes the delayed connection before its answer, so the client reads nothing.
    EXPECT_EQ(delayed.ReadToEnd(), "") << "closed without an answer";
}

} // namespace
