/*
 * Tests the checks applied to a name the user types for a file or folder. TrimName strips blanks
 * and control characters at both ends. IsAcceptableName refuses hidden names, names that step
 * outside the folder and names holding control characters. NameProblem gives the message for each
 * kind of refusal.
 */
#include "workspace/namevalidation.h"

#include <gtest/gtest.h>
#include <string>

TEST(NameValidation, TrimRemovesBlanksAndControlCharactersAtBothEnds) {
    // Characters inside the name, even a tab, are kept; only the ends are trimmed. A name made
    // only of blanks trims to empty.
    const std::pair<std::string, std::string> cases[] = {
        {"  api  ", "api"}, {"\t\r\nping\x01\x1F", "ping"},    {"a b", "a b"},     {"   ", ""},
        {"", ""},           {"\xC3\xA4rger ", "\xC3\xA4rger"}, {" x\ty ", "x\ty"},
    };
    for (const auto& [typed, trimmed] : cases) {
        EXPECT_EQ(TrimName(typed), trimmed) << typed;
    }
}

TEST(NameValidation, RefusesNamesThatLeaveTheFolder) {
    const std::string refused[] = {
        ".",
        "..",
        "a/b",
        "/",
        "../up",
        "x/",
        "a\tb",
        std::string("a\0b", 3),
        "bell\x07",
        "del\x7F",
        "next\xC2\x85line",
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(IsAcceptableName(name)) << name;
    }
}

TEST(NameValidation, RefusesHiddenNamesAndSaysWhyForEachKindOfRefusal) {
    // "..." and "..a" get the hidden-name message, but ".." gets its own message, so the check for
    // "." and ".." comes before the check for a leading dot.
    const std::pair<std::string, std::string> cases[] = {
        {".hidden", "Names starting with \".\" are hidden in the project tree."},
        {"...", "Names starting with \".\" are hidden in the project tree."},
        {"..a", "Names starting with \".\" are hidden in the project tree."},
        {"..", "\".\" and \"..\" name folders that exist already."},
        {"a/b", "A name cannot hold \"/\"."},
        {"a\tb", "A name cannot hold control characters."},
    };
    for (const auto& [name, reason] : cases) {
        EXPECT_EQ(NameProblem(name), reason) << name;
        EXPECT_FALSE(IsAcceptableName(name)) << name;
    }
}

TEST(NameValidation, AcceptsOrdinaryNames) {
    // The adjacent literals "\xE2\x80\x94" "dash" are split because a hex escape would otherwise
    // run into the letter d. Backslashes, trailing dots and multi-byte characters are all
    // accepted.
    const std::string accepted[] = {
        "ping",
        "ping.rest",
        "ping.",
        "a b",
        "back\\slash",
        "\xC3\xA4rger",
        "\xC2\xA0nbsp",
        "\xE2\x80\x94"
        "dash",
    };
    for (const std::string& name : accepted) {
        EXPECT_TRUE(IsAcceptableName(name)) << name;
    }
}
