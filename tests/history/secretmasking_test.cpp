// Secrets and credential headers masked before the history writes a text.
#include "history/secretmasking.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SecretMasking, SecretValuesBecomeStars) {
    const struct {
        const char* text;
        std::vector<std::string> secrets;
        const char* masked;
    } cases[] = {
        {"GET /a?key=s3cr3t&again=s3cr3t", {"s3cr3t"}, "GET /a?key=***&again=***"},
        {"token abcdef", {"abc", "abcdef"}, "token ***"},
        {"abcdef", {"abcd", "cdef"}, "***"},
        {"ab|cd", {"ab", "cd"}, "***|***"},
        {"nothing here", {"", "absent"}, "nothing here"},
        {"aaaa", {"aa"}, "***"},
        {"", {"x"}, ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MaskSecrets(testCase.text, testCase.secrets), testCase.masked) << testCase.text;
    }
}

TEST(SecretMasking, CredentialHeadersKeepTheirSchemeWord) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
        {"authorization:Basic dXNlcjpwdw==", "authorization: Basic ***"},
        {"Authorization: opaque-token", "Authorization: ***"},
        {"Proxy-Authorization: Basic cHJveHk=", "Proxy-Authorization: Basic ***"},
        {"Cookie: session=1; theme=dark", "Cookie: ***"},
        {"> Authorization: Bearer t\r\n> Host: a\r\n",
         "> Authorization: Bearer ***\r\n> Host: a\r\n"},
        {"< Set-Cookie: id=1\n", "< Set-Cookie: id=1\n"},
        {"GET /\nCOOKIE: a=b\r\rX-Authorization: t", "GET /\nCOOKIE: ***\r\rX-Authorization: t"},
        {"Authorization: Bearer ***", "Authorization: Bearer ***"},
        {"No header here", "No header here"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MaskCredentialHeaders(testCase.text), testCase.masked) << testCase.text;
    }
}

} // namespace
