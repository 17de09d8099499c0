// curl commands both ways: request text from a pasted command, and a command for a request that
// the real curl, run by a POSIX shell, sends as korvane would.

#include "curl/curlcommand.h"
#include "httpfile/httpfile.h"
#include "request/requesttext.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"
#include "text/asciitext.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

template <typename Param> std::string CaseName(const testing::TestParamInfo<Param>& info) {
    return std::string(info.param.Name);
}

// ---- Import

struct ImportCase {
    const char* Name;
    std::string Command;
    std::string RequestText;
    std::vector<std::string> Ignored;
};

const char* const Form = "Content-Type: application/x-www-form-urlencoded\r\n";

// Request text as lines, each ended by CR LF.
std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text.append(line).append("\r\n");
    }
    return text;
}

const std::string Boundary = "korvane-form-Q7x2Rk9Wm4Tz";
const std::string Next = "--" + Boundary;
const std::string Last = "--" + Boundary + "--";
const std::string MultipartType = "Content-Type: multipart/form-data; boundary=" + Boundary;
const std::string ReadsFiles = "# Pasted from curl: the body reads files named by \"< path\" lines";

std::string Disposition(const std::string& name) {
    return "Content-Disposition: form-data; name=\"" + name + "\"";
}

std::vector<ImportCase> ImportCases() {
    return {
        {"PlainGet", "curl https://e.example/a", "GET https://e.example/a\r\n", {}},
        {"MethodHeadersAndData",
         R"(curl -X PUT -H 'Accept: text/plain' --header "X-Two:2" -d 'a=1' https://e.example/p)",
         "PUT https://e.example/p\r\nAccept: text/plain\r\nX-Two: 2\r\n" + std::string(Form) +
             "\r\na=1\r\n",
         {}},
        {"DataPiecesJoinWithAmpersand",
         "curl e.example -d a=1 --data b=2 --data-raw @c --data-ascii d --data-binary e",
         "POST http://e.example\r\n" + std::string(Form) + "\r\na=1&b=2&@c&d&e\r\n",
         {}},
        {"JsonSetsBothTypesAndPiecesFollowOneAnother",
         R"(curl --json '{"a":1}' --json '[2]' https://e.example)",
         "POST https://e.example\r\nContent-Type: application/json\r\nAccept: "
         "application/json\r\n\r\n{\"a\":1}[2]\r\n",
         {}},
        {"HeaderOfTheCommandWinsOverCurlsOwn",
         "curl --json '{}' -H 'Accept: */*' -A agent -H 'User-Agent: mine' https://e.example",
         "POST https://e.example\r\nAccept: */*\r\nUser-Agent: mine\r\n"
         "Content-Type: application/json\r\n\r\n{}\r\n",
         {}},
        {"UserCookieAgentReferer",
         "curl -u 'Aladdin:open sesame' -b a=1 --cookie 'b=2' -A 'Agent/1' -e "
         "https://from.example/ https://e.example",
         "GET https://e.example\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
         "User-Agent: Agent/1\r\nReferer: https://from.example/\r\nCookie: a=1; b=2\r\n",
         {}},
        {"GetPutsDataInTheQuery",
         "curl -G -d q=1 -d 'r=2' 'https://e.example/s?p=0#top'",
         "GET https://e.example/s?p=0&q=1&r=2#top\r\n",
         {}},
        {"GetEncodesWhatAQueryCannotHold",
         "curl -G -d 'b=two words' -d 'c=%41%zz\"#<>\xc3\xa9' -d \"d=a/b?c:d@e!\\$'()*+,;=\" "
         "--data-urlencode 'e=x y' https://e.example/s",
         "GET https://e.example/s?b=two%20words&c=%41%25zz%22%23%3C%3E%C3%A9&"
         "d=a/b?c:d@e!$'()*+,;=&e=x+y\r\n",
         {}},
        {"GetStartsTheQuery",
         "curl --get --data x https://e.example/s",
         "GET https://e.example/s?x\r\n",
         {}},
        {"DataUrlencodeInTheQuery",
         "curl -G --data-urlencode 'q=a b&c/\xc3\xa4~' --data-urlencode '=x y' --data-urlencode "
         "'plain text' --data-urlencode 'a@b=c' https://e.example/s",
         "GET https://e.example/s?q=a+b%26c%2F%C3%A4~&x+y&plain+text&a@b=c\r\n",
         {}},
        {"DataUrlencodeJoinsTheBody",
         "curl -d a=1 --data-urlencode n=\xc3\xa9 https://e.example",
         "POST https://e.example\r\n" + std::string(Form) + "\r\na=1&n=%C3%A9\r\n",
         {}},
        {"Bearer",
         "curl --oauth2-bearer tok https://e.example",
         "GET https://e.example\r\nAuthorization: Bearer tok\r\n",
         {}},
        {"Head", "curl -I https://e.example", "HEAD https://e.example\r\n", {}},
        {"MethodWinsOverHead",
         "curl --head -X GET https://e.example",
         "GET https://e.example\r\n",
         {}},
        {"UrlOptionWithoutScheme", "curl --url example.com/x", "GET http://example.com/x\r\n", {}},
        {"GroupedShortOptions",
         "curl -sSLkXPATCH -dv=1 https://e.example",
         "PATCH https://e.example\r\n" + std::string(Form) + "\r\nv=1\r\n",
         {}},
        {"OptionsThatChangeNothingAreDropped",
         "curl -L -s -S -k --compressed -v -i --location --silent --insecure --show-error "
         "--verbose --include -g --globoff --path-as-is https://e.example",
         "GET https://e.example\r\n",
         {}},
        {"OtherOptionsAndWordsAreListed",
         "curl -o out.json --retry 3 -f --http2 -u justuser -b cookies.txt -H 'no colon' "
         "-fo x https://e.example extra.example | jq .",
         "GET https://e.example\r\n",
         {"-o out.json", "--retry 3", "-f", "--http2", "-u justuser", "-b cookies.txt",
          "-H no colon", "-f", "-o x", "extra.example", "| jq ."}},
        {"HeaderRemovedAndHeaderWithEmptyValue",
         "curl -H 'X-Empty;' -H 'Content-Type:' -d x https://e.example",
         "POST https://e.example\r\nX-Empty: \r\n\r\nx\r\n",
         {}},
        {"LineContinuations",
         "curl \\\n  -X POST \\\r\n  'https://e.example' \\\n  --data-binary \"a\\\nb\"",
         "POST https://e.example\r\n" + std::string(Form) + "\r\nab\r\n",
         {}},
        {"UnquotedAmpersandEndsTheCommand",
         "curl https://e.example/?a=1&b=2",
         "GET https://e.example/?a=1\r\n",
         {"&b=2"}},
        {"DoubleQuotesEscapeOnlyWhatTheShellDoes",
         R"(curl -d "say \"hi\" \$5 \\ \n" e.example)",
         "POST http://e.example\r\n" + std::string(Form) + "\r\nsay \"hi\" $5 \\ \\n\r\n",
         {}},
        {"SingleQuotesKeepEverything",
         R"(curl -d 'it'\''s \n $x "q"' e.example)",
         "POST http://e.example\r\n" + std::string(Form) + "\r\nit's \\n $x \"q\"\r\n",
         {}},
        {"AnsiCQuotes",
         R"(curl --data-binary $'a\tb\nc\x41\101\u00e4\'\q' e.example)",
         "POST http://e.example\r\n" + std::string(Form) + "\r\na\tb\r\ncAA\xc3\xa4'\\q\r\n",
         {}},
        {"BackslashesAndQuotesJoinOneWord",
         R"(curl e.example/a\ b'c'"d"\')",
         "GET http://e.example/a bcd'\r\n",
         {}},
        {"EmptyBodyAndComment",
         "curl -d '' https://e.example # the rest -d x",
         "POST https://e.example\r\n" + std::string(Form) + "\r\n\r\n",
         {}},
        {"FormValueAndFile",
         "curl -F name=value -F file=@photo.png https://e.example/up",
         CrLf({ReadsFiles, "POST https://e.example/up", MultipartType, "", Next,
               Disposition("name"), "", "value", Next,
               Disposition("file") + "; filename=\"photo.png\"", "Content-Type: image/png", "",
               "< photo.png", Last}),
         {}},
        {"FileTypesAndNames",
         "curl -F 'a=@dir/report.bin;type=application/x-report;filename=\"q;\\\"1\\\".txt\"' "
         "-F 'b=@data.bin;filename=shot.JPG' -F 'c=@\"odd,name\"' https://e.example",
         CrLf({ReadsFiles, "POST https://e.example", MultipartType, ""}) +
             CrLf({Next, Disposition("a") + "; filename=\"q;%221%22.txt\"",
                   "Content-Type: application/x-report", "", "< dir/report.bin"}) +
             CrLf({Next, Disposition("b") + "; filename=\"shot.JPG\"", "Content-Type: image/jpeg",
                   "", "< data.bin"}) +
             CrLf({Next, Disposition("c") + "; filename=\"odd,name\"",
                   "Content-Type: application/octet-stream", "", "< odd,name", Last}),
         {}},
        {"TextFieldFromFile",
         "curl -F 'story=<essay.txt' -F 'notes=< notes.md ;type=text/markdown' https://e.example",
         CrLf({ReadsFiles, "POST https://e.example", MultipartType, "", Next, Disposition("story"),
               "", "< essay.txt", Next, Disposition("notes"), "Content-Type: text/markdown", "",
               "< notes.md", Last}),
         {}},
        {"TextValues",
         "curl --form-string 'handle=@me;type=x' -F 'colors=\"red; green\";type=text/plain; "
         "charset=utf-8' -F 'empty=;headers=\"X-Note: a;b\"' -F $'lines=a\\nb' https://e.example",
         CrLf({"POST https://e.example", MultipartType, ""}) +
             CrLf({Next, Disposition("handle"), "", "@me;type=x"}) +
             CrLf({Next, Disposition("colors"), "Content-Type: text/plain; charset=utf-8", "",
                   "red; green"}) +
             CrLf({Next, Disposition("empty"), "X-Note: a;b", "", ""}) +
             CrLf({Next, Disposition("lines"), "", "a", "b", Last}),
         {}},
        {"FormWithOtherMethodIgnoresGet",
         "curl -X PUT -G -F a=1 https://e.example",
         CrLf({"PUT https://e.example", MultipartType, "", Next, Disposition("a"), "", "1", Last}),
         {}},
        {"ContentTypeOfTheCommandGetsTheBoundary",
         "curl -H 'Content-Type: multipart/mixed' -F a=1 https://e.example",
         CrLf({"POST https://e.example", "Content-Type: multipart/mixed; boundary=" + Boundary, "",
               Next, Disposition("a"), "", "1", Last}),
         {}},
        {"BoundaryOfTheCommandIsKept",
         "curl -H 'content-type: multipart/form-data; boundary=\"xyz\"' -F a=1 https://e.example",
         CrLf({"POST https://e.example", "content-type: multipart/form-data; boundary=\"xyz\"", "",
               "--xyz", Disposition("a"), "", "1", "--xyz--"}),
         {}},
        {"BoundaryHeldByAValueChanges",
         "curl -F a=" + Boundary + " https://e.example",
         CrLf({"POST https://e.example", MultipartType + "-1", "", Next + "-1", Disposition("a"),
               "", Boundary, Next + "-1--"}),
         {}},
        {"BodyLinesEndWithCrLf",
         "curl --json $'{\\n  \"a\": 1\\r\\n}' https://e.example",
         "POST https://e.example\r\nContent-Type: application/json\r\nAccept: "
         "application/json\r\n\r\n{\r\n  \"a\": 1\r\n}\r\n",
         {}},
    };
}

