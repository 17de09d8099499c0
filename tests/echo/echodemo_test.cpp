// The offline demo requests, sent as written except for the port, all find their endpoint.

#include "echoclient.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

TEST(EchoDemoTest, EveryOfflineDemoRequestIsAnswered) {
    EchoService service;
    const std::uint16_t port = service.Start(0);
    int requests = 0;
    // Each file in the directory named by KORVANE_OFFLINE_DEMO is one request; the final count of
    // at least five keeps an empty directory from passing.
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_OFFLINE_DEMO)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Only the first occurrence of the fixed host and port becomes {host}, 14 being its
        // length; a file without it fails here.
        const std::size_t at = text.find("127.0.0.1:8080");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 14, "{host}");
        const EngineReply reply = SendWithEngine(text, port);
        EXPECT_EQ(reply.Error, "");
        const bool wantsNotFound = entry.path().filename() == "status-404.rest";
        EXPECT_THAT(reply.Head, StartsWith(wantsNotFound ? "HTTP 404\r\n" : "HTTP 200\r\n"));
        // The one file expecting 404 must get it from an endpoint, not from the answer for an
        // unknown path.
        EXPECT_THAT(reply.Body, Not(HasSubstr("No such path")));
        ++requests;
    }
    EXPECT_GE(requests, 5);
}

} // namespace
