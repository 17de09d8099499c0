// AWS Signature Version 4 against the vectors AWS published: its signature test suite
// (example.amazonaws.com, 2015-08-30 12:36:00 UTC) and the worked examples of its documentation.
#include "signin/sigv4signer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono;

const sys_seconds SuiteTime = sys_days(2015y / August / 30) + 12h + 36min;
const AwsCredentials SuiteCredentials = {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                                         ""};
const AwsScope SuiteScope = {"us-east-1", "service"};
const std::string EmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string SuiteHeaders =
    "host:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" + EmptyHash;
const std::string SessionToken =
    "AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPf"
    "IeoIYRqTflfKD8YUuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT7"
    "WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6fE8YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKmlz"
    "m8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQwj2ICCR/oLxBA==";

struct SuiteCase {
    const char* name;
    std::string method;
    std::string path;
    std::string query;
    // Besides Host.
    std::vector<SignInHeader> headers;
    std::string body;
    std::string token;
    std::string canonicalRequest;
    // The last line of the string to sign: the canonical request's hash.
    std::string canonicalHash;
    std::string signedHeaders;
    std::string signature;
};

void PrintTo(const SuiteCase& suiteCase, std::ostream* os) {
    *os << suiteCase.name;
}

std::string CaseName(const testing::TestParamInfo<SuiteCase>& info) {
    return info.param.name;
}

SuiteCase Vanilla(const char* name, std::string method, std::string path, std::string query,
                  std::string canonicalUri, std::string canonicalQuery, std::string canonicalHash,
                  std::string signature) {
    return {name,
            method,
            std::move(path),
            std::move(query),
            {},
            "",
            "",
            std::string(method)
                .append("\n")
                .append(canonicalUri)
                .append("\n")
                .append(canonicalQuery)
                .append("\n")
                .append(SuiteHeaders),
            std::move(canonicalHash),
            "host;x-amz-date",
            std::move(signature)};
}

class SuiteTest : public testing::TestWithParam<SuiteCase> {};

