#include "script/jsscriptrunner.h"

#include "support/tempfolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using testing::StartsWith;

constexpr int MarkerLine = 10;

RequestScript Inline(RequestScript::Moment runs, std::string code) {
    return RequestScript{runs, std::move(code), "", MarkerLine};
}

RequestScript Handler(std::string code) {
    return Inline(RequestScript::Moment::OnAnswer, std::move(code));
}

RequestScript FromFile(std::string file) {
    return RequestScript{RequestScript::Moment::OnAnswer, "", std::move(file), MarkerLine};
}

const ScriptRequest SentRequest{
    "POST", "http://example.test/items", {"Accept: text/plain", "X-Id: 7"}, "body"};

// "PASS name (line 12)" or "FAIL name: message (line 12)".
std::vector<std::string> Described(const std::vector<TestResult>& tests) {
    std::vector<std::string> lines;
    for (const TestResult& test : tests) {
        lines.push_back((test.Passed ? "PASS " : "FAIL ") + test.Name +
                        (test.Passed ? "" : ": " + test.Message) + " (line " +
                        std::to_string(test.Line) + ")");
    }
    return lines;
}

std::map<std::string, std::string> Values(const VariableSet& variables) {
    std::map<std::string, std::string> values;
    for (const auto& [name, variable] : variables) {
        values[name] = variable.Value;
    }
    return values;
}

struct HandlerCase {
    const char* Name;
    // Inline code whose first line stands on line 10 of the request file.
    std::string Code;
    std::vector<std::string> Tests = {};
    std::vector<std::string> Log = {};
    // How the error starts; empty for none.
    std::string Error = {};
    // The answer, with status 200.
    std::vector<std::string> Headers = {"Content-Type: application/json"};
    std::string Body = R"({"id":7,"tags":["a","b"]})";
    ScriptLimits Limits = {};
};

class HandlerTest : public testing::TestWithParam<HandlerCase> {};

