// The environment files' JSON reader: values as written, lines, depth, and exactly the texts
// that a strict JSON parser (nlohmann's) accepts.
#include "environment/jsonoutline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace {

JsonOutline Read(std::string_view text, int depth = 3) {
    std::variant<JsonOutline, JsonOutlineError> read = ReadJsonOutline(text, depth);
    if (const auto* error = std::get_if<JsonOutlineError>(&read)) {
        ADD_FAILURE() << "not read, line " << error->Line << ": " << text;
        return {};
    }
    return std::get<JsonOutline>(std::move(read));
}

std::size_t ErrorLine(std::string_view text) {
    const std::variant<JsonOutline, JsonOutlineError> read = ReadJsonOutline(text, 3);
    const auto* error = std::get_if<JsonOutlineError>(&read);
    return error == nullptr ? 0 : error->Line;
}

TEST(JsonOutline, NumbersKeepTheirTextAndStringsTheirCharacters) {
    const JsonOutline values = Read(R"({"big": 123456789012345678901234567890, "price": 1.50,
        "thousand": 1e3, "minusZero": -0, "upper": 1E+2, "huge": 1e400, "small": -0.000001e-7,
        "escaped": "a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\ud83d\ude00", "raw": "é€😀",
        "yes": true, "no": false, "none": null, "list": [1, {"a": 2}], "empty": {}})");

    ASSERT_EQ(values.Kind, JsonKind::Object);
    const std::pair<JsonKind, std::string> expected[] = {
        {JsonKind::Number, "123456789012345678901234567890"},
        {JsonKind::Number, "1.50"},
        {JsonKind::Number, "1e3"},
        {JsonKind::Number, "-0"},
        {JsonKind::Number, "1E+2"},
        {JsonKind::Number, "1e400"},
        {JsonKind::Number, "-0.000001e-7"},
        {JsonKind::String, "a\"b\\c/d\b\f\n\r\t\u00e9\u20ac\U0001F600"},
        {JsonKind::String, "\u00e9\u20ac\U0001F600"},
        {JsonKind::Boolean, "true"},
        {JsonKind::Boolean, "false"},
        {JsonKind::Null, ""},
        {JsonKind::Array, ""},
        {JsonKind::Object, ""},
    };
    ASSERT_EQ(values.Members.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        EXPECT_EQ(values.Members[index].Value.Kind, expected[index].first) << index;
        EXPECT_EQ(values.Members[index].Value.Text, expected[index].second) << index;
    }
    EXPECT_EQ(values.Members[7].Name, "escaped");
    EXPECT_EQ(Read(R"({"\u0041\n": 1})").Members[0].Name, "A\n");
}

TEST(JsonOutline, MembersAreKeptToTheDepthAskedForWithTheirLines) {
    const std::string text = "\xEF\xBB\xBF{\r\n"
                             "  \"dev\": {\r\n"
                             "    \"a\": \"1\", \"a\": 2,\r\n"
                             "\r\n"
                             "    \"ssl\": {\"deep\": {\"deeper\": 1}, \"flag\": true}\r\n"
                             "  }\r\n"
                             "}\r\n";
    const JsonOutline document = Read(text);

    EXPECT_EQ(document.Line, 1u);
    ASSERT_EQ(document.Members.size(), 1u);
    const JsonMember& dev = document.Members[0];
    EXPECT_EQ(dev.Line, 2u);
    ASSERT_EQ(dev.Value.Members.size(), 3u) << "a repeated name is kept as often as written";
    EXPECT_EQ(dev.Value.Members[1].Line, 3u);
    EXPECT_EQ(dev.Value.Members[1].Value.Text, "2");
    const JsonMember& ssl = dev.Value.Members[2];
    EXPECT_EQ(ssl.Line, 5u);
    ASSERT_EQ(ssl.Value.Members.size(), 2u);
    EXPECT_EQ(ssl.Value.Members[0].Value.Kind, JsonKind::Object);
    EXPECT_TRUE(ssl.Value.Members[0].Value.Members.empty()) << "deeper than asked for";
    EXPECT_EQ(ssl.Value.Members[1].Value.Text, "true");

    EXPECT_TRUE(Read(text, 1).Members[0].Value.Members.empty());
    EXPECT_TRUE(Read(text, 0).Members.empty());
}

