#include "echo/jsonwriter.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonWriterTest, EscapesWhatJsonStringsCannotHoldAsIs) {
    const struct {
        std::string Text;
        std::string Json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\xff", R"("\ufffd")"},
        {"\xc3", R"("\ufffd")"},
        {"\xc0\xaf", R"("\ufffd\ufffd")"},
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        JsonWriter json;
        json.String(c.Text);
        EXPECT_EQ(json.Text(), c.Json);
        EXPECT_TRUE(IsStrictJson(json.Text()));
    }
}

TEST(JsonWriterTest, SeparatesMembersAndElements) {
    JsonWriter json;
    json.BeginObject().Key("a").Number(-1).Key("b").BeginArray().Bool(true).Null();
    json.BeginObject().EndObject().BeginArray().EndArray().EndArray();
    json.Key("c").Raw("{\"d\": 2}").Key("e").String("").EndObject();
    EXPECT_EQ(json.Text(), R"({"a":-1,"b":[true,null,{},[]],"c":{"d": 2},"e":""})");
}

TEST(JsonWriterTest, StrictJsonIsOneValueUnderTheStrictGrammar) {
    const struct {
        std::string Text;
        bool Valid;
    } cases[] = {
        {R"({"a": [1, -2.5e+3, true, false, null, "x\u00e9\n"]})", true},
        {" \r\n\t0 ", true},
        {R"("\ud83d\ude00")", true},
        {"[]", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{'a': 1}", false},
        {"{a: 1}", false},
        {"01", false},
        {".5", false},
        {"1.", false},
        {"True", false},
        {"1 2", false},
        {"\"tab\there\"", false},
        {R"("\x")", false},
        {R"("\u12")", false},
        {"\"\xff\"", false},
        {std::string(256, '[') + std::string(256, ']'), true},
        {std::string(100000, '[') + std::string(100000, ']'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 40));
        EXPECT_EQ(IsStrictJson(c.Text), c.Valid);
    }
}

} // namespace
