// korvane-send run as a process: what goes to standard output and standard error, exit status.

#include "support/compressedbodies.h"
#include "support/forwardproxy.h"
#include "support/http2testserver.h"
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"
#include "support/steppedserver.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Finished {
    int ExitStatus = -1;
    std::string Out;
    std::string Err;
};

class KorvaneSendTest : public testing::Test {
protected:
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        return Temp.Write(name, bytes);
    }

    std::string ReadFile(const std::string& name) { return ReadBytes(Temp.Path() / name); }

    // Runs korvane-send with `arguments` and `input` on its standard input.
    Finished Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        const std::filesystem::path in = WriteFile("stdin", input);
        const std::filesystem::path out = Temp.Path() / "stdout";
        const std::filesystem::path err = Temp.Path() / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> words{KORVANE_SEND_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // A session of its own has no terminal: nothing the program asks for can wait on the
        // developer's.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, KORVANE_SEND_PATH, &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        Finished finished;
        int status = 0;
        if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            finished.ExitStatus = WEXITSTATUS(status);
        }
        finished.Out = ReadFile("stdout");
        finished.Err = ReadFile("stderr");
        return finished;
    }

    TempFolder Temp;
};

TEST_F(KorvaneSendTest, SuccessWritesResultAndStatusLine) {
    LoopbackServer server({OkAnswer("body\n", "X-A: 1\r\n")});
    const std::string text = WithHost("GET http://{host}/a", server);
    const Finished finished = Run({WriteFile("get.rest", text).string()});
    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_EQ(finished.Out,
              ResultText("HTTP 200\r\n\r\nX-A: 1\r\nContent-Length: 5\r\n", "body\n"));
    EXPECT_EQ(finished.Err, WithHost("HTTP 200  |  GET http://{host}/a\r\n", server));
}

TEST_F(KorvaneSendTest, StandardInputWithDashOrWithoutFile) {
    LoopbackServer server({OkAnswer("in")});
    const std::string text = WithHost("POST http://{host}/\n\npayload", server);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-"}, {}}) {
        const Finished finished = Run(arguments, text);
        EXPECT_EQ(finished.ExitStatus, 0);
        EXPECT_EQ(finished.Out, ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "in"));
    }
    EXPECT_TRUE(server.Request(1).ends_with("\r\n\r\npayload"));
}

TEST_F(KorvaneSendTest, FailureWritesTheErrorTextOnStandardOutput) {
    const std::string port = std::to_string(ClosedPort());
    const Finished finished = Run({"-"}, "GET http://127.0.0.1:" + port + "/");
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out, "Error: Connect to 127.0.0.1:" + port + " failed.\r\n");
    EXPECT_EQ(finished.Err, "");
}

TEST_F(KorvaneSendTest, BinaryRequestFileIsAnErrorNotACrash) {
    std::string bytes;
    for (int i = 0; i < 65536; ++i) {
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 24));
    }
    const Finished finished = Run({WriteFile("binary.rest", bytes).string()});
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_TRUE(finished.Out.starts_with("Error: ")) << finished.Out.substr(0, 200);
    EXPECT_TRUE(finished.Out.ends_with("\r\n"));
}

TEST_F(KorvaneSendTest, EmptyInputIsAnEmptyRequest) {
    const Finished finished = Run({}, "");
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out, "Error: Empty request\r\n");
}

struct UsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Message;
};

class KorvaneSendUsageTest : public KorvaneSendTest,
                             public testing::WithParamInterface<UsageCase> {};