TEST(JsonOutline, AnErrorNamesTheLineWhereReadingStopped) {
    EXPECT_EQ(ErrorLine("{\n  \"dev\": {\n    \"a\": \"b\",\n  }\n}"), 4u);
    EXPECT_EQ(ErrorLine("{\n  \"dev\": {,\n}"), 2u);
    EXPECT_EQ(ErrorLine("{\r\n\"a\": 01\r\n}"), 2u);
    EXPECT_EQ(ErrorLine("{\n\"a\": \"line\nbreak\"}"), 2u);
    EXPECT_EQ(ErrorLine("{\n\"a\": 1\n\n"), 4u) << "the end of the text";
    EXPECT_EQ(ErrorLine(""), 1u);
    EXPECT_EQ(ErrorLine("{} {}"), 1u);
    EXPECT_EQ(ErrorLine(std::string(200000, '[')), 1u) << "deep nesting needs no deep stack";
    EXPECT_EQ(ErrorLine("{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}"),
              0u);
}

// Texts at the edges of the grammar: each is read exactly when nlohmann accepts it.
const char* const EdgeTexts[] = {
    "{}",
    "[]",
    "\"x\"",
    "1",
    "-",
    "-1",
    "--1",
    "01",
    "0",
    "-0",
    "1.",
    ".5",
    "1.e5",
    "1e",
    "1e+",
    "1e+5",
    "1E-05",
    "+1",
    "0x10",
    "1.5e3.2",
    "tru",
    "true",
    "truee",
    "nul",
    "null",
    "NaN",
    "Infinity",
    "{\"a\"}",
    "{\"a\":}",
    "{\"a\":1,}",
    "{,}",
    "[1,]",
    "[,1]",
    "[1 2]",
    "{\"a\":1 \"b\":2}",
    "{'a':1}",
    "{a:1}",
    "{\"a\":1}}",
    "[[[]]]",
    "[[[]]",
    "{\"a\":[{}]}",
    "\"\\x\"",
    "\"\\u12\"",
    "\"\\u12G4\"",
    "\"\\uD800\"",
    "\"\\uDC00\"",
    "\"\\uD800\\u0041\"",
    "\"\\uD83D\\uDE00\"",
    "\"\\uD800\\uD800\"",
    "\"\\u0000\"",
    "\"\t\"",
    "\"\x7F\"",
    "\"\xC0\xAF\"",
    "\"\xC2\xA9\"",
    "\"\xE0\x80\xAF\"",
    "\"\xE0\xA0\x80\"",
    "\"\xED\xA0\x80\"",
    "\"\xED\x9F\xBF\"",
    "\"\xF0\x8F\xBF\xBF\"",
    "\"\xF0\x90\x80\x80\"",
    "\"\xF4\x8F\xBF\xBF\"",
    "\"\xF4\x90\x80\x80\"",
    "\"\xF5\x80\x80\x80\"",
    "\"\xFF\"",
    "\"\x80\"",
    "\"\xC2\"",
    "\xEF\xBB\xBF{}",
    "\xEF\xBB{}",
    " \xEF\xBB\xBF{}",
    "{}\n\t\r ",
    "\f{}",
    "/* c */ {}",
    "{\"a\":1} // c",
    "[-]",
    "[1,2,3",
    "\"abc",
    "{\"a\":\"b\\\"}",
};

bool Accepted(std::string_view text) {
    return std::holds_alternative<JsonOutline>(ReadJsonOutline(text, 3));
}

TEST(JsonOutline, ReadsExactlyWhatAStrictParserAccepts) {
    for (const char* text : EdgeTexts) {
        EXPECT_EQ(Accepted(text), nlohmann::json::accept(std::string_view(text))) << text;
    }
    // Where this reader is stricter or plainer, on purpose: text after a NUL is no JSON (nlohmann
    // stops reading there), and a number too large for a double is still a number, taken as
    // written (nlohmann refuses it).
    EXPECT_FALSE(Accepted(std::string("{}\0 junk", 8)));
    EXPECT_TRUE(Accepted("[1e400, -1e400]"));

    // Mutations of an environment file: bytes dropped, doubled and changed.
    const std::string file =
        "{\n \"$shared\": {\"v\": \"1.0\", \"n\": -12.5e-3},\n"
        " \"dev\": {\"url\": \"http://h/\\u00e9\", \"ok\": true, \"x\": null,\n"
        "  \"SSLConfiguration\": {\"a\": [1, {\"b\": [false]}], \"c\": \"é\"}}\n}";
    const std::string alphabet = "{}[],:\"\\ \n0123456789.eE+-tfnulrsa\xC3\xA9\x80\xFF";
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; ++round) {
        std::string text = file;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int edit = 0; edit < edits && !text.empty(); ++edit) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, text[at]);
                break;
            default:
                text[at] = alphabet[random() % alphabet.size()];
            }
        }
        ASSERT_EQ(Accepted(text), nlohmann::json::accept(text)) << text;
    }
}

} // namespace
