#include "format/jsonlayout.h"
#include "httpfile/jsonpathfilter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Outcome = JsonPathFilterResult::Outcome;

const std::string Shop = R"({"shop": {
  "album": [
    {"genre": "jazz", "artist": "Ada Quill", "title": "Blue Hours", "price": 9.5, "year": 1959},
    {"genre": "rock", "artist": "The Lanterns", "title": "Night Drive", "price": 14,
     "year": 1977, "catalog": "LN-77"},
    {"genre": "jazz", "artist": "Ben Ortiz", "title": "Late Set", "price": 21.25, "year": 1962,
     "catalog": "BO-62", "remastered": false},
    {"genre": "folk", "artist": "Mira Sol", "title": "Caf\u00e9 Songs", "price": 7e0,
     "year": 2001, "tags": ["acoustic", "live"], "remastered": null}
  ],
  "turntable": {"color": "black", "price": 199.0},
  "odd key": {"it's": 1, "a\"b": 2, "\u0063d": 3}
}, "count": 4})";

// The text of each match.
std::vector<std::string> Texts(const std::string& json, const JsonPathFilterResult& result) {
    std::vector<std::string> texts;
    for (const JsonPathMatch& match : result.Matches) {
        texts.push_back(json.substr(match.Offset, match.Length));
    }
    return texts;
}

struct MatchCase {
    std::string Json;
    std::string Path;
    std::vector<std::string> Matches;
};

TEST(FilterJsonPath, SelectsTheValuesOfThePathInDocumentOrder) {
    const std::vector<MatchCase> cases{
        {Shop, "$.shop.album[0].title", {R"("Blue Hours")"}},
        {Shop, R"($['shop']["turntable"].color)", {R"("black")"}},
        {Shop, "$.shop.album[-1].title", {R"("Caf\u00e9 Songs")"}},
        {Shop, "$.shop.album[-5]", {}},
        {Shop, "$.shop.album[*].year", {"1959", "1977", "1962", "2001"}},
        {Shop, "$.shop.turntable.*", {R"("black")", "199.0"}},
        {Shop, "$.shop.album[0:2].year", {"1959", "1977"}},
        {Shop, "$.shop.album[::2].year", {"1959", "1962"}},
        {Shop, "$.shop.album[-2:].year", {"1962", "2001"}},
        {Shop, "$.shop.album[:-3].year", {"1959"}},
        {Shop, "$.shop.album[::-2].year", {"1977", "2001"}},
        {Shop, "$.shop.album[3:1:-1].year", {"1962", "2001"}},
        {Shop, "$.shop.album[0:4:0].year", {}},
        {Shop, "$.shop.album[2,0].title", {R"("Blue Hours")", R"("Late Set")"}},
        {Shop, "$.shop.album[0,0,-4].year", {"1959"}},
        {Shop, "$.shop.turntable['price','color']", {R"("black")", "199.0"}},
        {Shop, R"($.shop['odd key']['it\'s'])", {"1"}},
        {Shop, R"($.shop['odd key']["a\"b"])", {"2"}},
        {Shop, "$.shop['odd key'].cd", {"3"}},
        {Shop, " $ .shop .album [ 1 , 3 ] .year ", {"1977", "2001"}},
        {Shop, "$..price", {"9.5", "14", "21.25", "7e0", "199.0"}},
        {Shop, "$..tags[0]", {R"("acoustic")"}},
        {Shop, "$.shop.nothing", {}},
        {Shop, "$.count[0]", {}},
        {Shop, "$.shop.album['0']", {}},
        {Shop, "$.shop.album[?(@.price < 10)].title", {R"("Blue Hours")", R"("Caf\u00e9 Songs")"}},
        {Shop, "$.shop.album[?@.price >= 14 && @.genre == 'jazz'].title", {R"("Late Set")"}},
        {Shop,
         R"($.shop.album[?@.genre == "folk" || @.year < 1960].title)",
         {R"("Blue Hours")", R"("Caf\u00e9 Songs")"}},
        {Shop, "$.shop.album[?(@.catalog)].year", {"1977", "1962"}},
        {Shop, "$.shop.album[?!@.catalog].year", {"1959", "2001"}},
        {Shop, "$.shop.album[?@.remastered].year", {"1962", "2001"}},
        {Shop, "$.shop.album[?@.remastered == null].year", {"2001"}},
        {Shop, "$.shop.album[?@.remastered == false].year", {"1962"}},
        {Shop, "$.shop.album[?@.title == 'Café Songs'].year", {"2001"}},
        {Shop, "$.shop.album[?@.tags[-1] == 'live'].year", {"2001"}},
        {Shop, "$.shop.album[?@['title'] > 'M'].year", {"1977"}},
        {Shop, "$.shop.album[?!(@.price > 10 || @.year > 2000)].year", {"1959"}},
        {Shop, "$.shop.album[?@.price == 14.0 && @.price != 7].year", {"1977"}},
        {Shop, "$.shop.album[?@.price == '14'].year", {}},
        {Shop,
         "$.shop.album[?@.price <= @.year && @.nothing == @.none].year",
         {"1959", "1977", "1962", "2001"}},
        {Shop, "$.shop.album[?@.tags == @.tags && @.tags].year", {"2001"}},
        {Shop, "$..[?@.price > 100]", {R"({"color": "black", "price": 199.0})"}},
        {"[1, 3, 2, 5]", "$[?@ > 2]", {"3", "5"}},
        {R"([{"a": [1, {"b": 2.0}], "b": [1, {"b": 2}]}, {"a": [1], "b": [2]},
             {"a": {"x": 1, "y": "\u0041"}, "b": {"y": "A", "x": 1}}])",
         "$[?@.a == @.b].a",
         {R"([1, {"b": 2.0}])", R"({"x": 1, "y": "\u0041"})"}},
        {R"({"a": [1, [2, 3]], "b": {"a": [4]}})", "$..[0]", {"1", "2", "4"}},
        {R"({"a": [1, [2, 3]], "b": {"a": [4]}})", "$..a", {"[1, [2, 3]]", "[4]"}},
        {R"({"a": [1, {"b": 2}]})", "$..*", {R"([1, {"b": 2}])", "1", R"({"b": 2})", "2"}},
        {R"({"a": {"a": {"a": 1}}})", "$..a..a", {R"({"a": 1})", "1"}},
        {" [1] ", "$", {"[1]"}},
        {"\xEF\xBB\xBF[1]", "$[0]", {"1"}},
        {R"("just text")", "$.*", {}},
    };
    for (const MatchCase& test : cases) {
        const JsonPathFilterResult result = FilterJsonPath(test.Json, test.Path);
        EXPECT_EQ(result.Result, Outcome::Filtered) << test.Path << ": " << result.ErrorReason;
        EXPECT_EQ(Texts(test.Json, result), test.Matches) << test.Path;
        EXPECT_FALSE(result.MoreMatches) << test.Path;
    }
}