TEST_P(KorvaneSendUsageTest, OneLineOnStandardErrorAndStatusTwo) {
    std::vector<std::string> arguments = GetParam().Arguments;
    for (std::string& argument : arguments) {
        if (argument == "{folder}") {
            argument = Temp.Path().string();
        }
    }
    const Finished finished = Run(arguments);
    EXPECT_EQ(finished.ExitStatus, 2);
    EXPECT_EQ(finished.Out, "");
    std::string expected = GetParam().Message;
    if (const std::size_t at = expected.find("{folder}"); at != std::string::npos) {
        expected.replace(at, 8, Temp.Path().string());
    }
    EXPECT_EQ(finished.Err, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KorvaneSendUsageTest,
    testing::Values(
        UsageCase{"UnknownOption",
                  {"--frobnicate"},
                  "korvane-send: unknown option '--frobnicate' (try --help)\n"},
        UsageCase{
            "MissingFile",
            {"/nonexistent/request.rest"},
            "korvane-send: cannot read '/nonexistent/request.rest': No such file or directory\n"},
        UsageCase{"FolderWithoutHttpFiles",
                  {"{folder}"},
                  "korvane-send: '{folder}' holds no .http file\n"},
        UsageCase{"MaxTimeWithoutSeconds",
                  {"--max-time"},
                  "korvane-send: --max-time needs a positive number of seconds (try --help)\n"},
        UsageCase{"MaxTimeNotANumber",
                  {"--max-time", "soon", "a.rest"},
                  "korvane-send: --max-time needs a positive number of seconds (try --help)\n"},
        UsageCase{"ConnectTimeoutZero",
                  {"--connect-timeout", "0"},
                  "korvane-send: --connect-timeout needs a positive number of seconds (try "
                  "--help)\n"},
        UsageCase{"ConnectTimeoutNegative",
                  {"--connect-timeout", "-1"},
                  "korvane-send: --connect-timeout needs a positive number of seconds (try "
                  "--help)\n"},
        UsageCase{"EnvWithoutName",
                  {"--env"},
                  "korvane-send: --env needs an environment name (try --help)\n"},
        UsageCase{"UnknownEnvironment",
                  {"--env", "nowhere", "-"},
                  "korvane-send: unknown environment 'nowhere' (no environment files found)\n"},
        UsageCase{"NameWithoutRequestName",
                  {"--name"},
                  "korvane-send: --name needs a request name (try --help)\n"},
        UsageCase{"CacertWithoutFile",
                  {"--cacert"},
                  "korvane-send: --cacert needs a file (try --help)\n"},
        UsageCase{
            "CertWithoutFile", {"--cert", ""}, "korvane-send: --cert needs a file (try --help)\n"},
        UsageCase{"KeyWithoutFile", {"--key"}, "korvane-send: --key needs a file (try --help)\n"},
        UsageCase{
            "ProxyWithoutUrl", {"--proxy"}, "korvane-send: --proxy needs a URL (try --help)\n"},
        UsageCase{"StandardInputTwice",
                  {"-", "a.http", "-"},
                  "korvane-send: standard input can be read only once (try --help)\n"},
        UsageCase{"NameWithTwoFiles",
                  {"--name", "login", "a.http", "b.http"},
                  "korvane-send: --name needs a single .http file (try --help)\n"},
        UsageCase{"JobsZero",
                  {"--jobs", "0"},
                  "korvane-send: --jobs needs a number from 1 to 256 "
                  "(try --help)\n"},
        UsageCase{"JobsTooMany",
                  {"--jobs", "257"},
                  "korvane-send: --jobs needs a number from 1 "
                  "to 256 (try --help)\n"},
        UsageCase{"RepeatNotANumber",
                  {"--repeat", "2x"},
                  "korvane-send: --repeat needs a number "
                  "from 1 to 1000000 (try --help)\n"},
        UsageCase{"ShardBeyondItsCount",
                  {"--shard", "3/2"},
                  "korvane-send: --shard needs K/N, "
                  "two numbers with K from 1 to N (try "
                  "--help)\n"},
        UsageCase{"ShardWithoutCount",
                  {"--shard", "1"},
                  "korvane-send: --shard needs K/N, two "
                  "numbers with K from 1 to N (try "
                  "--help)\n"},
        UsageCase{"ScriptTimeoutZero",
                  {"--script-timeout", "0"},
                  "korvane-send: --script-timeout needs a positive number of seconds (try "
                  "--help)\n"},
        UsageCase{"ReportWithoutFile",
                  {"--report-junit"},
                  "korvane-send: --report-junit needs a file (try --help)\n"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

TEST_F(KorvaneSendTest, ACookieJarFileCarriesALoginFromOneRunToTheNext) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nSet-Cookie: session=s1; Max-Age=3600\r\n"
                           "Content-Length: 0\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
    const std::string jar = (Temp.Path() / "cookies.txt").string();
    EXPECT_EQ(Run({"--cookie-jar", jar, "-"}, "GET " + server.Url("/login")).ExitStatus, 0);
    EXPECT_NE(ReadFile("cookies.txt").find("\tsession\ts1\n"), std::string::npos)
        << ReadFile("cookies.txt");
    EXPECT_EQ(Run({"--cookie-jar", jar, "-"}, "GET " + server.Url("/me")).ExitStatus, 0);
    EXPECT_NE(server.Request(1).find("\r\nCookie: session=s1\r\n"), std::string::npos);
    EXPECT_EQ(Run({"--cookie-jar"}).ExitStatus, 2);
}

TEST_F(KorvaneSendTest, Version) {
    const Finished finished = Run({"--version"});
    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_EQ(finished.Out, "korvane-send 1.0.0.0\n");
    EXPECT_EQ(finished.Err, "");
}

TEST_F(KorvaneSendTest, Help) {
    const Finished finished = Run({"--help"});
    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_TRUE(finished.Out.starts_with("Usage: korvane-send [OPTIONS] [FILE|FOLDER|-]...\n"));
    for (const char* option : {"--env NAME",
                               "-v, --verbose",
                               "--env-file PATH",
                               "--max-time SECONDS",
                               "--connect-timeout SECONDS",
                               "--name NAME",
                               "--fail",
                               "--cacert FILE",
                               "-k, --insecure",
                               "--http2",
                               "--cert FILE",
                               "--key FILE",
                               "--proxy URL",
                               "--quiet",
                               "--report-junit FILE",
                               "--report-json FILE",
                               "--report-html FILE",
                               "--bail",
                               "--jobs N",
                               "--repeat N",
                               "--shard K/N",
                               "--script-timeout SECONDS"}) {
        EXPECT_NE(finished.Out.find("\n  " + std::string(option) + " "), std::string::npos)
            << option;
    }
    EXPECT_EQ(finished.Err, "");
}

TEST_F(KorvaneSendTest, MaxTimeEndsAnExchangeThatWouldNeverEnd) {
    const auto server = LoopbackServer::Silent();
    const Finished finished =
        Run({"--max-time", "0.5", WriteFile("get.rest", "GET " + server->Url("/")).string()});
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out, "Error: Request timed out after 0.5 s\r\n");
}

TEST_F(KorvaneSendTest, MaxTimeCoversEveryRedirect) {
    const auto silent = LoopbackServer::Silent();
    LoopbackServer server({RedirectAnswer(302, silent->Url("/"))});
    const Finished finished = Run({"--max-time", "1"}, "GET " + server.Url("/"));
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out, "Error: Request timed out after 1 s\r\n");
}

TEST_F(KorvaneSendTest, MaxTimeLeavesAQuickAnswerAlone) {
    LoopbackServer server({OkAnswer("quick")});
    const Finished finished = Run({"--max-time", "600"}, "GET " + server.Url("/"));
    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_EQ(finished.Out, ResultText("HTTP 200\r\n\r\nContent-Length: 5\r\n", "quick"));
}

struct EndedStreamCase {
    const char* Name;
    std::string ContentType;
    int ExitStatus;
    // The result text's body, or the error text.
    std::string Out;
    // What standard error ends with: the status line's end.
    std::string StatusEnd;
};

class KorvaneSendEndedStreamTest : public KorvaneSendTest,
                                   public testing::WithParamInterface<EndedStreamCase> {};

// The server sends the head and one event, then keeps the connection open and silent until
// korvane-send has exited.
TEST_P(KorvaneSendEndedStreamTest, MaxTimeEndsOnlyAStreamCleanly) {
    const EndedStreamCase& stream = GetParam();
    SteppedServer server;
    std::thread serving([&server, &stream] {
        server.Accept();
        server.Send("HTTP/1.1 200 OK\r\nContent-Type: " + stream.ContentType +
                    "\r\n\r\ndata: one\n\n");
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const Finished finished = Run({"--max-time", "0.5"}, "GET " + url);
    serving.join();
    EXPECT_EQ(finished.ExitStatus, stream.ExitStatus);
    EXPECT_EQ(
        finished.Out,
        stream.ExitStatus == 0
            ? ResultText("HTTP 200\r\n\r\nContent-Type: " + stream.ContentType + "\r\n", stream.Out)
            : stream.Out);
    EXPECT_TRUE(finished.Err.ends_with(stream.StatusEnd)) << finished.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Types, KorvaneSendEndedStreamTest,
    testing::Values(EndedStreamCase{"EventStream", "text/event-stream", 0, "data: one\n\n",
                                    "/  (ended after 11 B)\r\n"},
                    EndedStreamCase{"PlainText", "text/plain", 1,
                                    "Error: Request timed out after 0.5 s\r\n", ""}),
    [](const auto& info) { return info.param.Name; });

TEST_F(KorvaneSendTest, ConnectTimeoutReplacesTheThreeSeconds) {
    StalledListener listener;
    const std::string port = std::to_string(listener.port());
    const Finished finished =
        Run({"--connect-timeout", "0.2", "-"}, "GET http://127.0.0.1:" + port + "/");
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out, "Error: Connection to 127.0.0.1:" + port + " timed out.\r\n");
}

TEST_F(KorvaneSendTest, EnvironmentsFillInVariablesFoundFromTheRequestsFolderUp) {
    LoopbackServer server({OkAnswer("ok")});
    Temp.Write("project/http-client.env.json",
               WithHost(R"({"dev": {"baseUrl": "http://{host}", "who": "public"},
                            "prod": {"baseUrl": "http://prod.invalid"}})",
                        server));
    Temp.Write("project/http-client.private.env.json", R"({"dev": {"token": "s3cret"}})");
    const std::string request =
        Temp.Write("project/api/get.rest",
                   "GET {{baseUrl}}/users\r\nAuthorization: Bearer {{token}}\r\n"
                   "\r\n{{ who }}")
            .string();

    const Finished sent = Run({"--env", "dev", request});

    EXPECT_EQ(sent.ExitStatus, 0) << sent.Out;
    EXPECT_EQ(sent.Err, "HTTP 200  |  GET {{baseUrl}}/users\r\n") << "the URL as written";
    EXPECT_NE(server.Request(0).find("GET /users HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.Request(0).find("Authorization: Bearer s3cret\r\n"), std::string::npos);
    EXPECT_TRUE(server.Request(0).ends_with("\r\n\r\npublic")) << server.Request(0);

    const Finished unknown = Run({"--env", "staging", request});
    EXPECT_EQ(unknown.ExitStatus, 2);
    EXPECT_EQ(unknown.Err, "korvane-send: unknown environment 'staging' (offered: dev, prod)\n");

    const Finished undefined = Run({"--env", "prod", request});
    EXPECT_EQ(undefined.ExitStatus, 1);
    EXPECT_EQ(undefined.Out,
              "Error: Variable \"token\" is not defined in environment \"prod\"\r\n");

    const Finished none = Run({request});
    EXPECT_EQ(none.ExitStatus, 1);
    EXPECT_EQ(none.Out, "Error: {{baseUrl}} is not defined: choose an environment (or define "
                        "@baseUrl in the file)\r\n")
        << "no environment: nothing goes out";
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
}

TEST_F(KorvaneSendTest, Http2AsksForHttp2AndAHttpFileRequestMayNameItsOwnVersion) {
    Http2TestServer h2({Http2Answer::Reply(200, {}, "over h2")});
    const std::string request = Temp.Write("get.rest", "GET " + h2.Url("/a") + "\r\n").string();
    const Finished sent = Run({"--http2", "-v", request});
    EXPECT_EQ(sent.ExitStatus, 0) << sent.Err;
    EXPECT_EQ(sent.Out, "HTTP 200\r\n\r\n\r\n--- Body ---\r\n\r\nover h2\r\n");
    EXPECT_NE(sent.Err.find("HTTP/2"), std::string::npos) << sent.Err;

    LoopbackServer h1({OkAnswer("over 1.1")});
    const std::string file =
        Temp.Write("get.http", WithHost("GET http://{host}/b HTTP/1.1\n", h1)).string();
    const Finished named = Run({"--http2", file});
    EXPECT_EQ(named.ExitStatus, 0) << named.Err;
    EXPECT_TRUE(h1.Request(0).starts_with("GET /b HTTP/1.1\r\n"));
}

TEST_F(KorvaneSendTest, AnOAuthSignInOfTheEnvironmentFetchesItsTokenOnceForTheRun) {
    LoopbackServer server({OkAnswer(R"({"access_token": "T0K", "expires_in": 3600})"),
                           OkAnswer("one"), OkAnswer("two")});
    Temp.Write("project/http-client.env.json",
               WithHost(R"({"dev": {"Security": {"Auth": {"api": {"Type": "OAuth2",
                            "Grant Type": "Client Credentials", "Client ID": "korvane",
                            "Token URL": "http://{host}/token"}}}}})",
                        server));
    Temp.Write("project/http-client.private.env.json",
               R"({"dev": {"Security": {"Auth": {"api": {"Client Secret": "s3cret"}}}}})");
    const std::string file =
        Temp.Write("project/api.http", WithHost("GET http://{host}/1\nAuthorization: Bearer "
                                                "{{$auth.token(\"api\")}}\n###\nGET "
                                                "http://{host}/2\nAuthorization: Bearer "
                                                "{{$auth.token(\"api\")}}\n",
                                                server))
            .string();

    const Finished sent = Run({"--env", "dev", file});

    EXPECT_EQ(sent.ExitStatus, 0) << sent.Out << sent.Err;
    EXPECT_NE(server.Request(0).find("POST /token HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.Request(1).find("Authorization: Bearer T0K\r\n"), std::string::npos);
    EXPECT_NE(server.Request(2).find("Authorization: Bearer T0K\r\n"), std::string::npos);
    EXPECT_EQ(sent.Out.find("T0K"), std::string::npos);
    EXPECT_EQ(sent.Err.find("s3cret"), std::string::npos);
}

TEST_F(KorvaneSendTest, ABrokenEnvironmentFileFailsEveryRequestNamingItsLine) {
    LoopbackServer server({OkAnswer("ok"), OkAnswer("ok")});
    Temp.Write("project/http-client.env.json",
               WithHost(R"({"dev": {"baseUrl": "http://{host}", "token": "public",
                            "price": 1.50, "big": 123456789012345678901234567890,
                            "list": [1]}})",
                        server));
    Temp.Write("project/http-client.private.env.json", "{\n  \"dev\": {\"token\": \"s3cr\n}");
    const std::string request =
        Temp.Write("project/get.rest", "GET {{baseUrl}}/a\r\nAuthorization: Bearer {{token}}\r\n")
            .string();
    const std::string file =
        Temp.Write("project/api.http", "GET {{baseUrl}}/1\n###\n# @name two\nGET {{baseUrl}}/2\n")
            .string();
    const std::string broken = "http-client.private.env.json: line 2: not valid JSON";
    const std::string listProblem =
        "http-client.env.json: line 3: \"list\" in \"dev\" is an array; "
        "only text, numbers and true/false can fill a {{variable}}";

    const Finished rest = Run({"--env", "dev", request});
    EXPECT_EQ(rest.ExitStatus, 1);
    EXPECT_EQ(rest.Out, "Error: " + broken + "\r\n") << "never the public token instead";
    EXPECT_EQ(rest.Err, "korvane-send: " + listProblem + "\nkorvane-send: " + broken + "\n");

    const Finished http = Run({"--env", "dev", file});
    EXPECT_EQ(http.ExitStatus, 1);
    EXPECT_EQ(http.Out,
              "### Request 1\r\nError: " + broken + "\r\n### two\r\nError: " + broken + "\r\n");
    EXPECT_EQ(Run({"--env", "dev", "--name", "nobody", file}).ExitStatus, 2)
        << "a usage error stays one";

    Temp.Write("project/http-client.private.env.json", R"({"dev": {"token": "s3cret"}})");
    const std::string numbers =
        Temp.Write("project/numbers.rest", "GET {{baseUrl}}/{{price}}/{{big}}\nX-Token: {{token}}")
            .string();
    const Finished mended = Run({"--env", "dev", numbers});
    EXPECT_EQ(mended.ExitStatus, 0) << mended.Out;
    EXPECT_EQ(mended.Err, "korvane-send: " + listProblem +
                              "\nHTTP 200  |  GET {{baseUrl}}/{{price}}/{{big}}\r\n");
    EXPECT_EQ(server.Request(0).rfind("GET /1.50/123456789012345678901234567890 HTTP/1.1\r\n", 0),
              0u)
        << server.Request(0);
    const Finished list =
        Run({"--env", "dev", Temp.Write("project/list.rest", "GET {{baseUrl}}/{{list}}").string()});
    EXPECT_EQ(list.ExitStatus, 1);
    EXPECT_EQ(list.Out, "Error: " + listProblem + "\r\n");
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
}

