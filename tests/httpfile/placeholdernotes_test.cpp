// Which placeholders of a request text resolve when it is sent, and why the others do not:
// environment variables, a .http file's own variables where they are in force, and answers of
// the file's named requests.
#include "httpfile/placeholdernotes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const VariableSet Dev{
    {"host", {"dev.example", false}},
    {"token", {"s3cret", true}},
    {"broken", {"", false, "env.json: line 4: \"broken\" in \"dev\" is an object"}}};

// A note as a test writes it: the line it stands on, the placeholder as written, and what it
// comes to.
struct Expected {
    int Line;
    std::string Placeholder;
    bool Resolves;
    std::string Text;

    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& note, std::ostream* out) {
    *out << note.Line << " " << note.Placeholder << (note.Resolves ? " ok: " : " fails: ")
         << note.Text;
}

struct NoteCase {
    const char* Name;
    std::string Text;
    bool SeveralRequests;
    bool InEnvironment;
    std::vector<Expected> Notes;
};

class NotePlaceholdersTest : public testing::TestWithParam<NoteCase> {};

TEST_P(NotePlaceholdersTest, NotesWhatSendingMakesOfEachPlaceholder) {
    const NoteCase& test = GetParam();
    const VariableContext context =
        test.InEnvironment ? VariableContext{&Dev, "dev", {}} : VariableContext{nullptr, "", {}};
    std::vector<Expected> got;
    for (const PlaceholderNote& note : NotePlaceholders(test.Text, test.SeveralRequests, context)) {
        const auto before = test.Text.begin() + static_cast<std::ptrdiff_t>(note.Start);
        got.push_back({1 + static_cast<int>(std::count(test.Text.begin(), before, '\n')),
                       test.Text.substr(note.Start, note.Length), note.Resolves, note.Text});
    }
    EXPECT_EQ(got, test.Notes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotePlaceholdersTest,
    testing::Values(
        NoteCase{"OneRequestWithoutEnvironment",
                 "GET http://{{host}}/a\r\nX: {{$uuid}} {{a b}} {{ }} {{$randomInt 1 9}}\r\n\r\n"
                 "{{ token }}",
                 false,
                 false,
                 {{1, "{{host}}", false,
                   "{{host}} is not defined: choose an environment (or define @host in the file)"},
                  {4, "{{ token }}", false,
                   "{{token}} is not defined: choose an environment (or define @token in the "
                   "file)"}}},
        NoteCase{
            "OneRequestInEnvironment",
            "GET http://{{host}}/{{missing}}\nAuthorization: {{token}}\n"
            "X: {{broken}} {{$processEnv KORVANE_NOT_SET}} {{$dotenv NOT_SET}}\n",
            false,
            true,
            {{1, "{{host}}", true, "host = dev.example"},
             {1, "{{missing}}", false, "missing is not defined in environment \"dev\""},
             {2, "{{token}}", true, "token = ********"},
             {3, "{{broken}}", false, "env.json: line 4: \"broken\" in \"dev\" is an object"}}},
        NoteCase{"OneRequestHasNoFileVariablesNorAnswers",
                 "GET http://h/{{login.response.headers.X}}?{{login.response.body.$.id}}\n\n"
                 "@login = 1\n",
                 false,
                 true,
                 {{1, "{{login.response.headers.X}}", false,
                   "login.response.headers.X is not defined in environment \"dev\""}}},
        NoteCase{"FileVariablesWinOverTheEnvironment",
                 "@host = 127.0.0.1:8080\n\nGET http://{{host}}/{{token}}\n",
                 true,
                 true,
                 {{3, "{{host}}", true, "host = 127.0.0.1:8080"},
                  {3, "{{token}}", true, "token = ********"}}},
        NoteCase{"AFileVariableReachesOnlyTheRequestsBelowIt",
                 "GET http://{{late}}/\n###\n@late = x\nGET http://{{late}}/\n",
                 true,
                 false,
                 {{1, "{{late}}", false,
                   "{{late}} is not defined: choose an environment (or define @late in the file)"},
                  {4, "{{late}}", true, "late = x"}}},
        NoteCase{"AFileVariableValueSeesTheVariablesDefinedBeforeIt",
                 "@base = {{host}}/v1\n@url = {{base}}/items?{{nothing}}\n@host = {{host}}:81\n"
                 "GET http://{{url}}\n###\nGET http://{{host}}\n",
                 true,
                 true,
                 {{1, "{{host}}", true, "host = dev.example"},
                  {2, "{{base}}", true, "base = {{host}}/v1"},
                  {2, "{{nothing}}", false, "nothing is not defined in environment \"dev\""},
                  {3, "{{host}}", true, "host = dev.example"},
                  {4, "{{url}}", true, "url = {{base}}/items?{{nothing}}"},
                  {6, "{{host}}", true, "host = {{host}}:81"}}},
        NoteCase{
            "AnswersOfNamedRequests",
            "# @name login\nPOST http://h/login\n\n###\n"
            "@auth = Bearer {{login.response.body.$.token}}\n"
            "GET http://h/{{ login.response.body }}\nAuthorization: {{auth}}\n"
            "X: {{login.response.headers.Location}} {{logout.response.body}}\n"
            "Y: {{login.response.status}} {{login.response.body.$[x]}}\n",
            true,
            false,
            {{5, "{{login.response.body.$.token}}", true, "from the answer of request \"login\""},
             {6, "{{ login.response.body }}", true, "from the answer of request \"login\""},
             {7, "{{auth}}", true, "auth = Bearer {{login.response.body.$.token}}"},
             {8, "{{login.response.headers.Location}}", true,
              "from the answer of request \"login\""},
             {8, "{{logout.response.body}}", false, "no request is named \"logout\" in this file"},
             {9, "{{login.response.status}}", false,
              "{{login.response.status}} must go on with response.body, response.body.$... "
              "or response.headers.NAME"},
             {9, "{{login.response.body.$[x]}}", false,
              "JSONPath \"$[x]\" is not understood (use $, .name, ['name'] and [index])"}}},
        NoteCase{"LinesThatAreNotSentAreLeftOutABodyFilesPathIsSent",
                 "# {{a}}\n// {{b}}\nGET http://h/{{c}}\n# {{d}}\nX: 1\n\n# {{e}}\n###\n"
                 "POST http://h/\n\n< ./{{f}}.json\n###\n@unused = {{g}}\n",
                 true,
                 false,
                 {{3, "{{c}}", false,
                   "{{c}} is not defined: choose an environment (or define @c in the file)"},
                  {7, "{{e}}", false,
                   "{{e}} is not defined: choose an environment (or define @e in the file)"},
                  {11, "{{f}}", false,
                   "{{f}} is not defined: choose an environment (or define @f in the file)"}}}),
    [](const testing::TestParamInfo<NoteCase>& info) { return info.param.Name; });

} // namespace
