// The parts of the canonical request, as the AWS documentation defines them.
#include "signin/sigv4canonical.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct PathCase {
    const char* path;
    bool forS3;
    const char* expected;
};

void PrintTo(const PathCase& pathCase, std::ostream* os) {
    *os << pathCase.path << (pathCase.forS3 ? " (s3)" : "");
}

class AwsCanonicalPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(AwsCanonicalPathTest, EncodesThePath) {
    EXPECT_EQ(AwsCanonicalPath(GetParam().path, GetParam().forS3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AwsCanonicalPathTest,
    testing::Values(PathCase{"", false, "/"}, PathCase{"", true, "/"},
                    PathCase{"/a%20b", false, "/a%2520b"}, PathCase{"/a/./b/../c/", false, "/a/c/"},
                    PathCase{"/a/b/..", false, "/a/"}, PathCase{"/../a", false, "/a"},
                    PathCase{"/a%20b", true, "/a%20b"}, PathCase{"/a b+c", true, "/a%20b%2Bc"},
                    PathCase{"/a%2Fb/%7e%41", true, "/a%2Fb/~A"},
                    PathCase{"/a/../b//", true, "/a/../b//"}, PathCase{"/100%", true, "/100%25"}));

struct QueryCase {
    const char* query;
    const char* expected;
};

void PrintTo(const QueryCase& queryCase, std::ostream* os) {
    *os << queryCase.query;
}

class AwsCanonicalQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(AwsCanonicalQueryTest, SortsAndEncodesTheParameters) {
    EXPECT_EQ(AwsCanonicalQuery(GetParam().query), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, AwsCanonicalQueryTest,
    testing::Values(QueryCase{"", ""}, QueryCase{"b=2&a=1&a=0", "a=0&a=1&b=2"},
                    QueryCase{"x=a%20b!", "x=a%20b%21"}, QueryCase{"flag&a=", "a=&flag="},
                    QueryCase{"a+b=c/d", "a%2Bb=c%2Fd"}, QueryCase{"&&x=1&", "x=1"},
                    QueryCase{"%e1%88%b4=bar", "%E1%88%B4=bar"}, QueryCase{"k=v=w", "k=v%3Dw"},
                    QueryCase{"B=1&a=2", "B=1&a=2"}));

TEST(AwsCanonicalizeHeadersTest, LowersSortsFoldsAndJoins) {
    const AwsCanonicalHeaders headers = AwsCanonicalizeHeaders(
        {{"X-B", "  one   two\t three "}, {"Host", "h"}, {"x-b", "four"}, {"A", ""}});
    EXPECT_EQ(headers.Lines, "a:\nhost:h\nx-b:one two three,four\n");
    EXPECT_EQ(headers.SignedNames, "a;host;x-b");
}

} // namespace