TEST_F(KorvaneSendTest, EnvironmentFilesNamedOnTheCommandLineWinInOrder) {
    LoopbackServer server({OkAnswer("ok")});
    const std::string first =
        Temp.Write("first.json", R"({"dev": {"baseUrl": "http://first.invalid", "path": "a"}})")
            .string();
    const std::string second =
        Temp.Write("second.json", WithHost(R"({"dev": {"baseUrl": "http://{host}"}})", server))
            .string();

    const Finished sent = Run({"--env-file", first, "--env-file", second, "--env", "dev", "-"},
                              "GET {{baseUrl}}/{{path}}");

    EXPECT_EQ(sent.ExitStatus, 0) << sent.Out;
    EXPECT_EQ(server.Request(0).rfind("GET /a HTTP/1.1\r\n", 0), 0u);
}

const std::string NotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
const std::string NotFoundResult = ResultText("HTTP 404\r\n\r\nContent-Length: 0\r\n", "");

// A login whose token the second request sends, and a third request that finds nothing.
const char* const ChainedFile = "@base = http://{host}\n"
                                "### Log in\n"
                                "# @name login\n"
                                "POST {{base}}/login\n"
                                "\n"
                                "user=a\n"
                                "\n"
                                "###\n"
                                "# @name me\n"
                                "GET {{base}}/me\n"
                                "Authorization: Bearer {{login.response.headers.X-Token}}\n"
                                "\n"
                                "###\n"
                                "GET {{base}}/missing HTTP/1.1\n";

TEST_F(KorvaneSendTest, HttpFileSendsEveryRequestInOrderUnderItsLine) {
    const std::string login = OkAnswer("in", "X-Token: t0k\r\n");
    LoopbackServer server({login, OkAnswer(R"({"me":1})"), NotFound});
    const std::string file = WriteFile("api.http", WithHost(ChainedFile, server)).string();

    const Finished finished = Run({file});

    EXPECT_EQ(finished.ExitStatus, 0) << "a 404 is an answer unless --fail";
    EXPECT_EQ(finished.Out,
              "### Log in\r\n" +
                  ResultText("HTTP 200\r\n\r\nX-Token: t0k\r\nContent-Length: 2\r\n", "in") +
                  "### me\r\n" +
                  ResultText("HTTP 200\r\n\r\nContent-Length: 8\r\n", "{\r\n  \"me\" : 1\r\n}") +
                  "### Request 3\r\n" + NotFoundResult);
    EXPECT_EQ(finished.Err, "HTTP 200  |  POST {{base}}/login\r\n"
                            "HTTP 200  |  GET {{base}}/me\r\n"
                            "HTTP 404  |  GET {{base}}/missing\r\n")
        << "the URLs as written";
    // The next request may meet the first connection before its close does; it goes again.
    EXPECT_NE(server.Request(0).find("\r\n\r\nuser=a"), std::string::npos);
    EXPECT_NE(server.Request(1).find("\r\nAuthorization: Bearer t0k\r\n"), std::string::npos);
}

TEST_F(KorvaneSendTest, AnHttpFileIsOneRunOverOneConnectionAndARequestAloneClosesItsOwn) {
    KeepAliveServer server({OkAnswer("ok")});
    const std::string get = "GET " + server.Url("/") + "\n";
    const std::string file = WriteFile("run.http", get + "###\n" + get + "###\n" + get).string();
    const std::string single = WriteFile("one.rest", get).string();

    const Finished run = Run({"-v", file});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(server.Connections(), 1u);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(server.Requests().at(2).Bytes, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_NE(run.Err.find("* Reused connection to " + host + "\r\n"), std::string::npos);

    ASSERT_EQ(Run({single}).ExitStatus, 0);
    EXPECT_EQ(server.Connections(), 2u);
    EXPECT_EQ(server.Requests().at(3).Bytes,
              "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

TEST_F(KorvaneSendTest, FailCountsAnErrorStatusAsAFailure) {
    LoopbackServer server({OkAnswer("in", "X-Token: t0k\r\n"), OkAnswer("me"), NotFound});
    const std::string file = WriteFile("api.http", WithHost(ChainedFile, server)).string();
    const Finished httpFile = Run({"--fail", file});
    EXPECT_EQ(httpFile.ExitStatus, 1);
    EXPECT_TRUE(httpFile.Out.ends_with("### Request 3\r\n" + NotFoundResult)) << httpFile.Out;

    const Finished restFile = Run({"--fail", "-"}, "GET " + server.Url("/missing"));
    EXPECT_EQ(restFile.ExitStatus, 1);
    EXPECT_EQ(restFile.Out, NotFoundResult);
}

TEST_F(KorvaneSendTest, NameSendsOneRequestAfterTheOneItDependsOn) {
    LoopbackServer server({OkAnswer("in", "X-Token: t0k\r\n"), OkAnswer("me")});
    const std::string file = WriteFile("api.HTTP", WithHost(ChainedFile, server)).string();

    const Finished finished = Run({"--name", "me", file});

    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_EQ(finished.Out,
              "### me\r\n" + ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "me"));
    EXPECT_NE(server.Request(1).find("\r\nAuthorization: Bearer t0k\r\n"), std::string::npos);
    EXPECT_EQ(server.StopAndCountConnections(), 2u);

    const Finished unknown = Run({"--name", "nobody", file});
    EXPECT_EQ(unknown.ExitStatus, 2);
    EXPECT_EQ(unknown.Err, "korvane-send: no request is named 'nobody' in '" + file + "'\n");
}

TEST_F(KorvaneSendTest, AFailedRequestOfAnHttpFileLeavesTheOthersToRun) {
    LoopbackServer server({OkAnswer("ok")});
    const std::string file =
        WriteFile("api.http", WithHost("GET http://{host}/{{open\n###\nGET http://{host}/\n"
                                       "###\nGET http://{host}/{{nobody.response.body}}\n",
                                       server))
            .string();

    const Finished finished = Run({file});

    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out,
              "### Request 1\r\nError: Line 1: a placeholder opened with {{ is not closed with "
              "}}\r\n### Request 2\r\n" +
                  ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "ok") +
                  "### Request 3\r\nError: Line 5: no request is named \"nobody\" in this "
                  "file\r\n");
}

TEST_F(KorvaneSendTest, NameNeedsAFileOfSeveralRequests) {
    const std::string file = WriteFile("a.rest", "GET http://127.0.0.1:9/\n").string();

    const Finished finished = Run({"--name", "login", file});

    EXPECT_EQ(finished.ExitStatus, 2);
    EXPECT_EQ(finished.Err, "korvane-send: --name needs a .http file (try --help)\n");
}

TEST_F(KorvaneSendTest, AFileWrittenForAnotherToolTakesVarsAndRunsItsScripts) {
    LoopbackServer server({OkAnswer("a"), OkAnswer("b")});
    const std::string file =
        WriteFile("other.rest", WithHost("// written for another tool\n# @prompt id\n"
                                         "GET http://{host}/{{id}}/{{kind}}\n"
                                         "> {% client.log(response.status); %}\n",
                                         server))
            .string();
    WriteFile("http-client.env.json", R"({"dev": {"kind": "env", "id": "env"}})");

    const Finished given = Run({"--env", "dev", "--var", "id=7", "--var", "kind=k", file});
    const Finished notGiven = Run({file});

    EXPECT_EQ(given.ExitStatus, 0) << given.Out;
    EXPECT_TRUE(server.Request(0).starts_with("GET /7/k HTTP/1.1\r\n")) << server.Request(0);
    EXPECT_TRUE(given.Err.ends_with("LOG   " + file + ":3  Request 1: 200\n")) << given.Err;
    EXPECT_EQ(notGiven.ExitStatus, 1);
    EXPECT_EQ(notGiven.Out, "### Request 1\r\nError: Line 2: {{id}} is asked for (@prompt) and "
                            "there is no terminal to ask on: give it with --var id=VALUE\r\n");
    EXPECT_EQ(server.StopAndCountConnections(), 1u) << "nothing sent without the value";
}

TEST_F(KorvaneSendTest, VarWinsOverTheEnvironmentForASingleRequest) {
    LoopbackServer server({OkAnswer("")});
    const std::string file =
        WriteFile("one.rest", WithHost("GET http://{host}/{{id}}\n", server)).string();
    WriteFile("http-client.env.json", R"({"dev": {"id": "env"}})");

    const Finished finished = Run({"--env", "dev", "--var", "id=given", file});

    EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
    EXPECT_TRUE(server.Request(0).starts_with("GET /given HTTP/1.1\r\n")) << server.Request(0);
}

TEST_F(KorvaneSendTest, AnHttpFileWithoutRequestsIsAUsageError) {
    const std::string file = WriteFile("empty.http", "# only a comment\n@a = 1\n").string();
    const Finished finished = Run({file});
    EXPECT_EQ(finished.ExitStatus, 2);
    EXPECT_EQ(finished.Err, "korvane-send: '" + file + "' holds no request\n");
}

TEST_F(KorvaneSendTest, VerboseWritesTheExchangeToStandardErrorOnly) {
    LoopbackServer server({OkAnswer("body")});
    const std::string request =
        WithHost("GET http://{host}/a\nAuthorization: Bearer t0k3n", server);

    const Finished quiet = Run({"-"}, request);
    const Finished verbose = Run({"-v", "-"}, request);

    EXPECT_EQ(verbose.ExitStatus, 0);
    EXPECT_EQ(verbose.Out, quiet.Out) << "standard output unchanged";
    EXPECT_EQ(verbose.Err.rfind("> GET /a HTTP/1.1\r\n", 0), 0u) << verbose.Err;
    EXPECT_NE(verbose.Err.find("> Authorization: Bearer ***\r\n"), std::string::npos);
    EXPECT_EQ(verbose.Err.find("t0k3n"), std::string::npos) << "the secret stays out";
    EXPECT_NE(verbose.Err.find(WithHost("< HTTP/1.1 200 OK\r\n< Content-Length: 4\r\n"
                                        "* Connected to {host}\r\n* lookup ",
                                        server)),
              std::string::npos);
    EXPECT_NE(verbose.Err.find("* total "), std::string::npos);
    EXPECT_TRUE(verbose.Err.ends_with(WithHost("HTTP 200  |  GET http://{host}/a\r\n", server)));
}

TEST_F(KorvaneSendTest, ACompressedAnswerIsWrittenDecodedWithItsTrailers) {
    const std::string coded = Gzipped(R"({"a":1})");
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                             "Transfer-Encoding: chunked\r\n";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", coded.size());
    LoopbackServer server({head + "\r\n" + size + "\r\n" + coded + "\r\n0\r\nX-Sum: 5\r\n\r\n"});

    const Finished finished = Run({"-v", "-"}, WithHost("GET http://{host}/", server));

    EXPECT_EQ(finished.ExitStatus, 0);
    EXPECT_EQ(finished.Out, ResultText("HTTP 200\r\n\r\nContent-Encoding: gzip\r\n"
                                       "Transfer-Encoding: chunked\r\n",
                                       "{\r\n  \"a\" : 1\r\n}") +
                                "\r\n--- Trailers ---\r\n\r\nX-Sum: 5\r\n");
    EXPECT_NE(finished.Err.find("* Body decoded from gzip, " + std::to_string(coded.size()) +
                                " B -> 7 B\r\n* Trailers:\r\n< X-Sum: 5\r\n"),
              std::string::npos)
        << finished.Err;
}

// HTTPS and proxies as the options and the environment say. The system's store holds only an
// authority no test server uses.
class KorvaneSendTlsTest : public KorvaneSendTest {
protected:
    void SetUp() override { Authority.WriteCaFile(Temp.Path() / "ca.pem"); }
    std::string File(const char* name) const { return (Temp.Path() / name).string(); }
    static std::string Get(const LoopbackServer& server) {
        return "GET https://localhost:" + std::to_string(server.port()) + "/";
    }

    TestCertificateAuthority SystemAuthority{"Korvane test system authority"};
    TestCertificateAuthority Authority{"Korvane test company authority"};
    TrustStoreStandIn SystemStore{SystemAuthority, Temp.Path() / "system.pem"};
};

TEST_F(KorvaneSendTlsTest, CacertAddsAnAuthority) {
    LoopbackServer server({OkAnswer("in")}, Authority.IssueServerCertificate({{"localhost"}, {}}));
    const Finished finished = Run({"--cacert", File("ca.pem")}, Get(server));
    EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
}

TEST_F(KorvaneSendTlsTest, VerboseAddsTheReasonOfAFailedHandshake) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    const Finished finished = Run({"-v"}, Get(server));
    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_EQ(finished.Out,
              "Error: Connect to localhost:" + std::to_string(server.port()) + " failed.\r\n");
    EXPECT_EQ(finished.Err, "* TLS: self-signed certificate\r\n");
}

TEST_F(KorvaneSendTlsTest, InsecureTakesASelfSignedServerAndSaysSo) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    for (const char* option : {"-k", "--insecure"}) {
        const Finished finished = Run({option, "-v"}, Get(server));
        EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
        EXPECT_TRUE(finished.Err.starts_with("* TLS not verified\r\n> GET / HTTP/1.1\r\n"))
            << finished.Err;
    }
}

TEST_F(KorvaneSendTlsTest, CertAndKeyGoToAServerThatAsks) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    WriteIdentityFiles(Authority.IssueClientCertificate(), File("me.pem"), File("me.key"));
    const Finished finished =
        Run({"--cacert", File("ca.pem"), "--cert", File("me.pem"), "--key", File("me.key")},
            Get(server));
    EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
    const Finished without = Run({"--cacert", File("ca.pem"), "-v"}, Get(server));
    EXPECT_EQ(without.ExitStatus, 1);
    EXPECT_EQ(without.Err, "* TLS: the server asks for a client certificate\r\n");
}