class CurlImportTest : public testing::TestWithParam<ImportCase> {};

TEST_P(CurlImportTest, GivesRequestTextAndListsWhatItLeftOut) {
    const auto result = RequestTextFromCurl(GetParam().Command);
    ASSERT_TRUE(std::holds_alternative<CurlImport>(result))
        << std::get<CurlImportError>(result).Text;
    EXPECT_EQ(std::get<CurlImport>(result).RequestText, GetParam().RequestText);
    EXPECT_EQ(std::get<CurlImport>(result).Ignored, GetParam().Ignored);
}

INSTANTIATE_TEST_SUITE_P(Curl, CurlImportTest, testing::ValuesIn(ImportCases()),
                         CaseName<ImportCase>);

std::string ImportedText(const std::string& command) {
    const auto result = RequestTextFromCurl(command);
    if (const auto* error = std::get_if<CurlImportError>(&result)) {
        ADD_FAILURE() << error->Text;
        return {};
    }
    return std::get<CurlImport>(result).RequestText;
}

// A request file reads the "< path" lines of a pasted form as files only by the .http rules; the
// body they send, files put in, is the form curl sends.
TEST(CurlImportFormTest, FilePartsAreFilesOfTheBodyWhenPastedIntoARestFile) {
    const std::string text =
        ImportedText("curl -F a=1 -F b=@img/photo.png -F 'c=<essay.txt' https://e.example");
    ASSERT_TRUE(ReadsAsHttpFile("pasted.rest", text));
    const HttpFile file = ParseHttpFile(text);
    ASSERT_EQ(file.Requests.size(), 1u);
    const HttpFileRequest& request = file.Requests[0];
    EXPECT_EQ(request.Problem, "");
    ASSERT_EQ(request.BodyFiles.size(), 2u);
    EXPECT_EQ(request.BodyFiles[0].Path, "img/photo.png");
    EXPECT_EQ(request.BodyFiles[1].Path, "essay.txt");
    const std::vector<std::string_view> texts = BodyTextsAround(request);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(
        std::string(texts[0]) + "PNG" + std::string(texts[1]) + "ESSAY" + std::string(texts[2]),
        CrLf({Next, Disposition("a"), "", "1", Next, Disposition("b") + "; filename=\"photo.png\"",
              "Content-Type: image/png", "", "PNG", Next, Disposition("c"), "", "ESSAY"}) +
            Last);

    EXPECT_FALSE(ReadsAsHttpFile("pasted.rest", ImportedText("curl -F a=1 https://e.example")));
}