// "$" and the step `count` times.
std::string RepeatedStep(const std::string& step, int count) {
    std::string path = "$";
    for (int i = 0; i < count; ++i) {
        path += step;
    }
    return path;
}

struct ErrorCase {
    std::string Json;
    std::string Path;
    Outcome Result;
    std::size_t Offset;
};

TEST(FilterJsonPath, TellsWhereTheAnswerOrThePathIsWrong) {
    const std::vector<ErrorCase> cases{
        {Shop.substr(0, 200), "$", Outcome::NotJson, 200},
        {R"({"a": [1, 2})", "$", Outcome::NotJson, 11},
        {R"({"a": tru})", "$.a", Outcome::NotJson, 6},
        {"[1,]", "$", Outcome::NotJson, 3},
        {"", "$", Outcome::NotJson, 0},
        {R"({"a" 1})", "$", Outcome::NotJson, 5},
        {"[01]", "$", Outcome::NotJson, 2},
        {"[1.]", "$", Outcome::NotJson, 3},
        {"[1e+]", "$", Outcome::NotJson, 4},
        {R"("abc)", "$", Outcome::NotJson, 4},
        {"[1] x", "$", Outcome::NotJson, 4},
        {"{'a': 1}", "$", Outcome::NotJson, 1},
        {"[\"a\x01\"]", "$", Outcome::NotJson, 3},
        {R"(["\q"])", "$", Outcome::NotJson, 2},
        {R"(["\u12G4"])", "$", Outcome::NotJson, 2},
        {R"([{"a": 1}, {"a": 2, ]})", "$[?@.a == 2]", Outcome::NotJson, 20},
        {"[1]", "shop", Outcome::BadPath, 0},
        {"[1]", "$.", Outcome::BadPath, 2},
        {"[1]", "$..", Outcome::BadPath, 3},
        {"[1]", "$[", Outcome::BadPath, 2},
        {"[1]", "$[1", Outcome::BadPath, 3},
        {"[1]", "$['a", Outcome::BadPath, 2},
        {"[1]", R"($['\x'])", Outcome::BadPath, 2},
        {"[1]", "$[1:2:x]", Outcome::BadPath, 6},
        {"[1]", "$[9007199254740992]", Outcome::BadPath, 2},
        {"[1]", "$[?(@.a < 1]", Outcome::BadPath, 11},
        {"[1]", "$[?$.a]", Outcome::BadPath, 3},
        {"[1]", "$[?@.a == ]", Outcome::BadPath, 10},
        {"[1]", "$[?5]", Outcome::BadPath, 3},
        {"[1]", "$[?!@.a == 1]", Outcome::BadPath, 8},
        {"[1]", "$[?@..a]", Outcome::BadPath, 5},
        {"[1]", "$[?@.a == 1e]", Outcome::BadPath, 10},
        {"[1]", "$[?" + std::string(40, '(') + "@" + std::string(40, ')') + "]", Outcome::BadPath,
         35},
        {"[1]", "$" + std::string(70, '*'), Outcome::BadPath, 1},
        {"[1]", RepeatedStep(".a", 63), Outcome::Filtered, 0},
        {"[1]", RepeatedStep(".a", 64), Outcome::BadPath, 127},
    };
    for (const ErrorCase& test : cases) {
        const JsonPathFilterResult result = FilterJsonPath(test.Json, test.Path);
        EXPECT_EQ(result.Result, test.Result) << test.Json << " " << test.Path;
        EXPECT_EQ(result.ErrorOffset, test.Offset) << test.Json << " " << test.Path;
        EXPECT_EQ(result.ErrorReason.empty(), test.Result == Outcome::Filtered) << test.Path;
        EXPECT_TRUE(result.Matches.empty()) << test.Path;
    }
}

