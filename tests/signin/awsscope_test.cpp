// Reading the AWS region and service from a host name.
#include "signin/awsscope.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

namespace {

struct ScopeCase {
    const char* host;
    AwsScope expected;
};

void PrintTo(const ScopeCase& scopeCase, std::ostream* os) {
    *os << scopeCase.host;
}

class AwsScopeForTest : public testing::TestWithParam<ScopeCase> {};

TEST_P(AwsScopeForTest, ReadsTheHost) {
    const auto scope = AwsScopeFor(GetParam().host, "", "");
    ASSERT_TRUE(std::holds_alternative<AwsScope>(scope)) << std::get<std::string>(scope);
    EXPECT_EQ(std::get<AwsScope>(scope), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, AwsScopeForTest,
    testing::Values(ScopeCase{"dynamodb.eu-west-1.amazonaws.com", {"eu-west-1", "dynamodb"}},
                    ScopeCase{"IAM.AmazonAWS.com", {"us-east-1", "iam"}},
                    ScopeCase{"abc123.execute-api.us-gov-west-1.amazonaws.com",
                              {"us-gov-west-1", "execute-api"}},
                    ScopeCase{"sts.cn-north-1.amazonaws.com.cn", {"cn-north-1", "sts"}},
                    ScopeCase{"bucket.s3.eu-west-1.amazonaws.com", {"eu-west-1", "s3"}},
                    ScopeCase{"bucket.s3.dualstack.ap-south-1.amazonaws.com", {"ap-south-1", "s3"}},
                    ScopeCase{"bucket.s3-eu-west-1.amazonaws.com", {"eu-west-1", "s3"}},
                    ScopeCase{"s3.amazonaws.com", {"us-east-1", "s3"}},
                    ScopeCase{"my.bucket.s3.amazonaws.com.", {"us-east-1", "s3"}}));

TEST(AwsScopeForTest, GivenValuesWinOverTheHost) {
    EXPECT_EQ(std::get<AwsScope>(AwsScopeFor("sqs.eu-west-1.amazonaws.com", "us-west-2", "")),
              (AwsScope{"us-west-2", "sqs"}));
    EXPECT_EQ(
        std::get<AwsScope>(AwsScopeFor("bedrock-runtime.us-west-2.amazonaws.com", "", "bedrock")),
        (AwsScope{"us-west-2", "bedrock"}));
    EXPECT_EQ(std::get<AwsScope>(AwsScopeFor("localhost", "eu-central-1", "s3")),
              (AwsScope{"eu-central-1", "s3"}));
}

TEST(AwsScopeForTest, AsksForRegionAndServiceWhenTheHostSaysNothing) {
    for (const char* host : {"minio.local", "example.com", "amazonaws.com", "a.b.amazonaws.com"}) {
        const auto scope = AwsScopeFor(host, "", "");
        ASSERT_TRUE(std::holds_alternative<std::string>(scope)) << host;
        EXPECT_EQ(std::get<std::string>(scope),
                  std::string("Cannot tell the AWS region and service from the host ")
                      .append(host)
                      .append(": write region: and service: for this request."));
    }
    EXPECT_TRUE(std::holds_alternative<std::string>(AwsScopeFor("minio.local", "us-east-1", "")));
}

} // namespace
