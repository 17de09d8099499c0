// Reading the Digest challenges of WWW-Authenticate values.
#include "signin/digestchallenge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    const char* name;
    std::string headerValue;
    std::vector<DigestChallenge> expected;
};

void PrintTo(const ParseCase& parseCase, std::ostream* os) {
    *os << parseCase.name;
}

std::string CaseName(const testing::TestParamInfo<ParseCase>& info) {
    return info.param.name;
}

DigestChallenge Challenge(std::string realm, std::string nonce) {
    DigestChallenge challenge;
    challenge.Realm = std::move(realm);
    challenge.Nonce = std::move(nonce);
    return challenge;
}

DigestChallenge Rfc7616Challenge() {
    DigestChallenge challenge =
        Challenge("http-auth@example.org", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v");
    challenge.Qop = {"auth", "auth-int"};
    challenge.Algorithm = "SHA-256";
    challenge.HasOpaque = true;
    challenge.Opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    return challenge;
}

DigestChallenge WithAlgorithm(DigestChallenge challenge, std::string algorithm) {
    challenge.Algorithm = std::move(algorithm);
    return challenge;
}

DigestChallenge Flags() {
    DigestChallenge challenge = Challenge("r", "n");
    challenge.Stale = true;
    challenge.UserHash = true;
    challenge.Charset = "UTF-8";
    return challenge;
}

class ParseDigestChallengesTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDigestChallengesTest, ReadsTheDigestChallenges) {
    EXPECT_EQ(ParseDigestChallenges(GetParam().headerValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParseDigestChallengesTest,
    testing::Values(
        ParseCase{"Rfc7616Example",
                  "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
                  "algorithm=SHA-256, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
                  "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
                  {Rfc7616Challenge()}},
        ParseCase{"SeveralChallengesBesideBasic",
                  "Basic realm=\"b\", Digest realm=\"x\", nonce=\"1\", algorithm=SHA-256, "
                  "Negotiate, Digest realm=\"x\", nonce=\"2\", algorithm=MD5",
                  {WithAlgorithm(Challenge("x", "1"), "SHA-256"),
                   WithAlgorithm(Challenge("x", "2"), "MD5")}},
        ParseCase{"Token68BeforeDigest",
                  "Negotiate abc+/d==, Digest nonce=\"n\", realm=r",
                  {Challenge("r", "n")}},
        ParseCase{"EscapesInQuotedStrings",
                  R"(Digest realm="a \"quoted\" \\ realm", nonce="n\x")",
                  {Challenge(R"(a "quoted" \ realm)", "nx")}},
        ParseCase{"OddSpacingAndLetterCase",
                  "  dIgEsT   REALM = \"r\" ,,  Nonce=n  ,QOP=\"auth\"  ,",
                  [] {
                      DigestChallenge challenge = Challenge("r", "n");
                      challenge.Qop = {"auth"};
                      return std::vector<DigestChallenge>{challenge};
                  }()},
        ParseCase{"FirstOfARepeatedParameterCounts",
                  "Digest nonce=\"a\", nonce=\"b\", realm=r",
                  {Challenge("r", "a")}},
        ParseCase{"EmptyOpaqueIsKept", "Digest realm=r, nonce=n, opaque=\"\"",
                  [] {
                      DigestChallenge challenge = Challenge("r", "n");
                      challenge.HasOpaque = true;
                      return std::vector<DigestChallenge>{challenge};
                  }()},
        ParseCase{"StaleUserhashAndCharset",
                  "Digest realm=\"r\", nonce=\"n\", stale=TRUE, userhash=true, charset=UTF-8",
                  {Flags()}},
        ParseCase{
            "StaleFalse", "Digest realm=\"r\", nonce=\"n\", stale=false", {Challenge("r", "n")}},
        ParseCase{"MissingNonceIsNotUsable", "Digest realm=\"r\", qop=\"auth\"", {}},
        ParseCase{"EmptyNonceIsNotUsable", "Digest realm=\"r\", nonce=\"\"", {}},
        ParseCase{"OnlyBasic", "Basic realm=\"Digest nonce=x\"", {}},
        ParseCase{"UnclosedQuoteRunsToTheEnd",
                  "Digest nonce=\"n, realm=r",
                  {Challenge("", "n, realm=r")}},
        ParseCase{"Empty", "", {}}),
    CaseName);

TEST(ParseDigestChallengesTest, ReadsSeveralHeaderLinesInOrder) {
    const std::vector<std::string> lines = {"Basic realm=\"b\"", "Digest realm=\"x\", nonce=\"1\"",
                                            "Digest realm=\"y\", nonce=\"2\""};
    EXPECT_EQ(ParseDigestChallenges(lines),
              (std::vector<DigestChallenge>{Challenge("x", "1"), Challenge("y", "2")}));
}

} // namespace
