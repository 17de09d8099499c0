// Connecting to a host with several addresses: IPv6 first with the families taking turns, a
// new attempt beside each one that has not connected within the delay or at once after a
// failure, the first to connect winning.

#include "request/connectionrace.h"
#include "request/hostlookup.h"
#include "request/socketattempts.h"
#include "support/loopbackserver.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = ConnectAttempts::Clock;

// An address given as a literal, which the resolver reads without asking anyone.
SocketAddress Literal(const std::string& literal, std::uint16_t port) {
    // The null third argument is passed as is. A literal should give exactly one address.
    const std::vector<SocketAddress> found = LookUpHost(literal, port, nullptr);
    EXPECT_EQ(found.size(), 1u) << literal;
    // An empty address stands in when the lookup failed, so the test goes on and reports its other
    // checks.
    return found.empty() ? SocketAddress() : found.front();
}

struct OrderCase {
    const char* Name;
    std::vector<std::string> Resolved;
    std::vector<std::string> Tried;
};

class OrderForRaceTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderForRaceTest, PutsIpv6FirstAndLetsTheFamiliesTakeTurns) {
    std::vector<SocketAddress> resolved;
    for (const std::string& literal : GetParam().Resolved) {
        resolved.push_back(Literal(literal, 80));
    }
    std::vector<std::string> tried;
    for (const SocketAddress& address : OrderForRace(resolved)) {
        tried.push_back(address.Text());
    }
    EXPECT_EQ(tried, GetParam().Tried);
}

// Families alternate starting with IPv6: v6, v4, v6, v4. When one family runs out, the rest of the
// other follows in the order the resolver gave.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderForRaceTest,
    testing::Values(OrderCase{"Mixed",
                              {"192.0.2.1", "192.0.2.2", "2001:db8::1", "2001:db8::2", "192.0.2.3"},
                              {"[2001:db8::1]:80", "192.0.2.1:80", "[2001:db8::2]:80",
                               "192.0.2.2:80", "192.0.2.3:80"}},
                    OrderCase{"MoreIpv6",
                              {"2001:db8::1", "2001:db8::2", "2001:db8::3", "192.0.2.1"},
                              {"[2001:db8::1]:80", "192.0.2.1:80", "[2001:db8::2]:80",
                               "[2001:db8::3]:80"}},
                    OrderCase{"OnlyIpv4KeepsTheResolversOrder",
                              {"192.0.2.2", "192.0.2.1"},
                              {"192.0.2.2:80", "192.0.2.1:80"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.Name); });

// What one scripted attempt does.
struct Script {
    // Failed and Connected attempts settle inside Begin, and EndsAfter is not used for them.
    ConnectAttempts::Start AtStart = ConnectAttempts::Start::Pending;
    // For a pending attempt: when it ends after it started; never without.
    std::optional<milliseconds> EndsAfter;
    bool Connects = false;
};

Script RefusedAtOnce() {
    return {ConnectAttempts::Start::Failed, std::nullopt, false};
}
Script ConnectedAtOnce() {
    return {ConnectAttempts::Start::Connected, std::nullopt, true};
}
Script ConnectsAfter(int ms) {
    return {ConnectAttempts::Start::Pending, milliseconds(ms), true};
}
Script FailsAfter(int ms) {
    return {ConnectAttempts::Start::Pending, milliseconds(ms), false};
}
Script NeverAnswers() {
    return {};
}

// Attempts that do as scripted on a clock of their own, which moves only while the race waits:
// the race's timing is tested exactly, with no real time passing.
class ScriptedAttempts : public ConnectAttempts {
public:
    explicit ScriptedAttempts(std::vector<Script> scripts) : Scripts(std::move(scripts)) {}

    // A pending attempt with a set end is put on the schedule at the current scripted time plus
    // EndsAfter. A pending attempt without one never appears in Ends, so it stays silent.
    Start Begin(std::size_t index) override {
        StartedAt.push_back(Elapsed());
        const Script& script = Scripts[index];
        if (script.AtStart == Start::Pending && script.EndsAfter) {
            Ends.push_back({index, Current + *script.EndsAfter});
        }
        return script.AtStart;
    }

    // Picks the earliest scheduled end; on ties the `<` keeps the one scheduled first. If nothing
    // ends by `until`, the clock jumps to `until` and nullopt reports that time ran out. Otherwise
    // the clock moves to that end, and the attempt is removed and reported with its scripted
    // outcome.
    std::optional<End> WaitForAny(Clock::time_point until) override {
        auto first = Ends.end();
        for (auto end = Ends.begin(); end != Ends.end(); ++end) {
            if (first == Ends.end() || end->second < first->second) {
                first = end;
            }
        }
        if (first == Ends.end() || first->second > until) {
            // std::max keeps the clock from running backward when `until` is already in the past.
            Current = std::max(Current, until);
            return std::nullopt;
        }
        const std::size_t index = first->first;
        Current = std::max(Current, first->second);
        Ends.erase(first);
        return End{index, Scripts[index].Connects};
    }

    Clock::time_point Now() const override { return Current; }

