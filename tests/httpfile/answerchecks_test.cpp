#include "httpfile/answerchecks.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct CheckCase {
    std::string Text;
    bool Passed;
    std::string Message;
    // The body the check reads, when not the JSON one every other case reads.
    std::optional<std::string> Body = std::nullopt;
};

TEST(EvaluateCheck, Cases) {
    const std::string json =
        R"({"id": 7, "name": "Ann", "code": "8", "big": 9007199254740993, "price": 19.5,
            "active": true, "tags": ["a", "b"], "one": [1], "none": null, "first name": "A B",
            "esc": "\u001b[31m"})";
    const std::string longBody = std::string(199, 'x') + "\xC3\xA9" + std::string(100, 'y');
    const std::string contentType =
        R"(header content-type is "application/json; charset=utf-8", expected )";
    const std::string checkForm =
        R"(: a check is "status|header NAME|body [$.path]|duration OPERATOR [VALUE]")";
    const std::string operators =
        "the operators are ==, !=, <, <=, >, >=, includes, contains, startsWith, endsWith, "
        "matches, exists, isNumber, isString, isBoolean, isArray; \"!\" before a word negates it";
    const std::vector<CheckCase> cases{
        {"status == 200", true, ""},
        {"status == '200'", true, ""},
        {"status == 404", false, "status is 200, expected == 404"},
        {"status != 404", true, ""},
        {"status != 200", false, "status is 200, expected != 200"},
        {"status < 300", true, ""},
        {"status < 200", false, "status is 200, expected < 200"},
        {"status <= 200", true, ""},
        {"status <= 199", false, "status is 200, expected <= 199"},
        {"status > 199", true, ""},
        {"status > 200", false, "status is 200, expected > 200"},
        {"status >= 200", true, ""},
        {"status >= 201", false, "status is 200, expected >= 201"},
        {"status > abc", false, R"(status is 200, expected > "abc", which needs two numbers)"},
        {"status matches ^2\\d\\d$", true, ""},
        {"status matches ^4", false, R"(status is 200, expected matches "^4")"},
        {"status exists", true, ""},
        {"status !exists", false, "status is 200, expected !exists"},
        {"status isNumber", true, ""},
        {"status isArray", false, "status is 200, expected isArray"},
        {"duration < 1000", true, ""},
        {"duration < 100", false, "duration is 150 ms, expected < 100"},
        {"header content-type includes json", true, ""},
        {"header Content-Type contains 'json'", true, ""},
        {"header content-type includes xml", false, contentType + R"(includes "xml")"},
        {"header content-type !includes xml", true, ""},
        {"header content-type !includes json", false, contentType + R"(!includes "json")"},
        {"header content-type startsWith application/", true, ""},
        {"header content-type startsWith text/", false, contentType + R"(startsWith "text/")"},
        {"header content-type endsWith utf-8", true, ""},
        {"header content-type endsWith utf-16", false, contentType + R"(endsWith "utf-16")"},
        {"header x-count == 12", true, ""},
        {"header x-count == 99", false, "header x-count is 12, expected == 99"},
        {"header x-word == abc", true, ""},
        {"header x-word > 5", false,
         R"(header x-word is "abc", expected > 5, which needs two numbers)"},
        {"header x-count isNumber", true, ""},
        {"header x-word isNumber", false, R"(header x-word is "abc", expected isNumber)"},
        {"header x-word isString", true, ""},
        {"header x-flag isBoolean", true, ""},
        {"header x-word isBoolean", false, R"(header x-word is "abc", expected isBoolean)"},
        {"header x-empty exists", true, ""},
        {"header x-empty == ''", true, ""},
        {"header x-missing exists", false, "header x-missing is missing"},
        {"header x-missing !exists", true, ""},
        {"header x-missing == 1", false, "header x-missing is missing"},
        {"header x-missing !includes a", false, "header x-missing is missing"},
        {"body startsWith {", true, ""},
        {"body == short", false,
         "body is \"" + std::string(199, 'x') + "...\", expected == \"short\"", longBody},
        {"body $.id == 7", true, ""},
        {"body $.id == 8", false, "body $.id is 7, expected == 8"},
        {"body $.name == Ann", true, ""},
        {R"(body $.name == "Bob")", false, R"(body $.name is "Ann", expected == "Bob")"},
        {"body $.name matches ^A.n$", true, ""},
        {"body $.name !matches ^B", true, ""},
        {"body $.name matches [a", false, R"(bad regular expression "[a")"},
        {"body $.name !matches [a", false, R"(bad regular expression "[a")"},
        {"body matches x+", false,
         "body is longer than 64 KB, too long for matches; use includes, startsWith or a body "
         "path",
         std::string(65 << 10, 'x')},
        {"body $.code == 8", true, ""},
        {"body $.code isString", true, ""},
        {"body $.code isNumber", false, R"(body $.code is "8", expected isNumber)"},
        {"body $.id isNumber", true, ""},
        {"body $.id isString", false, "body $.id is 7, expected isString"},
        {"body $.big == 9007199254740992", false,
         "body $.big is 9007199254740993, expected == 9007199254740992"},
        {"body $.price >= 19.5", true, ""},
        {"body $.price < 19", false, "body $.price is 19.5, expected < 19"},
        {"body $.active isBoolean", true, ""},
        {"body $.name isBoolean", false, R"(body $.name is "Ann", expected isBoolean)"},
        {"body $.tags isArray", true, ""},
        {"body $.one isArray", true, ""},
        {"body $.tags isArray", false, R"(body $.tags is "[1]", expected isArray)",
         R"({"tags": "[1]"})"},
        {"body $.tags[1] == b", true, ""},
        {"body $['first name'] == 'A B'", true, ""},
        {"body $.none == null", true, ""},
        {"body $.esc == x", false, R"(body $.esc is "\x1B[31m", expected == "x")"},
        {"body $.missing exists", false, "body $.missing is missing"},
        {"body $.missing !exists", true, ""},
        {"body $.id !exists", false, "body $.id is 7, expected !exists"},
        {"body $.id == 7", false, "body is not JSON", "<html></html>"},
        {"body $x == 1", false,
         R"(bad JSON path "$x" in "body $x == 1": )"
         R"(a path is $ followed by .name, ['name'] or [index])"},
        {"staus == 200", false, R"(unknown check "staus == 200")" + checkForm},
        {"header", false, R"(unknown check "header")" + checkForm},
        {"status === 200", false, R"(unknown operator "===" in "status === 200": )" + operators},
        {"status !== 200", false, R"(unknown operator "!==" in "status !== 200": )" + operators},
        {"status", false, R"(no operator in "status": )" + operators},
        {"status ==", false, R"(no value after == in "status ==")"},
        {"status exists 200", false, R"(exists takes no value in "status exists 200")"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const CheckCase& test = cases[index];
        CheckedAnswer answer;
        answer.Status = 200;
        answer.HeaderLines = {"Content-Type: application/json; charset=utf-8",
                              "X-Count: 12",
                              "x-count: 99",
                              "X-Word: abc",
                              "X-Flag: true",
                              "X-Empty:"};
        answer.Body = test.Body ? *test.Body : json;
        answer.Duration = 150ms;
        const int line = static_cast<int>(index) + 1;
        const TestResult result = EvaluateCheck({test.Text, line}, answer);
        EXPECT_EQ(result.Name, test.Text);
        EXPECT_EQ(result.Passed, test.Passed) << test.Text;
        EXPECT_EQ(result.Message, test.Message) << test.Text;
        EXPECT_EQ(result.Line, line) << test.Text;
    }
}

} // namespace