TEST_P(HandlerTest, LeavesTheTestsLogAndError) {
    const HandlerCase& test = GetParam();
    const auto runner = MakeScriptRunner(test.Limits);
    const ScriptAnswer answer{200, test.Headers, test.Body};

    const ScriptOutcome outcome =
        runner->OnAnswer(Handler(test.Code), "/nonexistent", SentRequest, answer);

    EXPECT_EQ(Described(outcome.Tests), test.Tests);
    EXPECT_EQ(outcome.Log, test.Log);
    if (test.Error.empty()) {
        EXPECT_EQ(outcome.Error, "");
    } else {
        EXPECT_THAT(outcome.Error, StartsWith(test.Error));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HandlerTest,
    testing::Values(
        HandlerCase{"TestsPassAndFailWithTheAssertMessage",
                    "client.test(\"status is 200\", function () {\n"
                    "    client.assert(response.status === 200, \"status \" + response.status);\n"
                    "});\n"
                    "client.test(\"status is 201\", function () {\n"
                    "    client.assert(response.status === 201, \"status \" + response.status);\n"
                    "});\n",
                    {"PASS status is 200 (line 10)", "FAIL status is 201: status 200 (line 13)"}},
        HandlerCase{"ATestThatThrowsFailsWithTheExceptionText",
                    "client.test(\"throws\", function () { throw new Error(\"no items\"); });\n"
                    "client.test(\"bare assert\", function () { client.assert(false); });\n"
                    "client.test(\"after\", function () {});\n",
                    {"FAIL throws: Error: no items (line 10)",
                     "FAIL bare assert: assertion failed (line 11)", "PASS after (line 12)"}},
        HandlerCase{"TestsRunAfterTheScriptsCode",
                    "var state = {};\n"
                    "client.test(\"sees later code\", function () {\n"
                    "    client.log(\"test ran\");\n"
                    "    client.assert(state.ready === true);\n"
                    "});\n"
                    "state.ready = true;\n"
                    "client.log(\"code ran\");\n",
                    {"PASS sees later code (line 11)"},
                    {"code ran", "test ran"}},
        HandlerCase{"AnAssertOutsideATestFailsAndStopsTheScript",
                    "client.log(\"before\");\n"
                    "client.assert(response.body.id === 8, \"id is 8\");\n"
                    "client.log(\"after\");\n",
                    {"FAIL id is 8: id is 8 (line 11)"},
                    {"before"}},
        HandlerCase{"AnAssertWithoutMessageOutsideATest",
                    "\nclient.assert(false);\n",
                    {"FAIL assertion: assertion failed (line 11)"}},
        HandlerCase{"ACaughtAssertLetsTheScriptGoOn",
                    "try {\n"
                    "    client.assert(false, \"missing\");\n"
                    "} catch (e) {\n"
                    "    client.log(\"caught \" + e.message);\n"
                    "}\n",
                    {},
                    {"caught missing"}},
        HandlerCase{
            "LogJoinsValuesWithObjectsAsJson",
            "client.log(\"text\", 7, 1.5, true, null, undefined, {id: 7, tags: [\"a\"]},"
            " [1, \"x\"]);\n"
            "console.log(\"from\", \"console\");\n",
            {},
            {R"(text 7 1.5 true null undefined {"id":7,"tags":["a"]} [1,"x"])", "from console"}},
        HandlerCase{"AJsonBodyIsParsed",
                    "client.log(typeof response.body, response.body.id, response.body.tags[1]);",
                    {},
                    {"object 7 b"}},
        HandlerCase{"APlusJsonBodyIsParsed",
                    "client.log(response.body.title);",
                    {},
                    {"Not found"},
                    "",
                    {"Content-Type: application/problem+json; charset=utf-8"},
                    R"({"title":"Not found"})"},
        HandlerCase{"ATextBodyStaysText",
                    "client.log(typeof response.body, response.body);",
                    {},
                    {R"(string {"id":7})"},
                    "",
                    {"Content-Type: text/plain"},
                    R"({"id":7})"},
        HandlerCase{"ABodyThatIsNotJsonStaysText",
                    "client.log(typeof response.body, response.body);",
                    {},
                    {"string not json"},
                    "",
                    {"Content-Type: application/json"},
                    "not json"},
        HandlerCase{"AJsonBodyAtTheLimitIsParsed",
                    "client.log(typeof response.body);",
                    {},
                    {"object"},
                    "",
                    {"Content-Type: application/json"},
                    R"({"id":7})",
                    {.MaxParsedJsonBody = 8}},
        HandlerCase{"AJsonBodyOverTheLimitIsTextAndTheLogSaysSo",
                    "client.log(typeof response.body);",
                    {},
                    {"response.body is text: the JSON body of 9 B is over the 8 B limit for "
                     "parsing",
                     "string"},
                    "",
                    {"Content-Type: application/json"},
                    R"({"id":70})",
                    {.MaxParsedJsonBody = 8}},
        HandlerCase{"HeaderNamesIgnoreLetterCase",
                    "client.log(response.headers.valueOf(\"SET-COOKIE\"),\n"
                    "    response.headers.valuesOf(\"Set-cookie\").join(\",\"),\n"
                    "    response.headers.valueOf(\"X-None\"),\n"
                    "    response.headers.valuesOf(\"X-None\").length);\n",
                    {},
                    {"a=1 a=1,b=2 null 0"},
                    "",
                    {"Set-Cookie: a=1", "Content-Type: text/plain", "set-cookie: b=2"}},
        HandlerCase{"ContentTypeGivesTheMimeTypeAndCharset",
                    "client.log(response.contentType.mimeType, response.contentType.charset);",
                    {},
                    {"text/html ISO-8859-1"},
                    "",
                    {"content-type: text/html; charset=\"ISO-8859-1\""},
                    "<p>"},
        HandlerCase{"WithoutContentTypeItsPartsAreEmpty",
                    "client.log(\"<\" + response.contentType.mimeType + \"|\" +\n"
                    "    response.contentType.charset + \">\", typeof response.body);",
                    {},
                    {"<|> string"},
                    "",
                    {},
                    R"({"id":7})"},
        HandlerCase{"ASyntaxErrorNamesItsLine",
                    "client.log(\"never\");\nvar x = ;\n",
                    {},
                    {},
                    "Line 11: SyntaxError: "},
        HandlerCase{"AThrownErrorNamesItsLine",
                    "\n\nthrow new Error(\"bad state\");\n",
                    {},
                    {},
                    "Line 12: Error: bad state"},
        HandlerCase{"AThrownValueNamesTheLineOfTheThrow",
                    "function fail() {\n    throw {code: 7};\n}\nfail();\n",
                    {},
                    {},
                    R"(Line 11: {"code":7})"},
        HandlerCase{"AnUnknownNameIsAReferenceError",
                    "missing();",
                    {},
                    {},
                    "Line 10: ReferenceError: missing is not defined"},
        HandlerCase{"RequireIsRefused",
                    "\nconst fs = require(\"fs\");\n",
                    {},
                    {},
                    "Line 11: Error: require is not available: scripts cannot load modules, "
                    "files or the network"},
        HandlerCase{"ImportIsNotJavaScriptOfAScript",
                    "import fs from \"fs\";",
                    {},
                    {},
                    "Line 10: SyntaxError"},
        HandlerCase{"NoQtExtensionsAreInstalled",
                    "client.log(typeof print, typeof Qt, typeof gc, typeof XMLHttpRequest);",
                    {},
                    {"undefined undefined undefined undefined"}},
        HandlerCase{"ExitEndsTheScriptPastItsTryBlocks",
                    "client.log(\"before\");\n"
                    "try {\n"
                    "    client.exit();\n"
                    "} finally {\n"
                    "    client.log(\"finally\");\n"
                    "}\n"
                    "client.log(\"after\");\n",
                    {},
                    {"before"}},
        HandlerCase{"TestsQueuedBeforeExitStillRun",
                    "client.test(\"queued\", function () { client.log(\"test ran\"); });\n"
                    "client.exit();\n"
                    "client.log(\"after\");\n",
                    {"PASS queued (line 10)"},
                    {"test ran"}}),
    [](const testing::TestParamInfo<HandlerCase>& info) { return info.param.Name; });

TEST(PreRequestScript, ReadsTheRequestAndSetsItsVariables) {
    const auto runner = MakeScriptRunner();
    VariableSet variables{{"preset", Variable{.Value = "p"}}};

    const ScriptOutcome outcome = runner->BeforeSending(
        Inline(RequestScript::Moment::BeforeSending,
               "client.log(request.method, request.url.getRaw(), String(request.body),\n"
               "    request.headers.findByName(\"x-id\").value(),\n"
               "    request.headers.findByName(\"X-None\"),\n"
               "    request.headers.all().map(header => header.name).join(\",\"),\n"
               "    typeof response);\n"
               "request.variables.set(\"id\", 7);\n"
               "request.variables.set(\"name\", \"Ann\");\n"
               "client.log(request.variables.get(\"id\"), request.variables.get(\"preset\"),\n"
               "    request.variables.get(\"unset\"));\n"),
        "/nonexistent", SentRequest, variables);

    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Log,
              (std::vector<std::string>{
                  "POST http://example.test/items body 7 null Accept,X-Id undefined", "7 p null"}));
    EXPECT_EQ(Values(variables),
              (std::map<std::string, std::string>{{"id", "7"}, {"name", "Ann"}, {"preset", "p"}}));
}