struct ImportErrorCase {
    const char* Name;
    std::string Command;
    std::string Error;
};

std::vector<ImportErrorCase> ImportErrorCases() {
    const std::string notCurl =
        "Error: The text is not a curl command: it must start with \"curl\"";
    return {
        {"Empty", " \n", notCurl},
        {"OtherProgram", "wget https://e.example", notCurl},
        {"NoUrl", "curl -H 'A: b'", "Error: The curl command has no URL"},
        {"DataFromFile", "curl -d @body.json https://e.example",
         "Error: The body would be read from the file \"body.json\" (-d @body.json); put the "
         "file's content in the request instead"},
        {"JsonFromStandardInput", "curl https://e.example --json @-",
         "Error: The body would be read from the file \"-\" (--json @-); put the file's content "
         "in the request instead"},
        {"UrlencodedFromFile", "curl --data-urlencode n@file.txt https://e.example",
         "Error: The body would be read from the file \"file.txt\" (--data-urlencode n@file.txt); "
         "put the file's content in the request instead"},
        {"UnclosedQuote", "curl 'https://e.example",
         "Error: A quote in the curl command is not closed"},
        {"UnclosedDoubleQuote", "curl \"https://e.example\\\"",
         "Error: A quote in the curl command is not closed"},
        {"MissingValue", "curl https://e.example --header",
         "Error: The option --header needs a value"},
        {"MissingShortValue", "curl https://e.example -sX", "Error: The option -X needs a value"},
        {"HeadWithBody", "curl -I -d x https://e.example",
         "Error: -I (HEAD) cannot send a body; use -X to name the method"},
        {"LineBreakInHeader", "curl -H $'A: 1\\nB: 2' https://e.example",
         "Error: The header A holds a line break, which request text cannot hold: \"1\\x0AB: 2\""},
        {"BlankInMethod", "curl -X 'GET X' https://e.example",
         "Error: The method \"GET X\" must not contain blanks"},
        {"FormWithData", "curl --json '{}' -F a=1 -d b=2 https://e.example",
         "Error: You can only select one HTTP request method: --json and -F cannot be mixed"},
        {"FormFieldWithoutName", "curl -F value https://e.example",
         "Error: The form field has no \"=\" between its name and its content (-F value)"},
        {"SeveralFilesInOneField", "curl --form 'f=@a.png,b.png' https://e.example",
         "Error: The form field \"f\" names several files (--form f=@a.png,b.png); request text "
         "sends one file a part"},
        {"FormFieldWithEncoder", "curl -F 'f=@a.txt;encoder=base64' https://e.example",
         "Error: The form field \"f\" sets an encoder (-F f=@a.txt;encoder=base64), which request "
         "text cannot apply"},
        {"FormFileFromStandardInput", "curl -F 'f=<-' https://e.example",
         "Error: The form field \"f\" would be read from standard input (-F f=<-); put the "
         "content in the request instead"},
    };
}

