// Answers to Digest challenges: the published examples, and the other forms checked against
// the formulas with hashes computed here.
#include "signin/digestresponse.h"

#include "signin/digestchallenge.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ostream>
#include <string>
#include <variant>

namespace {

std::string HexDigest(const EVP_MD* type, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr);
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(Digits[digest[i] >> 4]);
        hex.push_back(Digits[digest[i] & 0x0F]);
    }
    return hex;
}

std::string Md5(const std::string& data) {
    return HexDigest(EVP_md5(), data);
}

std::string Sha256(const std::string& data) {
    return HexDigest(EVP_sha256(), data);
}

// The choice for the first challenge of a header value.
DigestChoice ChoiceFor(const std::string& headerValue) {
    const auto chosen = ChooseDigestChallenge(ParseDigestChallenges(headerValue));
    EXPECT_TRUE(std::holds_alternative<DigestChoice>(chosen));
    return std::get<DigestChoice>(chosen);
}

const std::string Rfc7616Challenge =
    "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=ALGORITHM, "
    "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
    "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";

std::string Rfc7616ChallengeWith(const std::string& algorithm) {
    std::string challenge = Rfc7616Challenge;
    return challenge.replace(challenge.find("ALGORITHM"), 9, algorithm);
}

const DigestRequest Rfc7616Request = {"Mufasa",
                                      "Circle of Life",
                                      "GET",
                                      "/dir/index.html",
                                      "",
                                      1,
                                      "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"};

struct PublishedCase {
    const char* name;
    std::string algorithm;
    std::string response;
};

void PrintTo(const PublishedCase& publishedCase, std::ostream* os) {
    *os << publishedCase.name;
}

class Rfc7616ExampleTest : public testing::TestWithParam<PublishedCase> {};