TEST(ScriptGlobals, OutliveTheScriptThatSetThemButItsOwnNamesDoNot) {
    const auto runner = MakeScriptRunner();
    runner->SetGlobals({{"kept", Variable{.Value = "from before"}}});
    VariableSet variables;
    const ScriptAnswer answer{200, {}, ""};

    const ScriptOutcome setting =
        runner->BeforeSending(Inline(RequestScript::Moment::BeforeSending,
                                     "var local = 1;\nimplicit = 2;\nfunction helper() {}\n"
                                     "client.global.set(\"token\", \"abc\");\n"
                                     "client.global.set(\"count\", 3);\n"
                                     "client.global.set(\"flag\", false);\n"
                                     "client.global.set(\"gone\", \"x\");\n"
                                     "client.global.clear(\"gone\");\n"),
                              "/nonexistent", SentRequest, variables);
    const ScriptOutcome reading =
        runner->OnAnswer(Handler("client.log(client.global.get(\"kept\"),\n"
                                 "    client.global.get(\"token\"), client.global.get(\"count\"),\n"
                                 "    client.global.get(\"gone\"), client.global.isEmpty(),\n"
                                 "    typeof local, typeof implicit, typeof helper);\n"),
                         "/nonexistent", SentRequest, answer);

    EXPECT_EQ(setting.Error, "");
    EXPECT_EQ(reading.Log, std::vector<std::string>{
                               "from before abc 3 null false undefined undefined undefined"});
    EXPECT_EQ(Values(runner->Globals()),
              (std::map<std::string, std::string>{
                  {"count", "3"}, {"flag", "false"}, {"kept", "from before"}, {"token", "abc"}}));

    runner->ClearGlobals();
    const ScriptOutcome afterClear =
        runner->OnAnswer(Handler("client.log(client.global.isEmpty());\n"
                                 "client.global.set(\"again\", 1);\n"
                                 "client.global.clearAll();\n"),
                         "/nonexistent", SentRequest, answer);

    EXPECT_EQ(afterClear.Log, std::vector<std::string>{"true"});
    EXPECT_TRUE(runner->Globals().empty());
}

