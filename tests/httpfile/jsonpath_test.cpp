#include "httpfile/jsonpath.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Outcome = JsonPathResult::Outcome;

struct PathCase {
    std::string Json;
    std::string Path;
    Outcome Result;
    std::string Value;
};

TEST(SelectJsonPath, Cases) {
    const std::string json =
        R"({"token": "abc", "n": 19.99, "user": {"id": 7, "roles": ["a", "b"]}, "odd key": true,
            "items": [{"id": 1}, {"id": 2}], "none": null})";
    const std::vector<PathCase> cases{
        {json, "$.token", Outcome::Found, "abc"},
        {json, "$['token']", Outcome::Found, "abc"},
        {json, "$[\"odd key\"]", Outcome::Found, "true"},
        {json, "$.n", Outcome::Found, "19.99"},
        {json, "$.user.id", Outcome::Found, "7"},
        {json, "$.user.roles[1]", Outcome::Found, "b"},
        {json, "$.items[1]['id']", Outcome::Found, "2"},
        {json, "$.user.roles", Outcome::Found, R"(["a","b"])"},
        {json, "$.none", Outcome::Found, "null"},
        {"[1, 2]", "$", Outcome::Found, "[1,2]"},
        {json, "$.missing", Outcome::NothingFound, ""},
        {json, "$.items[2]", Outcome::NothingFound, ""},
        {json, "$.token.length", Outcome::NothingFound, ""},
        {json, "$[0]", Outcome::NothingFound, ""},
        {json, "token", Outcome::BadPath, ""},
        {json, "$.", Outcome::BadPath, ""},
        {json, "$..token", Outcome::BadPath, ""},
        {json, "$[x]", Outcome::BadPath, ""},
        {json, "$['token'", Outcome::BadPath, ""},
        {json, "$[1", Outcome::BadPath, ""},
        {json, "$[]", Outcome::BadPath, ""},
        {"<html>", "$.token", Outcome::NotJson, ""},
        {"", "$", Outcome::NotJson, ""},
    };
    for (const PathCase& test : cases) {
        const JsonPathResult result = SelectJsonPath(test.Json, test.Path);
        EXPECT_EQ(result.Result, test.Result) << test.Path;
        EXPECT_EQ(result.Value, test.Value) << test.Path;
    }
}

} // namespace