TEST_F(KorvaneSendTlsTest, TheEnvironmentsSettingsApplyWithFilesRelativeToItsFolder) {
    LoopbackServer server({OkAnswer("welcome")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}), Authority);
    Temp.MakeFolder("certs");
    WriteIdentityFiles(Authority.IssueClientCertificate(), File("certs/me.pem"),
                       File("certs/me.key"));
    WriteFile("http-client.env.json",
              R"({"dev": {"SSLConfiguration": {"caCertificate": "ca.pem",
                  "clientCertificate": "certs/me.pem", "clientCertificateKey": "certs/me.key",
                  "somethingElse": 1}}})");
    const std::string request = WriteFile("requests/get.rest", Get(server)).string();
    EXPECT_EQ(Run({"--env", "dev", request}).ExitStatus, 0);
    EXPECT_EQ(Run({request}).ExitStatus, 1) << "without the environment";
}

TEST_F(KorvaneSendTlsTest, OptionsWinOverTheEnvironment) {
    LoopbackServer server({OkAnswer("dev")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    ForwardProxy proxy;
    WriteFile(
        "http-client.env.json",
        R"({"dev": {"proxy": "http://127.0.0.1:1", "SSLConfiguration": {"verifyHostCertificate": true}}})");
    const std::string request = WriteFile("get.rest", Get(server)).string();
    const Finished finished = Run({"--env", "dev", "-k", "--proxy", proxy.Url("u:p"), request});
    EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
    EXPECT_EQ(proxy.ReceivedHead(0),
              "CONNECT localhost:" + std::to_string(server.port()) +
                  " HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port()) +
                  "\r\nProxy-Authorization: Basic dTpw\r\n\r\n");
}

TEST_F(KorvaneSendTest, ProxySendsPlainRequestsThroughTheProxyAndVerboseMasksItsPassword) {
    LoopbackServer server({OkAnswer("ok")});
    ForwardProxy proxy;
    const Finished finished =
        Run({"-v", "--proxy", proxy.Url("user:secret")}, "GET " + server.Url("/"));
    EXPECT_EQ(finished.ExitStatus, 0) << finished.Out;
    EXPECT_TRUE(
        finished.Err.starts_with(WithHost("> GET http://{host}/ HTTP/1.1\r\n> Host: {host}\r\n"
                                          "> Proxy-Authorization: Basic ***\r\n",
                                          server)))
        << finished.Err;
    EXPECT_EQ(finished.Err.find("secret"), std::string::npos);
    EXPECT_EQ(Run({"--proxy", "ftp://127.0.0.1:21"}, "GET " + server.Url("/")).Out,
              "Error: Proxy URL must start with http:// (got \"ftp://127.0.0.1:21\")\r\n");
}

// "(12 ms)" as "(N ms)": how long a test took is not the test's to check.
std::string WithoutTimes(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\(\d+ ms\))"), "(N ms)");
}

// The text without the status lines of the answers.
std::string WithoutStatusLines(const std::string& text) {
    return std::regex_replace(text, std::regex("HTTP \\d+  \\|  [^\r]*\r\n"), "");
}

// The "#### PATH" lines of standard output, the files a run sent in the order sent.
std::vector<std::string> FileLines(const std::string& out) {
    std::vector<std::string> files;
    const std::regex header("(^|\n)#### ([^\r]*)\r\n");
    for (auto match = std::sregex_iterator(out.begin(), out.end(), header);
         match != std::sregex_iterator(); ++match) {
        files.push_back((*match)[2]);
    }
    return files;
}

// A request whose handler logs and passes a test, with a check that passes.
const char* const PassingFile = "### Read\n"
                                "GET {base}/a\n"
                                "\n"
                                "> {%\n"
                                "client.log(\"id \" + response.body.id);\n"
                                "client.test(\"id is 7\", function () {\n"
                                "    client.assert(response.body.id === 7, \"id is \" + "
                                "response.body.id);\n"
                                "});\n"
                                "%}\n"
                                "?? status == 200\n";

// A request whose handler test and check fail, naming the values found, and a second request
// whose check passes.
const char* const FailingFile = "### Check\n"
                                "GET {base}/b\n"
                                "\n"
                                "> {%\n"
                                "client.test(\"id is 8\", function () {\n"
                                "    client.assert(response.body.id === 8, \"id <\" + "
                                "response.body.id + \"> & more\");\n"
                                "});\n"
                                "%}\n"
                                "?? status == 201\n"
                                "\n"
                                "###\n"
                                "GET {base}/c\n"
                                "\n"
                                "?? body $.id == 7\n";

const char* const NestedFile = "GET {base}/d\n\n?? header content-type includes json\n";

// A folder of .http files with tests (sorted: a_pass, b_fail, nested/c_pass), sent against a
// server that answers every request with {"id":7}, side by side when asked.
class KorvaneSendTestRunTest : public KorvaneSendTest {
protected:
    void SetUp() override {
        Passing = SuiteFile("suite/a_pass.http", PassingFile);
        Failing = SuiteFile("suite/b_fail.http", FailingFile);
        Nested = SuiteFile("suite/nested/c_pass.http", NestedFile);
    }

    std::string SuiteFile(const std::string& relative, std::string text) {
        for (std::size_t at; (at = text.find("{base}")) != std::string::npos;) {
            text.replace(at, 6, Server.Url(""));
        }
        return WriteFile(relative, text).string();
    }

    std::string Suite() const { return (Temp.Path() / "suite").string(); }
    std::string Status(const char* path) const {
        return "HTTP 200  |  GET " + Server.Url(path) + "\r\n";
    }

    const std::string Answer =
        ResultText("HTTP 200\r\n\r\nContent-Type: application/json\r\nContent-Length: 8\r\n",
                   "{\r\n  \"id\" : 7\r\n}");
    KeepAliveServer Server{{OkAnswer(R"({"id":7})", "Content-Type: application/json\r\n")}};
    std::string Passing;
    std::string Failing;
    std::string Nested;
};

TEST_F(KorvaneSendTestRunTest, AFolderRunsEveryFileWithATestLineEachAndFailsWithFour) {
    const Finished finished = Run({Suite()});

    EXPECT_EQ(finished.ExitStatus, 4);
    EXPECT_EQ(finished.Out, "#### " + Passing + "\r\n### Read\r\n" + Answer + "#### " + Failing +
                                "\r\n### Check\r\n" + Answer + "### Request 2\r\n" + Answer +
                                "#### " + Nested + "\r\n### Request 1\r\n" + Answer);
    EXPECT_EQ(WithoutTimes(finished.Err),
              Status("/a") + "LOG   " + Passing + ":2  Read: id 7\n" + "PASS  " + Passing +
                  ":6  Read > id is 7  (N ms)\n" + "PASS  " + Passing +
                  ":10  Read > status == 200  (N ms)\n" + Status("/b") + "FAIL  " + Failing +
                  ":5  Check > id is 8  (N ms): id <7> & more\n" + "FAIL  " + Failing +
                  ":9  Check > status == 201  (N ms): status is 200, expected == 201\n" +
                  Status("/c") + "PASS  " + Failing + ":14  Request 2 > body $.id == 7  (N ms)\n" +
                  Status("/d") + "PASS  " + Nested +
                  ":3  Request 1 > header content-type includes json  (N ms)\n" +
                  "4 passed, 2 failed\n");
}

TEST_F(KorvaneSendTestRunTest, AFailedRequestWinsOverFailedTestsWithOne) {
    const std::string port = std::to_string(ClosedPort());
    const std::string down =
        WriteFile("down.http", "GET http://127.0.0.1:" + port + "/\n\n?? status == 200\n").string();

    const Finished finished = Run({"--quiet", Suite(), down});

    EXPECT_EQ(finished.ExitStatus, 1);
    EXPECT_TRUE(finished.Err.ends_with("ERROR " + down +
                                       ":1  Request 1: Error: Connect to 127.0.0.1:" + port +
                                       " failed.\n4 passed, 2 failed, 1 request failed\n"))
        << finished.Err;
}

TEST_F(KorvaneSendTestRunTest, QuietKeepsOnlyTheTestLines) {
    const Finished all = Run({Suite()});
    const Finished quiet = Run({"--quiet", Suite()});

    EXPECT_EQ(quiet.ExitStatus, 4);
    EXPECT_EQ(quiet.Out, "");
    EXPECT_EQ(WithoutTimes(quiet.Err), WithoutTimes(WithoutStatusLines(all.Err)));
    EXPECT_NE(quiet.Err.find("FAIL  "), std::string::npos);
}

TEST_F(KorvaneSendTestRunTest, FilesSentSideBySideWriteAsOneAfterAnother) {
    for (int i = 0; i < 4; ++i) {
        SuiteFile("suite/more/" + std::to_string(i) + ".http", FailingFile);
    }
    const Finished oneThread = Run({"--jobs", "1", Suite()});
    const Finished twoThreads = Run({"--jobs", "2", Suite()});

    EXPECT_EQ(twoThreads.ExitStatus, 4);
    EXPECT_EQ(twoThreads.Out, oneThread.Out);
    EXPECT_EQ(WithoutTimes(twoThreads.Err), WithoutTimes(oneThread.Err));
    EXPECT_EQ(FileLines(twoThreads.Out).size(), 7u);
}

TEST_F(KorvaneSendTestRunTest, ShardsShareOutTheFilesSortedByPath) {
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{Suite()}, {Nested, Failing, Passing}}) {
        std::vector<std::string> first{"--shard", "1/2"};
        std::vector<std::string> second{"--shard", "2/2"};
        first.insert(first.end(), files.begin(), files.end());
        second.insert(second.end(), files.begin(), files.end());

        const Finished firstShard = Run(first);
        const Finished secondShard = Run(second);

        EXPECT_EQ(FileLines(firstShard.Out), (std::vector<std::string>{Passing, Nested}));
        EXPECT_EQ(FileLines(secondShard.Out), (std::vector<std::string>{Failing}));
        EXPECT_EQ(firstShard.ExitStatus, 0);
        EXPECT_EQ(secondShard.ExitStatus, 4);
    }
}