TEST_P(SuiteTest, SignsAsPublished) {
    const SuiteCase& suiteCase = GetParam();
    AwsRequest request = {suiteCase.method, "https",        "example.amazonaws.com", "",
                          suiteCase.path,   suiteCase.query};
    request.Headers = {{"Host", "example.amazonaws.com"}};
    request.Headers.insert(request.Headers.end(), suiteCase.headers.begin(),
                           suiteCase.headers.end());
    request.Body = suiteCase.body;
    AwsCredentials credentials = SuiteCredentials;
    credentials.SessionToken = suiteCase.token;

    const AwsSignature signature = SignAwsRequest(request, credentials, SuiteScope, SuiteTime);

    EXPECT_EQ(signature.CanonicalRequest, suiteCase.canonicalRequest);
    EXPECT_EQ(signature.StringToSign,
              "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n" +
                  suiteCase.canonicalHash);
    EXPECT_EQ(signature.Signature, suiteCase.signature);
    std::vector<SignInHeader> expected = {{"X-Amz-Date", "20150830T123600Z"}};
    if (!suiteCase.token.empty()) {
        expected.push_back({"X-Amz-Security-Token", suiteCase.token});
    }
    expected.push_back(
        {"Authorization", "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/"
                          "aws4_request, SignedHeaders=" +
                              suiteCase.signedHeaders + ", Signature=" + suiteCase.signature});
    EXPECT_EQ(signature.Headers, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Published, SuiteTest,
    testing::Values(
        Vanilla("get_vanilla", "GET", "/", "", "/", "",
                "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"),
        Vanilla("get_vanilla_query_order_key_case", "GET", "/", "Param2=value2&Param1=value1", "/",
                "Param1=value1&Param2=value2",
                "816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0",
                "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"),
        Vanilla("get_vanilla_query_order_value", "GET", "/", "Param1=value2&Param1=value1", "/",
                "Param1=value1&Param1=value2",
                "c968629d70850097a2d8781c9bf7edcb988b04cac14cca9be4acc3595f884606",
                "5772eed61e12b33fae39ee5e7012498b51d56abc0abb7c60486157bd471c4694"),
        Vanilla("get_vanilla_utf8_query", "GET", "/", "\xE1\x88\xB4=bar", "/", "%E1%88%B4=bar",
                "eb30c5bed55734080471a834cc727ae56beb50e5f39d1bff6d0d38cb192a7073",
                "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04"),
        Vanilla("get_utf8", "GET", "/\xE1\x88\xB4", "", "/%E1%88%B4", "",
                "2a0a97d02205e45ce2e994789806b19270cfbbb0921b278ccf58f5249ac42102",
                "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"),
        Vanilla("get_unreserved", "GET",
                "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", "",
                "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", "",
                "6a968768eefaa713e2a6b16b589a8ea192661f098f37349f4e2c0082757446f9",
                "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f"),
        Vanilla("get_space", "GET", "/example space/", "", "/example%20space/", "",
                "63ee75631ed7234ae61b5f736dfc7754cdccfedbff4b5128a915706ee9390d86",
                "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"),
        Vanilla("get_relative", "GET", "/example/..", "", "/", "",
                "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"),
        Vanilla("get_relative_relative", "GET", "/example1/example2/../..", "", "/", "",
                "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"),
        Vanilla("get_slash", "GET", "//", "", "/", "",
                "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"),
        Vanilla("get_slash_dot_slash", "GET", "/./", "", "/", "",
                "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"),
        Vanilla("get_slash_pointless_dot", "GET", "/./example", "", "/example", "",
                "214d50c111a8edc4819da6a636336472c916b5240f51e9a51b5c3305180cf702",
                "ef75d96142cf21edca26f06005da7988e4f8dc83a165a80865db7089db637ec5"),
        Vanilla("get_slashes", "GET", "//example//", "", "/example/", "",
                "cb96b4ac96d501f7c5c15bc6d67b3035061cfced4af6585ad927f7e6c985c015",
                "9a624bd73a37c9a373b5312afbebe7a714a789de108f0bdfe846570885f57e84"),
        Vanilla("post_vanilla", "POST", "/", "", "/", "",
                "553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87",
                "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"),
        SuiteCase{"get_header_value_trim",
                  "GET",
                  "/",
                  "",
                  {{"My-Header1", " value1"}, {"My-Header2", " \"a   b   c\""}},
                  "",
                  "",
                  "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nmy-header2:\"a b c\"\n"
                  "x-amz-date:20150830T123600Z\n\nhost;my-header1;my-header2;x-amz-date\n" +
                      EmptyHash,
                  "a726db9b0df21c14f559d0a978e563112acb1b9e05476f0a6a1c7d68f28605c7",
                  "host;my-header1;my-header2;x-amz-date",
                  "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
        SuiteCase{"get_header_key_duplicate",
                  "GET",
                  "/",
                  "",
                  {{"My-Header1", "value2"}, {"My-Header1", "value2"}, {"My-Header1", "value1"}},
                  "",
                  "",
                  "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value2,value2,value1\n"
                  "x-amz-date:20150830T123600Z\n\nhost;my-header1;x-amz-date\n" +
                      EmptyHash,
                  "dc7f04a3abfde8d472b0ab1a418b741b7c67174dad1551b4117b15527fbe966c",
                  "host;my-header1;x-amz-date",
                  "c9d5ea9f3f72853aea855b47ea873832890dbdd183b4468f858259531a5138ea"},
        SuiteCase{"post_header_key_sort",
                  "POST",
                  "/",
                  "",
                  {{"My-Header1", "value1"}},
                  "",
                  "",
                  "POST\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\n"
                  "x-amz-date:20150830T123600Z\n\nhost;my-header1;x-amz-date\n" +
                      EmptyHash,
                  "9368318c2967cf6de74404b30c65a91e8f6253e0a8659d6d5319f1a812f87d65",
                  "host;my-header1;x-amz-date",
                  "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
        SuiteCase{"post_x_www_form_urlencoded",
                  "POST",
                  "/",
                  "",
                  {{"Content-Type", "application/x-www-form-urlencoded"}},
                  "Param1=value1",
                  "",
                  "POST\n/\n\ncontent-type:application/x-www-form-urlencoded\n"
                  "host:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
                  "content-type;host;x-amz-date\n"
                  "9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e",
                  "42a5e5bb34198acb3e84da4f085bb7927f2bc277ca766e6d19c73c2154021281",
                  "content-type;host;x-amz-date",
                  "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
        SuiteCase{"post_sts_header_before",
                  "POST",
                  "/",
                  "",
                  {},
                  "",
                  SessionToken,
                  "POST\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n"
                  "x-amz-security-token:" +
                      SessionToken + "\n\nhost;x-amz-date;x-amz-security-token\n" + EmptyHash,
                  "c237e1b440d4c63c32ca95b5b99481081cb7b13c7e40434868e71567c1a882f6",
                  "host;x-amz-date;x-amz-security-token",
                  "85d96828115b5dc0cfc3bd16ad9e210dd772bbebba041836c64533a82be05ead"},
        SuiteCase{"get_vanilla_with_session_token",
                  "GET",
                  "/",
                  "",
                  {},
                  "",
                  "6e86291e8372ff2a2260956d9b8aae1d763fbf315fa00fa31553b73ebf194267",
                  "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n"
                  "x-amz-security-token:"
                  "6e86291e8372ff2a2260956d9b8aae1d763fbf315fa00fa31553b73ebf194267\n\n"
                  "host;x-amz-date;x-amz-security-token\n" +
                      EmptyHash,
                  "067b36aa60031588cea4a4cde1f21215227a047690c72247f1d70b32fbbfad2b",
                  "host;x-amz-date;x-amz-security-token",
                  "07ec1639c89043aa0e3e2de82b96708f198cceab042d4a97044c66dd9f74e7f8"}),
    CaseName);

// The example of "Create a signed AWS API request" in the AWS documentation; the service and
// region come from the host.
TEST(SignAwsRequestTest, SignsTheIamListUsersExample) {
    AwsRequest request = {"GET", "https", "iam.amazonaws.com",
                          "",    "/",     "Action=ListUsers&Version=2010-05-08"};
    request.Headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
    const auto scope = AwsScopeFor(request.Host, "", "");
    ASSERT_TRUE(std::holds_alternative<AwsScope>(scope));

    const AwsSignature signature =
        SignAwsRequest(request, SuiteCredentials, std::get<AwsScope>(scope), SuiteTime);

    EXPECT_EQ(signature.CanonicalRequest,
              "GET\n/\nAction=ListUsers&Version=2010-05-08\n"
              "content-type:application/x-www-form-urlencoded; charset=utf-8\n"
              "host:iam.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
              "content-type;host;x-amz-date\n" +
                  EmptyHash);
    EXPECT_EQ(signature.StringToSign,
              "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/iam/aws4_request\n"
              "f536975d06c0309214f805bb90ccff089219ecd68b2577efef23edd43b7e1a59");
    EXPECT_EQ(signature.Signature,
              "5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7");
}

// The GET Object example of the S3 API reference: S3 gets the payload hash as a header too.
TEST(SignAwsRequestTest, SignsTheS3GetObjectExample) {
    AwsRequest request = {"GET", "https", "examplebucket.s3.amazonaws.com", "", "/test.txt", ""};
    request.Headers = {{"Range", "bytes=0-9"}};
    const AwsCredentials credentials = {"AKIAIOSFODNN7EXAMPLE",
                                        "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""};
    const AwsSignature signature =
        SignAwsRequest(request, credentials, {"us-east-1", "s3"}, sys_days(2013y / May / 24));

    EXPECT_EQ(signature.CanonicalRequest,
              "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
              "x-amz-content-sha256:" +
                  EmptyHash + "\nx-amz-date:20130524T000000Z\n\n" +
                  "host;range;x-amz-content-sha256;x-amz-date\n" + EmptyHash);
    EXPECT_EQ(signature.Signature,
              "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    ASSERT_EQ(signature.Headers.size(), 3U);
    EXPECT_EQ(signature.Headers[1], (SignInHeader{"X-Amz-Content-Sha256", EmptyHash}));
}

TEST(SignAwsRequestTest, SignsTheHostWithAPortThatIsNotTheDefault) {
    AwsRequest request = {"GET", "http", "localhost", "9000", "/b/k", ""};
    EXPECT_NE(SignAwsRequest(request, SuiteCredentials, SuiteScope, SuiteTime)
                  .CanonicalRequest.find("\nhost:localhost:9000\n"),
              std::string::npos);
    request.Scheme = "https";
    request.Port = "443";
    request.Host = "[::1]";
    EXPECT_NE(SignAwsRequest(request, SuiteCredentials, SuiteScope, SuiteTime)
                  .CanonicalRequest.find("\nhost:[::1]\n"),
              std::string::npos);
}

// Authorization and an earlier X-Amz-Date are replaced; hop-by-hop headers may change on the
// way.
TEST(SignAwsRequestTest, LeavesReplacedAndHopByHopHeadersUnsigned) {
    AwsRequest request = {"GET", "https", "example.amazonaws.com", "", "/", ""};
    request.Headers = {{"Host", "example.amazonaws.com"},
                       {"Authorization", "Basic eA=="},
                       {"X-Amz-Date", "19990101T000000Z"},
                       {"Connection", "keep-alive"},
                       {"Transfer-Encoding", "chunked"}};
    const AwsSignature signature = SignAwsRequest(request, SuiteCredentials, SuiteScope, SuiteTime);
    EXPECT_EQ(signature.CanonicalRequest, "GET\n/\n\n" + SuiteHeaders);
    EXPECT_EQ(signature.Signature,
              "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(AwsTimestampTest, WritesTheBasicIsoForm) {
    EXPECT_EQ(AwsTimestamp(sys_days(2024y / February / 29) + 23h + 59min + 58s),
              "20240229T235958Z");
    EXPECT_EQ(AwsTimestamp(sys_days(1999y / January / 1)), "19990101T000000Z");
}

} // namespace