    // When each attempt started, from the start of the race.
    std::vector<milliseconds> StartedAt;

private:
    // The scripted clock starts at the epoch, so the time since the epoch is the time since the
    // race started.
    milliseconds Elapsed() const {
        return std::chrono::duration_cast<milliseconds>(Current - Clock::time_point());
    }

    std::vector<Script> Scripts;
    std::vector<std::pair<std::size_t, Clock::time_point>> Ends;
    Clock::time_point Current;
};

struct RaceCase {
    const char* Name;
    std::vector<Script> Scripts;
    std::optional<std::size_t> Winner;
    bool TimedOut;
    std::vector<milliseconds> StartedAt;
};

class RaceConnectionsTest : public testing::TestWithParam<RaceCase> {};

TEST_P(RaceConnectionsTest, StartsEachAttemptInTurnAndTakesTheFirstToConnect) {
    ScriptedAttempts attempts(GetParam().Scripts);
    // The deadline is 1000 ms after the race starts.
    const RaceResult result = RaceConnections(GetParam().Scripts.size(), attempts,
                                              Clock::time_point() + milliseconds(1000));
    EXPECT_EQ(result.Winner, GetParam().Winner);
    EXPECT_EQ(result.TimedOut, GetParam().TimedOut);
    EXPECT_EQ(attempts.StartedAt, GetParam().StartedAt);
}

std::vector<milliseconds> Ms(std::initializer_list<int> values) {
    std::vector<milliseconds> result;
    for (const int value : values) {
        result.emplace_back(value);
    }
    return result;
}

// The next attempt starts 250 ms after the last one if nothing has settled, or at once after a
// failure. A first attempt that connects at 10 ms means no second attempt is started. One that
// connects at 300 ms beats a second started at 250 ms that needs 100 ms. With six silent attempts,
// only four start, at 0, 250, 500 and 750 ms, before the 1000 ms deadline. A second attempt that
// fails at 260 ms while the first stays silent ends in a timeout, not in a plain failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaceConnectionsTest,
    testing::Values(RaceCase{"AQuickFirstAddressLeavesTheOthersAlone",
                             {ConnectsAfter(10), ConnectsAfter(1)},
                             0,
                             false,
                             Ms({0})},
                    RaceCase{"ASilentFirstAddressDoesNotHoldUpTheSecond",
                             {NeverAnswers(), ConnectsAfter(10)},
                             1,
                             false,
                             Ms({0, 250})},
                    RaceCase{"ARefusalStartsTheNextAttemptAtOnce",
                             {RefusedAtOnce(), ConnectedAtOnce()},
                             1,
                             false,
                             Ms({0, 0})},
                    RaceCase{"ALateFailureStartsTheNextAttemptAtOnce",
                             {FailsAfter(100), ConnectsAfter(10)},
                             1,
                             false,
                             Ms({0, 100})},
                    RaceCase{"AnEarlierAttemptThatConnectsFirstWins",
                             {ConnectsAfter(300), ConnectsAfter(100)},
                             0,
                             false,
                             Ms({0, 250})},
                    RaceCase{"EachAttemptThatKeepsSilentGivesTheNextTheDelay",
                             {NeverAnswers(), NeverAnswers(), ConnectsAfter(1)},
                             2,
                             false,
                             Ms({0, 250, 500})},
                    RaceCase{"EveryAttemptFailing",
                             {RefusedAtOnce(), FailsAfter(20)},
                             std::nullopt,
                             false,
                             Ms({0, 0})},
                    RaceCase{"NothingAnsweringBeforeTheDeadline",
                             {NeverAnswers(), NeverAnswers(), NeverAnswers(), NeverAnswers(),
                              NeverAnswers(), NeverAnswers()},
                             std::nullopt,
                             true,
                             Ms({0, 250, 500, 750})},
                    RaceCase{"AFailureBeforeTheDeadlineWithAnotherStillSilent",
                             {NeverAnswers(), FailsAfter(10)},
                             std::nullopt,
                             true,
                             Ms({0, 250})}),
    [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.Name); });

TEST(SocketAttemptsTest, AnAddressThatDoesNotAnswerDoesNotHoldUpOneThatDoes) {
    StalledListener stalled;
    LoopbackServer server({"HTTP/1.1 204 No Content\r\n\r\n"});
    const std::vector<SocketAddress> addresses = {Literal("127.0.0.1", stalled.port()),
                                                  Literal("127.0.0.1", server.port())};
    // Attempts on real sockets. The null argument is passed as it stands.
    SocketAttempts attempts(addresses, nullptr);
    // Waiting out the first attempt would use up this deadline and fail the race; the second
    // attempt starts a quarter of a second in.
    const RaceResult result =
        RaceConnections(addresses.size(), attempts, Clock::now() + std::chrono::seconds(20));
    ASSERT_EQ(result.Winner, 1u);
    EXPECT_FALSE(result.TimedOut);
    // Take hands over the winner's socket, and closing it ends the connection, so the server sees
    // it close having sent nothing.
    close(attempts.Take(1));
    // An empty first request shows the winning socket reached the answering server, not the
    // stalled listener.
    EXPECT_EQ(server.Request(0), "") << "the winner is the server's connection";
}

} // namespace