TEST_F(KorvaneSendTestRunTest, ReportsTellTheRunWithTheValuesFound) {
    const std::string junit = (Temp.Path() / "report.xml").string();
    const std::string json = (Temp.Path() / "report.json").string();
    const std::string html = (Temp.Path() / "report.html").string();

    const Finished finished = Run({"--quiet", "--report-junit", junit, "--report-json", json,
                                   "--report-html", html, Suite()});

    EXPECT_EQ(finished.ExitStatus, 4);
    const std::string xml = ReadBytes(junit);
    if (std::system("command -v xmllint >/dev/null") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + junit + "'").c_str()), 0) << xml;
    }
    EXPECT_NE(xml.find("<testcase classname=\"" + Failing +
                       " &gt; Check\" name=\"status == 201\" time=\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<failure message=\"status is 200, expected == 201\">"), std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"id &lt;7&gt; &amp; more\">"), std::string::npos);

    const nlohmann::json report = nlohmann::json::parse(ReadBytes(json));
    EXPECT_EQ(report["summary"]["passed"], 4);
    EXPECT_EQ(report["summary"]["failed"], 2);
    EXPECT_EQ(report["files"].size(), 3u);
    const nlohmann::json& check = report["files"][1]["requests"][0];
    EXPECT_EQ(check["label"], "Check");
    EXPECT_EQ(check["status"], "failed");
    EXPECT_EQ(check["tests"][1]["message"], "status is 200, expected == 201");
    EXPECT_EQ(report["files"][0]["requests"][0]["log"], nlohmann::json::array({"id 7"}));

    const std::string page = ReadBytes(html);
    EXPECT_NE(page.find("id &lt;7&gt; &amp; more"), std::string::npos);
    EXPECT_EQ(page.find("id <7>"), std::string::npos);
}