class CurlImportErrorTest : public testing::TestWithParam<ImportErrorCase> {};

TEST_P(CurlImportErrorTest, SaysWhy) {
    const auto result = RequestTextFromCurl(GetParam().Command);
    ASSERT_TRUE(std::holds_alternative<CurlImportError>(result))
        << std::get<CurlImport>(result).RequestText;
    EXPECT_EQ(std::get<CurlImportError>(result).Text, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(Curl, CurlImportErrorTest, testing::ValuesIn(ImportErrorCases()),
                         CaseName<ImportErrorCase>);

// ---- Export, the round trip and the real curl

struct ExportCase {
    const char* Name;
    // "{host}" stands for 127.0.0.1 and the server's port.
    std::string RequestText;
    std::string Command;
    // What importing the command gives when it is not the request text itself but sends the
    // same.
    std::string ImportedText = {};
};

std::vector<ExportCase> ExportCases() {
    return {
        {"GetWithoutHeaders", "GET http://{host}/a?x=1", "curl 'http://{host}/a?x=1'"},
        {"QuotesDollarsAndBackslashes",
         "POST http://{host}/items\nContent-Type: application/json\nX-Q: 'a' \"b\" $c \\d\n\n"
         "{\"name\": \"it's $HOME \\\\ `x`\"}",
         "curl 'http://{host}/items' \\\n  -H 'Content-Type: application/json' \\\n"
         "  -H 'X-Q: '\\''a'\\'' \"b\" $c \\d' \\\n"
         "  --data-binary '{\"name\": \"it'\\''s $HOME \\\\ `x`\"}'"},
        {"LinesAndNonAsciiWithoutContentType",
         "PUT http://{host}/n\nX-Note: caf\xc3\xa9\n\nline 1\n  line \xc3\xa4 2 !\n",
         "curl -X 'PUT' 'http://{host}/n' \\\n  -H 'X-Note: caf\xc3\xa9' \\\n"
         "  -H 'Content-Type:' \\\n  --data-binary 'line 1\r\n  line \xc3\xa4 2 !'"},
        {"BodyStartingWithAt", "POST http://{host}/\nContent-Type: text/plain\n\n@not-a-file",
         "curl 'http://{host}/' \\\n  -H 'Content-Type: text/plain' \\\n"
         "  --data-raw '@not-a-file'"},
        {"Head", "HEAD http://{host}/h", "curl -I 'http://{host}/h'"},
        {"GetWithEmptyBodyAndEmptyHeader", "GET http://{host}/\nX-Empty:\n\n\n",
         "curl -X 'GET' 'http://{host}/' \\\n  -H 'X-Empty;' \\\n  -H 'Content-Type:' \\\n"
         "  --data-binary ''"},
        {"PostWithoutBody", "POST http://{host}/p", "curl -X 'POST' 'http://{host}/p'"},
        {"CredentialsOfTheUrlTakeThePlaceOfAuthorization",
         "GET http://Aladdin:open%20sesame@{host}/x\nAuthorization: Bearer t\nX: 1",
         "curl -u 'Aladdin:open%20sesame' 'http://{host}/x' \\\n  -H 'X: 1'",
         "GET http://{host}/x\nAuthorization: Basic QWxhZGRpbjpvcGVuJTIwc2VzYW1l\nX: 1"},
        {"UserWithoutPassword", "GET http://user@{host}/", "curl -u 'user:' 'http://{host}/'",
         "GET http://{host}/\nAuthorization: Basic dXNlcjo="},
        {"PatternsAndDotSegmentsAsWritten", "delete http://{host}/a/../b/./c?q[0]={x}",
         "curl -X 'DELETE' --globoff --path-as-is 'http://{host}/a/../b/./c?q[0]={x}'"},
    };
}

ParsedRequest Parsed(std::string_view text) {
    auto parsed = ParseRequestText(text);
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        ADD_FAILURE() << error->Text;
        return {};
    }
    return std::get<ParsedRequest>(std::move(parsed));
}

class CurlExportTest : public testing::TestWithParam<ExportCase> {};

// The case's text with "{host}" filled in for a server that is never asked.
std::string WithoutServer(const std::string& text) {
    std::string filled = text;
    for (std::size_t at; (at = filled.find("{host}")) != std::string::npos;) {
        filled.replace(at, 6, "127.0.0.1:8080");
    }
    return filled;
}

TEST_P(CurlExportTest, QuotesEveryValue) {
    EXPECT_EQ(CurlCommandFor(Parsed(WithoutServer(GetParam().RequestText))),
              WithoutServer(GetParam().Command));
}

TEST_P(CurlExportTest, ImportingTheCommandGivesTheSameRequest) {
    const ParsedRequest request = Parsed(WithoutServer(GetParam().RequestText));
    const ParsedRequest expected =
        GetParam().ImportedText.empty() ? request : Parsed(WithoutServer(GetParam().ImportedText));
    const auto imported = RequestTextFromCurl(CurlCommandFor(request));
    ASSERT_TRUE(std::holds_alternative<CurlImport>(imported))
        << std::get<CurlImportError>(imported).Text;
    EXPECT_EQ(std::get<CurlImport>(imported).Ignored, std::vector<std::string>());
    const ParsedRequest again = Parsed(std::get<CurlImport>(imported).RequestText);
    EXPECT_EQ(again.Method, expected.Method);
    EXPECT_EQ(again.Url, expected.Url);
    EXPECT_EQ(again.Headers, expected.Headers);
    EXPECT_EQ(again.HasBody, expected.HasBody);
    EXPECT_EQ(again.Body, expected.Body);
}

// Runs `command` with sh -c, its output thrown away, with only PATH and a HOME of its own in the
// environment: no proxy settings or curl configuration of the machine take part. The exit
// status.
int RunShell(const std::string& command, const TempFolder& home) {
    std::string path = "PATH=";
    if (const char* value = std::getenv("PATH")) {
        path.append(value);
    }
    const std::string homeVariable = "HOME=" + home.Path().string();
    const char* environment[] = {path.c_str(), homeVariable.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv),
                    const_cast<char* const*>(environment));
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Received {
    // The request line, Host, then Content-Length, Authorization and the request's own headers
    // as "name: value" in the order received, then the body.
    std::string Comparable;
    // The names of the other header lines.
    std::vector<std::string> OtherNames;
};

// Each client adds headers of its own (curl User-Agent and Accept, korvane Connection); the
// rest must be the same bytes.
Received Split(std::string_view bytes, const HeaderList& own) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    const std::vector<std::string_view> lines = SplitLines(bytes.substr(0, headEnd));
    Received received;
    std::string host;
    std::string others;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        const std::string_view name = TrimControls(line.substr(0, colon));
        const std::string normalized =
            std::string(name) + ": " + std::string(TrimControls(line.substr(colon + 1))) + "\n";
        if (EqualsIgnoringAsciiCase(name, "Host")) {
            host += normalized;
        } else if (own.Contains(name) || EqualsIgnoringAsciiCase(name, "Content-Length") ||
                   EqualsIgnoringAsciiCase(name, "Authorization")) {
            others += normalized;
        } else {
            received.OtherNames.emplace_back(name);
        }
    }
    received.Comparable = std::string(lines.at(0)) + "\n" + host + others;
    received.Comparable.append("\n").append(bytes.substr(headEnd + 4));
    return received;
}

TEST_P(CurlExportTest, CurlRunByTheShellSendsWhatKorvaneSends) {
    // curl on the first connection, korvane on the second.
    LoopbackServer server({OkAnswer("")});
    const std::string text = WithHost(GetParam().RequestText, server);
    const ParsedRequest request = Parsed(text);
    const TempFolder home;
    ASSERT_EQ(RunShell(CurlCommandFor(request), home), 0);
    EXPECT_EQ(ExecuteRequest(text).ErrorText, "");

    const Received byCurl = Split(server.Request(0), request.Headers);
    const Received byKorvane = Split(server.Request(1), request.Headers);
    EXPECT_EQ(byCurl.Comparable, byKorvane.Comparable);
    EXPECT_EQ(byCurl.OtherNames, (std::vector<std::string>{"User-Agent", "Accept"}));
    EXPECT_EQ(byKorvane.OtherNames, std::vector<std::string>{"Connection"});
}

INSTANTIATE_TEST_SUITE_P(Curl, CurlExportTest, testing::ValuesIn(ExportCases()),
                         CaseName<ExportCase>);

} // namespace
