// Choosing which Digest challenge to answer, and how.
#include "signin/digestchoice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

DigestChallenge Challenge(std::string algorithm, std::vector<std::string> qop,
                          std::string nonce = "n") {
    DigestChallenge challenge;
    challenge.Realm = "r";
    challenge.Nonce = std::move(nonce);
    challenge.Algorithm = std::move(algorithm);
    challenge.Qop = std::move(qop);
    return challenge;
}

struct ChoiceCase {
    const char* name;
    std::vector<DigestChallenge> challenges;
    std::string expectedNonce;
    DigestAlgorithm expectedAlgorithm;
    DigestQop expectedQop;
};

void PrintTo(const ChoiceCase& choiceCase, std::ostream* os) {
    *os << choiceCase.name;
}

std::string CaseName(const testing::TestParamInfo<ChoiceCase>& info) {
    return info.param.name;
}

class ChooseDigestChallengeTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseDigestChallengeTest, ChoosesTheChallengeAndQop) {
    const auto chosen = ChooseDigestChallenge(GetParam().challenges);
    ASSERT_TRUE(std::holds_alternative<DigestChoice>(chosen)) << std::get<std::string>(chosen);
    const DigestChoice& choice = std::get<DigestChoice>(chosen);
    EXPECT_EQ(choice.Challenge.Nonce, GetParam().expectedNonce);
    EXPECT_EQ(choice.Algorithm, GetParam().expectedAlgorithm);
    EXPECT_EQ(choice.Qop, GetParam().expectedQop);
}

INSTANTIATE_TEST_SUITE_P(
    Answerable, ChooseDigestChallengeTest,
    testing::Values(
        ChoiceCase{"Sha256BeforeMd5",
                   {Challenge("MD5", {"auth"}, "md5"), Challenge("SHA-256", {"auth"}, "sha")},
                   "sha",
                   DigestAlgorithm::Sha256,
                   DigestQop::Auth},
        ChoiceCase{"FirstOfEqualOnes",
                   {Challenge("", {"auth"}, "one"), Challenge("MD5", {"auth"}, "two")},
                   "one",
                   DigestAlgorithm::Md5,
                   DigestQop::Auth},
        ChoiceCase{"UnknownAlgorithmPassedOver",
                   {Challenge("SHA-512-256", {"auth"}, "x"), Challenge("md5-SESS", {"auth"}, "y")},
                   "y",
                   DigestAlgorithm::Md5Sess,
                   DigestQop::Auth},
        ChoiceCase{"Sha256Sess",
                   {Challenge("SHA-256-sess", {"auth"})},
                   "n",
                   DigestAlgorithm::Sha256Sess,
                   DigestQop::Auth},
        ChoiceCase{"AuthWhenOffered",
                   {Challenge("MD5", {"auth-int", "auth"})},
                   "n",
                   DigestAlgorithm::Md5,
                   DigestQop::Auth},
        ChoiceCase{"AuthIntAlone",
                   {Challenge("MD5", {"auth-int"})},
                   "n",
                   DigestAlgorithm::Md5,
                   DigestQop::AuthInt},
        ChoiceCase{"NoQopAtAll", {Challenge("", {})}, "n", DigestAlgorithm::Md5, DigestQop::None}),
    CaseName);

TEST(ChooseDigestChallengeTest, NamesAnAlgorithmItCannotAnswer) {
    const auto chosen = ChooseDigestChallenge({Challenge("SHA-512-256", {"auth"})});
    ASSERT_TRUE(std::holds_alternative<std::string>(chosen));
    EXPECT_EQ(std::get<std::string>(chosen),
              "The server asks for Digest sign-in with the algorithm SHA-512-256, which is not "
              "supported (MD5, MD5-sess, SHA-256 and SHA-256-sess are).");
}

TEST(ChooseDigestChallengeTest, NamesAProtectionItCannotGive) {
    const auto chosen = ChooseDigestChallenge({Challenge("MD5", {"auth-conf"})});
    ASSERT_TRUE(std::holds_alternative<std::string>(chosen));
    EXPECT_NE(std::get<std::string>(chosen).find("auth-conf"), std::string::npos);
}

TEST(ChooseDigestChallengeTest, SaysWhenThereIsNothingToAnswer) {
    const auto chosen = ChooseDigestChallenge({});
    ASSERT_TRUE(std::holds_alternative<std::string>(chosen));
    EXPECT_EQ(std::get<std::string>(chosen),
              "The server sent no Digest challenge with a nonce to answer.");
}

} // namespace
