// The form encoding of the sign-ins' requests and the reading of the redirect's query.

#include "oauth/formfields.h"

#include <gtest/gtest.h>

namespace {

// Spaces become "+", and everything outside letters, digits and "-._~" is percent-escaped byte by
// byte in UTF-8; reading the text back gives the same fields in the same order.
TEST(FormFields, EncodesAllButTheUnreservedAndReadsThemBack) {
    const FormFields fields{{"scope", "read write"},
                            {"redirect_uri", "http://127.0.0.1:8/cb?x=1&y"},
                            {"name", "Zoë~-._"}};
    const std::string text = FormText(fields);
    EXPECT_EQ(text, "scope=read+write&redirect_uri=http%3A%2F%2F127.0.0.1%3A8%2Fcb%3Fx%3D1%26y&"
                    "name=Zo%C3%AB~-._");
    EXPECT_EQ(ReadFormText(text), fields);
}

// An empty segment between "&&" is skipped, a name without "=" gets an empty value, and malformed
// escapes are kept as written; FieldValue gives the first of duplicate names and nullopt for an
// absent one.
TEST(FormFields, ReadsNamesWithoutValuesAndKeepsBrokenEscapes) {
    EXPECT_EQ(ReadFormText("a&&b=%zz%4&c=%41"),
              (FormFields{{"a", ""}, {"b", "%zz%4"}, {"c", "A"}}));
    EXPECT_EQ(FieldValue(ReadFormText("a=1&a=2"), "a"), "1");
    EXPECT_EQ(FieldValue(ReadFormText("a=1"), "b"), std::nullopt);
}

} // namespace