TEST_F(KorvaneSendTestRunTest, AReportThatCannotBeWrittenWinsWithTwo) {
    const Finished finished =
        Run({"--quiet", "--report-json", (Temp.Path() / "missing/report.json").string(), Suite()});

    EXPECT_EQ(finished.ExitStatus, 2);
    EXPECT_TRUE(finished.Err.ends_with("4 passed, 2 failed\nkorvane-send: cannot write report '" +
                                       (Temp.Path() / "missing/report.json").string() +
                                       "': No such file or directory\n"))
        << finished.Err;
}

TEST_F(KorvaneSendTestRunTest, BailStopsAtTheFirstFailure) {
    const std::string json = (Temp.Path() / "report.json").string();

    const Finished finished = Run({"--bail", "--report-json", json, Suite()});

    EXPECT_EQ(finished.ExitStatus, 4);
    EXPECT_EQ(FileLines(finished.Out), (std::vector<std::string>{Passing, Failing}));
    EXPECT_TRUE(WithoutTimes(finished.Err)
                    .ends_with(":9  Check > status == 201  (N ms): status "
                               "is 200, expected == 201\n"
                               "2 passed, 2 failed\n"))
        << finished.Err;
    EXPECT_EQ(Server.Requests().size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(ReadBytes(json))["files"].size(), 2u);
}