TEST(FilterJsonPath, RefusesNestingDeeperThanTheLayoutWithoutRecursing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string_view path : {"$", "$..*", "$..[?@[0]]", "$..[?@ == 1]"}) {
        const JsonPathFilterResult result = FilterJsonPath(deep, path);
        EXPECT_EQ(result.Result, Outcome::NotJson) << path;
        EXPECT_EQ(result.ErrorOffset, MaxJsonNesting) << path;
        EXPECT_NE(result.ErrorReason.find("nest"), std::string::npos) << path;
    }
    const std::string deepest =
        std::string(MaxJsonNesting, '[') + "1" + std::string(MaxJsonNesting, ']');
    const JsonPathFilterResult result = FilterJsonPath(deepest, "$..[?@ == 1]");
    ASSERT_EQ(result.Result, Outcome::Filtered);
    EXPECT_EQ(Texts(deepest, result), std::vector<std::string>{"1"});
}

TEST(FilterJsonPath, StopsWhenCancelled) {
    const std::atomic<bool> cancel = true;
    const JsonPathFilterResult result = FilterJsonPath(Shop, "$..price", {&cancel, 10000});
    EXPECT_EQ(result.Result, Outcome::Cancelled);
    EXPECT_TRUE(result.Matches.empty());
}

TEST(FilterJsonPath, KeepsAtMostMaxMatchesAndSaysWhenThereWereMore) {
    const std::string json = R"([[1, 2], 3, 4])";
    const JsonPathFilterResult some = FilterJsonPath(json, "$..*", {nullptr, 3});
    EXPECT_EQ(Texts(json, some), (std::vector<std::string>{"[1, 2]", "1", "2"}));
    EXPECT_TRUE(some.MoreMatches);
    const JsonPathFilterResult all = FilterJsonPath(json, "$..*", {nullptr, 5});
    EXPECT_EQ(all.Matches.size(), 5u);
    EXPECT_FALSE(all.MoreMatches);
    const JsonPathFilterResult truncated = FilterJsonPath(json + "]", "$..*", {nullptr, 1});
    EXPECT_EQ(truncated.Result, Outcome::NotJson);
}

} // namespace
