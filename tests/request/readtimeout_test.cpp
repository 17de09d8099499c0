// The read timeout: a server that takes the request and then keeps silent, at any point of its
// answer, on any kind of connection, ends the request after the limit; a pooled connection
// keeps no request's limit for the next one.

#include "request/cancelsignal.h"
#include "request/canceltimer.h"
#include "request/connectionpool.h"
#include "request/tcpsocket.h"
#include "support/forwardproxy.h"
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"
#include "support/loopbacksocket.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds Limit = 200ms;
constexpr char TimedOut[] = "Error: Read timed out after 0.2 s";

// The request with the limit, and whether it waited at least that long. Should the limit not
// hold, a timer ends the request with a message of its own instead of letting it hang.
RequestOutcome TimedRequest(const std::string& text, RequestOptions options = {}) {
    CancelSignal noLimit;
    const CancelTimer timer(noLimit, 10s, "The read timeout did not end the wait");
    options.Cancel = &noLimit;
    options.ReadTimeout = Limit;
    const auto start = std::chrono::steady_clock::now();
    RequestOutcome outcome = ExecuteRequest(text, options);
    EXPECT_GE(std::chrono::steady_clock::now() - start, Limit);
    return outcome;
}

TEST(ReadTimeoutTest, TheMessageGivesSecondsWithoutTrailingZeros) {
    EXPECT_EQ(ReadTimedOutMessage(250ms), "Read timed out after 0.25 s");
    EXPECT_EQ(ReadTimedOutMessage(200ms), "Read timed out after 0.2 s");
    EXPECT_EQ(ReadTimedOutMessage(5s), "Read timed out after 5 s");
    EXPECT_EQ(ReadTimedOutMessage(90s), "Read timed out after 90 s");
    EXPECT_EQ(ReadTimedOutMessage(1500ms), "Read timed out after 1.5 s");
    EXPECT_EQ(ReadTimedOutMessage(1ms), "Read timed out after 0.001 s");
    EXPECT_EQ(ReadTimedOutMessage(10010ms), "Read timed out after 10.01 s");
}

TEST(ReadTimeoutTest, EndsTheWaitForAnAnswerThatNeverComes) {
    const auto server = LoopbackServer::Silent();
    const RequestOutcome outcome = TimedRequest("GET " + server->Url("/"));
    EXPECT_EQ(outcome.ErrorText, TimedOut);
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(outcome.StatusText, "");
}

TEST(ReadTimeoutTest, EndsTheWaitOfExchangeRequestParts) {
    const auto server = LoopbackServer::Silent();
    const RequestOutcomeParts parts =
        ExchangeRequestParts("GET " + server->Url("/"), {.ReadTimeout = Limit});
    EXPECT_EQ(parts.ErrorText, TimedOut);
}

struct StalledAnswer {
    const char* Name;
    // What the server writes before it stalls, keeping the connection open.
    const char* Bytes;
};

class StalledAnswerTest : public testing::TestWithParam<StalledAnswer> {};