TEST_F(KorvaneSendTestRunTest, RepeatRunsTheSetAgainWithFreshGlobals) {
    const std::string counting =
        SuiteFile("counting.http", "GET {base}/a\n"
                                   "\n"
                                   "> {%\n"
                                   "client.global.set(\"seen\", (client.global.get(\"seen\") || "
                                   "\"\") + \"x\");\n"
                                   "client.test(\"first in its run\", function () {\n"
                                   "    client.assert(client.global.get(\"seen\") === \"x\", "
                                   "client.global.get(\"seen\"));\n"
                                   "});\n"
                                   "%}\n");

    const Finished finished = Run({"--repeat", "2", counting});

    EXPECT_EQ(finished.ExitStatus, 0) << finished.Err;
    EXPECT_EQ(FileLines(finished.Out),
              (std::vector<std::string>{counting + " (run 1)", counting + " (run 2)"}));
    EXPECT_EQ(WithoutTimes(WithoutStatusLines(finished.Err)),
              "PASS  " + counting + ":5  Request 1 > first in its run (run 1)  (N ms)\n" +
                  "PASS  " + counting + ":5  Request 1 > first in its run (run 2)  (N ms)\n" +
                  "2 passed, 0 failed\n");
    EXPECT_EQ(Server.Requests().size(), 2u);
}

TEST_F(KorvaneSendTestRunTest, AScriptThatRunsTooLongIsStopped) {
    const std::string endless =
        SuiteFile("endless.http", "GET {base}/a\n\n> {%\nwhile (true) {}\n%}\n?? status == 200\n");

    const Finished finished = Run({"--quiet", "--script-timeout", "0.2", endless});

    EXPECT_EQ(finished.ExitStatus, 4);
    EXPECT_TRUE(finished.Err.starts_with("FAIL  " + endless + ":3  Request 1 > ")) << finished.Err;
    EXPECT_TRUE(WithoutTimes(finished.Err)
                    .ends_with("PASS  " + endless +
                               ":6  Request 1 > status == 200  (N ms)\n1 passed, 1 failed\n"))
        << finished.Err;
}

} // namespace
