#include "request/url.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitUrlTest, SplitsEveryPartAsWritten) {
    const Url url = SplitUrl("HTTPS://us%20er:p@ss:w@Host.Example:8443/a%2Fb/c?x=1&y=%41#frag?#");
    EXPECT_EQ(url.Scheme, "HTTPS");
    EXPECT_TRUE(url.HasUserInfo);
    EXPECT_EQ(url.User, "us%20er");
    EXPECT_TRUE(url.HasPassword);
    EXPECT_EQ(url.Password, "p@ss:w");
    EXPECT_EQ(url.Host, "Host.Example");
    EXPECT_EQ(url.Port, "8443");
    EXPECT_EQ(url.Path, "/a%2Fb/c");
    EXPECT_TRUE(url.HasQuery);
    EXPECT_EQ(url.Query, "x=1&y=%41");
    EXPECT_TRUE(url.HasFragment);
    EXPECT_EQ(url.Fragment, "frag?#");
}

TEST(SplitUrlTest, MinimalUrlHasOnlySchemeAndHost) {
    const Url url = SplitUrl("http://host");
    EXPECT_EQ(url.Scheme, "http");
    EXPECT_EQ(url.Host, "host");
    EXPECT_FALSE(url.HasUserInfo);
    EXPECT_TRUE(url.Port.empty());
    EXPECT_TRUE(url.Path.empty());
    EXPECT_FALSE(url.HasQuery);
    EXPECT_FALSE(url.HasFragment);
}

TEST(SplitUrlTest, SchemeIsTheRunBeforeTheFirstColon) {
    EXPECT_EQ(SplitUrl("host.example:8080/x").Scheme, "host.example");
    EXPECT_EQ(SplitUrl("host.example/x").Scheme, "");
    EXPECT_EQ(SplitUrl("user@host:80/").Scheme, "");
    EXPECT_EQ(SplitUrl("a+b-c.d://h/").Scheme, "a+b-c.d");
}

TEST(SplitUrlTest, BracketedHostKeepsItsColons) {
    const Url url = SplitUrl("http://[::1]:8080/x");
    EXPECT_EQ(url.Host, "[::1]");
    EXPECT_EQ(url.Port, "8080");
    EXPECT_EQ(SplitUrl("http://[::1]x:8080/").Host, "[::1]x:8080") << "kept, to be refused";
}

TEST(SplitUrlTest, UserWithoutPassword) {
    const Url url = SplitUrl("http://user@host/");
    EXPECT_TRUE(url.HasUserInfo);
    EXPECT_EQ(url.User, "user");
    EXPECT_FALSE(url.HasPassword);
}

struct ResolveCase {
    const char* Reference;
    const char* Expected;
};

class ResolveReferenceTest : public testing::TestWithParam<ResolveCase> {};

// RFC 3986, 5.4, with the base http://a/b/c/d;p?q.
TEST_P(ResolveReferenceTest, FollowsTheRfcExamples) {
    EXPECT_EQ(ResolveReference("http://a/b/c/d;p?q", GetParam().Reference), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc3986, ResolveReferenceTest,
    testing::Values(ResolveCase{"g", "http://a/b/c/g"}, ResolveCase{"./g", "http://a/b/c/g"},
                    ResolveCase{"g/", "http://a/b/c/g/"}, ResolveCase{"/g", "http://a/g"},
                    ResolveCase{"//g", "http://g"}, ResolveCase{"?y", "http://a/b/c/d;p?y"},
                    ResolveCase{"g?y", "http://a/b/c/g?y"},
                    ResolveCase{"#s", "http://a/b/c/d;p?q#s"},
                    ResolveCase{"", "http://a/b/c/d;p?q"}, ResolveCase{".", "http://a/b/c/"},
                    ResolveCase{"..", "http://a/b/"}, ResolveCase{"../g", "http://a/b/g"},
                    ResolveCase{"../../g", "http://a/g"}, ResolveCase{"../../../g", "http://a/g"},
                    ResolveCase{"/./g", "http://a/g"}, ResolveCase{"g;x=1/../y", "http://a/b/c/y"},
                    ResolveCase{"https://other:81/x?y", "https://other:81/x?y"}));

TEST(ResolveReferenceTest, KeepsTheBaseUserInformationForARelativeReference) {
    EXPECT_EQ(ResolveReference("http://u:p@host:81/a/b", "c"), "http://u:p@host:81/a/c");
}

TEST(MaskUrlPasswordTest, HidesOnlyThePassword) {
    EXPECT_EQ(MaskUrlPassword("https://user:secret@host/x?pw=1"), "https://user:***@host/x?pw=1");
    EXPECT_EQ(MaskUrlPassword("https://user:se@cret@host/"), "https://user:***@host/");
    EXPECT_EQ(MaskUrlPassword("https://user@host/"), "https://user@host/");
    EXPECT_EQ(MaskUrlPassword("https://host/a:b@c"), "https://host/a:b@c");
    EXPECT_EQ(MaskUrlPassword("no url at all"), "no url at all");
}

} // namespace