TEST_P(StalledAnswerTest, EndsTheRequest) {
    KeepAliveServer server({GetParam().Bytes});
    EXPECT_EQ(TimedRequest("GET " + server.Url("/")).ErrorText, TimedOut);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPartOfTheAnswer, StalledAnswerTest,
    testing::Values(StalledAnswer{"StatusLine", "HTTP/1.1 20"},
                    StalledAnswer{"Headers", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"},
                    StalledAnswer{"Body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
                    StalledAnswer{"BodyUpToTheEnd", "HTTP/1.1 200 OK\r\n\r\nabc"},
                    StalledAnswer{"ChunkFraming",
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc"},
                    StalledAnswer{"Trailers", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                              "\r\n3\r\nabc\r\n0\r\nX-Sum: 1\r\n"}),
    [](const testing::TestParamInfo<StalledAnswer>& info) { return info.param.Name; });

TEST(ReadTimeoutTest, EndsTheWaitOnEveryHopOfARedirect) {
    KeepAliveServer server(
        {RedirectAnswer(302, "/next"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"});
    EXPECT_EQ(TimedRequest("GET " + server.Url("/")).ErrorText, TimedOut);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(ReadTimeoutTest, AProxyThatDoesNotAnswerIsWaitedForNoLonger) {
    const auto server = LoopbackServer::Silent();
    ForwardProxy proxy;
    ConnectionSettings settings;
    settings.Proxy = proxy.Url();
    EXPECT_EQ(TimedRequest("GET " + server->Url("/"), {.Connection = settings}).ErrorText,
              TimedOut);
}

class TlsReadTimeoutTest : public testing::Test {
protected:
    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
    ServerIdentity Identity = Authority.IssueServerCertificate({{"localhost"}, {"127.0.0.1"}});
};

TEST_F(TlsReadTimeoutTest, EndsTheWaitOverTls) {
    KeepAliveServer server({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, Identity);
    EXPECT_EQ(TimedRequest("GET " + server.Url("/")).ErrorText, TimedOut);
}

TEST_F(TlsReadTimeoutTest, EndsTheWaitThroughAProxysTunnel) {
    KeepAliveServer server({""}, Identity);
    ForwardProxy proxy;
    ConnectionSettings settings;
    settings.Proxy = proxy.Url();
    const RequestOutcome outcome = TimedRequest(
        "GET https://localhost:" + std::to_string(server.port()) + "/", {.Connection = settings});
    EXPECT_EQ(outcome.ErrorText, TimedOut) << "not a connect timeout: the tunnel was open";
}

TEST(ReadTimeoutTest, CancellingStillEndsTheWaitAtOnce) {
    const auto server = LoopbackServer::Silent();
    CancelSignal cancel;
    RequestOutcome outcome;
    std::thread worker([&] {
        outcome = ExecuteRequest("GET " + server->Url("/"), {.Cancel = &cancel, .ReadTimeout = 1h});
    });
    server->WaitForRequestStart(0);
    cancel.Cancel();
    worker.join();
    EXPECT_EQ(outcome.ErrorText, "Error: Request cancelled");
}

// A reused connection whose server keeps silent is not taken for one the server closed: the
// request is not sent again over a new one.
TEST(ReadTimeoutTest, EndsTheWaitOnAPooledConnection) {
    KeepAliveServer server({OkAnswer("a"), ""});
    ConnectionPool pool;
    ASSERT_EQ(ExecuteRequest("GET " + server.Url("/1"), {.Pool = &pool}).ErrorText, "");
    EXPECT_EQ(TimedRequest("GET " + server.Url("/2"), {.Pool = &pool}).ErrorText, TimedOut);
    EXPECT_EQ(server.Connections(), 1u);
}

// The first connection's first request is answered at once, its second only after `Delay`. A
// request on any later connection gets a 503 at once, so that a client that does not reuse the
// connection fails rather than waits.
class SlowSecondAnswerServer {
public:
    explicit SlowSecondAnswerServer(std::chrono::milliseconds delay)
        : Delay(delay), Listener(BoundLoopbackSocket(0)) {
        listen(Listener, 4);
        Port = PortOf(Listener);
        Worker = std::thread([this] { Serve(); });
    }
    ~SlowSecondAnswerServer() {
        {
            // Wakes a blocked accept() or read.
            const std::lock_guard<std::mutex> guard(Lock);
            Stopping = true;
            shutdown(Listener, SHUT_RDWR);
            if (Client >= 0) {
                shutdown(Client, SHUT_RDWR);
            }
        }
        Worker.join();
        close(Listener);
    }
    SlowSecondAnswerServer(const SlowSecondAnswerServer&) = delete;
    SlowSecondAnswerServer& operator=(const SlowSecondAnswerServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port) + path;
    }

private:
    void Serve() {
        for (bool first = true;; first = false) {
            const int client = accept(Listener, nullptr, nullptr);
            {
                const std::lock_guard<std::mutex> guard(Lock);
                if (client < 0 || Stopping) {
                    if (client >= 0) {
                        close(client);
                    }
                    return;
                }
                Client = client;
            }
            if (first) {
                Answer(client);
            } else if (std::string request; ReadRequest(client, request)) {
                Send(client, "HTTP/1.1 503 Not the first connection\r\nContent-Length: 0\r\n\r\n");
            }
            const std::lock_guard<std::mutex> guard(Lock);
            Client = -1;
            close(client);
        }
    }

    // Takes the next request's head from `received`, reading more as needed; false when the
    // connection ends first.
    static bool ReadRequest(int client, std::string& received) {
        std::size_t end = 0;
        while ((end = received.find("\r\n\r\n")) == std::string::npos) {
            char buffer[4096];
            const ssize_t count = recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return false;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
        received.erase(0, end + 4);
        return true;
    }

    static void Send(int client, const std::string& bytes) {
        send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    void Answer(int client) {
        std::string received;
        for (const char* body : {"first", "second"}) {
            if (!ReadRequest(client, received)) {
                return;
            }
            if (body == std::string_view("second")) {
                std::this_thread::sleep_for(Delay);
            }
            Send(client, OkAnswer(body));
        }
        // Until the client closes, or the server goes.
        char byte = 0;
        while (recv(client, &byte, 1, 0) > 0) {
        }
    }

    const std::chrono::milliseconds Delay;
    int Listener = -1;
    std::uint16_t Port = 0;
    std::mutex Lock;
    bool Stopping = false;
    int Client = -1;
    std::thread Worker;
};

// The second request waits past the first one's limit for its answer, which a limit kept with
// the connection would have cut short.
TEST(ReadTimeoutTest, APooledConnectionKeepsNoLimitForTheNextRequest) {
    SlowSecondAnswerServer server(Limit * 3);
    ConnectionPool pool;
    const RequestOutcome first =
        ExecuteRequest("GET " + server.Url("/1"), {.ReadTimeout = Limit, .Pool = &pool});
    ASSERT_EQ(first.ErrorText, "");
    const RequestOutcome second = ExecuteRequest("GET " + server.Url("/2"), {.Pool = &pool});
    EXPECT_EQ(second.ErrorText, "");
    EXPECT_EQ(second.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 6\r\n", "second"));
    EXPECT_TRUE(second.Hops.at(0).ReusedConnection);
}

} // namespace