// RFC 7616, 3.9.1.
TEST_P(Rfc7616ExampleTest, GivesThePublishedResponse) {
    const DigestChoice choice = ChoiceFor(Rfc7616ChallengeWith(GetParam().algorithm));
    EXPECT_EQ(DigestResponse(choice, Rfc7616Request), GetParam().response);
    EXPECT_EQ(DigestAuthorization(choice, Rfc7616Request),
              std::string("Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                          "uri=\"/dir/index.html\", algorithm=")
                  .append(GetParam().algorithm)
                  .append(", nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", nc=00000001, "
                          "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth, "
                          "response=\"")
                  .append(GetParam().response)
                  .append("\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""));
}

INSTANTIATE_TEST_SUITE_P(
    Published, Rfc7616ExampleTest,
    testing::Values(PublishedCase{"Md5", "MD5", "8ca523f5e9506fed4657c9700eebdbec"},
                    PublishedCase{
                        "Sha256", "SHA-256",
                        "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}),
    [](const testing::TestParamInfo<PublishedCase>& info) { return info.param.name; });

// RFC 2617, 3.5: a challenge without an algorithm is answered with MD5 and none is named.
TEST(DigestResponseTest, GivesTheRfc2617Example) {
    const DigestChoice choice =
        ChoiceFor("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                  "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                  "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    const DigestRequest request = {"Mufasa", "Circle Of Life", "GET", "/dir/index.html", "",
                                   1,        "0a4f113b"};
    EXPECT_EQ(DigestAuthorization(choice, request),
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", uri=\"/dir/index.html\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", nc=00000001, cnonce=\"0a4f113b\", "
              "qop=auth, response=\"6629fae49393a05397450978507c4ef1\", "
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
}

TEST(DigestResponseTest, SessionAlgorithmsHashTheSecretWithBothNonces) {
    const DigestRequest request = {"user", "pass", "GET", "/a?b=c", "", 0x1a, "cn"};
    const std::string ha2Md5 = Md5("GET:/a?b=c");
    const std::string ha1Md5 = Md5(Md5("user:realm:pass") + ":nonce:cn");
    EXPECT_EQ(DigestResponse(ChoiceFor("Digest realm=realm, nonce=nonce, algorithm=MD5-sess, "
                                       "qop=auth"),
                             request),
              Md5(ha1Md5 + ":nonce:0000001a:cn:auth:" + ha2Md5));

    const std::string ha2Sha = Sha256("GET:/a?b=c");
    const std::string ha1Sha = Sha256(Sha256("user:realm:pass") + ":nonce:cn");
    EXPECT_EQ(DigestResponse(ChoiceFor("Digest realm=realm, nonce=nonce, algorithm=SHA-256-sess, "
                                       "qop=auth"),
                             request),
              Sha256(ha1Sha + ":nonce:0000001a:cn:auth:" + ha2Sha));
}

TEST(DigestResponseTest, AuthIntHashesTheBody) {
    const DigestChoice choice = ChoiceFor("Digest realm=realm, nonce=nonce, qop=\"auth-int\"");
    const DigestRequest request = {"user", "pass", "POST", "/form", "a=1&b=2", 2, "cn"};
    const std::string ha1 = Md5("user:realm:pass");
    const std::string ha2 = Md5(std::string("POST:/form:").append(Md5("a=1&b=2")));
    EXPECT_EQ(DigestResponse(choice, request), Md5(ha1 + ":nonce:00000002:cn:auth-int:" + ha2));
    EXPECT_NE(
        DigestAuthorization(choice, request).find(", nc=00000002, cnonce=\"cn\", qop=auth-int,"),
        std::string::npos);
}

// RFC 2069: without qop the answer has no nonce count and no client nonce.
TEST(DigestResponseTest, WithoutQopAnswersInTheFirstDigestForm) {
    const DigestChoice choice = ChoiceFor("Digest realm=\"realm\", nonce=\"nonce\"");
    const DigestRequest request = {"user", "pass", "GET", "/", "", 1, "unused"};
    const std::string response = Md5(Md5("user:realm:pass") + ":nonce:" + Md5("GET:/"));
    EXPECT_EQ(DigestAuthorization(choice, request),
              std::string("Digest username=\"user\", realm=\"realm\", uri=\"/\", "
                          "nonce=\"nonce\", response=\"")
                  .append(response)
                  .append("\""));
}

TEST(DigestResponseTest, UserhashSendsTheHashedName) {
    const DigestChoice choice = ChoiceFor(
        "Digest realm=\"realm\", nonce=\"n\", algorithm=SHA-256, qop=auth, userhash=true");
    const DigestRequest request = {"Mufasa", "pass", "GET", "/", "", 1, "cn"};
    const std::string value = DigestAuthorization(choice, request);
    EXPECT_TRUE(value.starts_with(
        std::string("Digest username=\"").append(Sha256("Mufasa:realm")).append("\", realm=")))
        << value;
    EXPECT_TRUE(value.ends_with(", userhash=true")) << value;
    // The response is still computed from the name itself.
    EXPECT_NE(value.find(DigestResponse(choice, request)), std::string::npos);
    EXPECT_EQ(DigestResponse(choice, request),
              Sha256(Sha256("Mufasa:realm:pass") + ":n:00000001:cn:auth:" + Sha256("GET:/")));
}

TEST(DigestResponseTest, EscapesQuotedValuesAndEncodesUtf8Names) {
    const DigestRequest quoted = {"a\"b\\c", "p", "GET", "/", "", 1, "cn"};
    EXPECT_TRUE(DigestAuthorization(ChoiceFor("Digest realm=\"r\", nonce=\"n\""), quoted)
                    .starts_with(R"(Digest username="a\"b\\c", realm="r")"));

    const DigestRequest utf8 = {"J\xC3\xA4s\xC3\xB8n Doe", "p", "GET", "/", "", 1, "cn"};
    EXPECT_TRUE(
        DigestAuthorization(ChoiceFor("Digest realm=\"r\", nonce=\"n\", charset=UTF-8"), utf8)
            .starts_with("Digest username*=UTF-8''J%C3%A4s%C3%B8n%20Doe, realm=\"r\""));
}

TEST(DigestResponseTest, ClientNoncesAreFreshHex) {
    const std::string first = NewClientNonce();
    EXPECT_EQ(first.size(), 32U);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, NewClientNonce());
}

} // namespace