TEST(ScriptFiles, AreReadBesideTheRequestFileAndNamedInErrors) {
    TempFolder folder;
    folder.Write("check.js", "client.test(\"from file\", function () {\n"
                             "    client.assert(response.status === 404, \"status \" + "
                             "response.status);\n"
                             "});\n"
                             "client.log(\"file ran\");\n");
    folder.Write("scripts/broken.js", "client.log(1);\n\nthrow new Error(\"late\");\n");
    folder.Write("bad.js", "\nvar = ;\n");
    struct FileCase {
        std::string File;
        std::vector<std::string> Tests;
        std::vector<std::string> Log;
        std::string Error;
    };
    const std::vector<FileCase> cases{
        {"./check.js", {"FAIL from file: status 200 (line 10)"}, {"file ran"}, ""},
        {"scripts/broken.js", {}, {"1"}, "scripts/broken.js line 3: Error: late"},
        {"bad.js", {}, {}, "bad.js line 2: SyntaxError"},
        {"missing.js", {}, {}, "Line 10: cannot read the script file \"missing.js\""},
    };
    const auto runner = MakeScriptRunner();

    for (const FileCase& test : cases) {
        SCOPED_TRACE(test.File);
        const ScriptOutcome outcome = runner->OnAnswer(FromFile(test.File), folder.Path(),
                                                       SentRequest, ScriptAnswer{200, {}, ""});

        EXPECT_EQ(Described(outcome.Tests), test.Tests);
        EXPECT_EQ(outcome.Log, test.Log);
        EXPECT_THAT(outcome.Error, StartsWith(test.Error));
        EXPECT_EQ(outcome.Error.empty(), test.Error.empty()) << outcome.Error;
    }
}

TEST(ScriptTimeout, StopsTheScriptAndLeavesTheEngineForTheNext) {
    const auto runner = MakeScriptRunner({.Timeout = std::chrono::milliseconds(200)});
    const ScriptAnswer answer{200, {}, ""};
    const std::string stopped = "Line 10: the script ran longer than 0.2 s and was stopped";

    const ScriptOutcome endless =
        runner->OnAnswer(Handler("client.log(\"started\");\nwhile (true) {}\n"), "/nonexistent",
                         SentRequest, answer);
    const ScriptOutcome endlessTest =
        runner->OnAnswer(Handler("client.test(\"spins\", function () { for (;;) {} });"),
                         "/nonexistent", SentRequest, answer);
    const ScriptOutcome next =
        runner->OnAnswer(Handler("client.log(\"next\");"), "/nonexistent", SentRequest, answer);

    EXPECT_EQ(endless.Error, stopped);
    EXPECT_EQ(endless.Log, std::vector<std::string>{"started"});
    EXPECT_EQ(endlessTest.Error, stopped);
    EXPECT_EQ(next.Error, "");
    EXPECT_EQ(next.Log, std::vector<std::string>{"next"});
}

} // namespace
