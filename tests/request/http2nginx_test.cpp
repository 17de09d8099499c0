// HTTP/2 against nginx with http2 on: h2c with prior knowledge and h2 through ALPN, files,
// compressed answers and a run's requests as streams of one connection. Skipped where nginx
// is not installed.

#include "request/connectionpool.h"
#include "request/httpexchange.h"
#include "support/nginxserver.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// nginx tells which connection and protocol a request came over.
constexpr char Locations[] = R"(location = /who { return 200 "$connection $server_protocol"; }
        location /text { gzip on; gzip_types *; gzip_min_length 1; })";

class Http2NginxTest : public testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Program()) {
            GTEST_SKIP() << "nginx is not installed";
        }
        Folder.Write("www/file.bin", File);
        Folder.Write("www/text/words.txt", Words);
        WriteIdentityFiles(Authority.IssueServerCertificate({{}, {"127.0.0.1"}}),
                           Folder.Path() / "server.pem", Folder.Path() / "server.key");
        Server = std::make_unique<NginxServer>(
            Folder.Path(), Locations, Folder.Path() / "server.pem", Folder.Path() / "server.key");
    }

    static ExchangeResponse Get(const std::string& url, RequestOptions options = {}) {
        options.Version = HttpVersion::Http2;
        return PerformExchange({"GET", url, {"Accept-Encoding: gzip"}, false, {}}, options);
    }

    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
    const std::string File = std::string(300000, 'f') + "end";
    const std::string Words = [] {
        std::string words;
        for (int i = 0; i < 2000; ++i) {
            words.append("word ").append(std::to_string(i)).append("\n");
        }
        return words;
    }();
    std::unique_ptr<NginxServer> Server;
};

TEST_F(Http2NginxTest, FileOverEitherKindOfConnection) {
    for (const std::string& url : {Server->PlainUrl("/file.bin"), Server->TlsUrl("/file.bin")}) {
        const ExchangeResponse response = Get(url);
        EXPECT_EQ(response.StatusCode, 200) << url;
        EXPECT_EQ(response.Body.View(), File) << url;
        EXPECT_EQ(response.Hops.at(0).Protocol, "HTTP/2") << url;
        EXPECT_EQ(response.Hops.at(0).StatusLine, "HTTP/2 200") << url;
    }
}

TEST_F(Http2NginxTest, CompressedAnswerIsDecoded) {
    const ExchangeResponse response = Get(Server->TlsUrl("/text/words.txt"));
    EXPECT_EQ(response.Body.View(), Words);
    EXPECT_EQ(response.Hops.at(0).Decoding.From, "gzip");
}

TEST_F(Http2NginxTest, RunSharesOneConnection) {
    ConnectionPool pool;
    for (const std::string& url : {Server->PlainUrl("/who"), Server->TlsUrl("/who")}) {
        const std::string first(Get(url, {.Pool = &pool}).Body.View());
        const ExchangeResponse second = Get(url, {.Pool = &pool});
        EXPECT_TRUE(first.ends_with(" HTTP/2.0")) << first;
        EXPECT_EQ(second.Body.View(), first);
        EXPECT_TRUE(second.Hops.at(0).ReusedConnection);
    }
}

} // namespace
