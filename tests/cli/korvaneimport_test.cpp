// korvane-import run as a process: a collection becomes request files in a folder, a second
// import writes beside the first instead of over it, --dry-run writes nothing, and a source of
// no known kind fails with exit status 2.
#include "support/tempfolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int Status = -1;
    std::string Output;
    std::string Errors;
};

// The arguments are paths of a temporary folder, quoted for the shell.
Ran RunImport(const std::vector<std::string>& arguments, const fs::path& errors) {
    std::string command = KORVANE_IMPORT_PATH;
    for (const std::string& argument : arguments) {
        command.append(" '").append(argument).append("'");
    }
    command.append(" 2>'").append(errors.string()).append("'");
    Ran ran;
    FILE* output = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
        ran.Output.append(buffer, read);
    }
    const int status = pclose(output);
    ran.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.Errors = ReadBytes(errors);
    return ran;
}

const char Har[] = R"({"log": {"version": "1.2", "entries": [
  {"request": {"method": "GET", "url": "http://127.0.0.1:9/users", "httpVersion": "HTTP/1.1",
   "headers": [{"name": "Host", "value": "127.0.0.1:9"}], "queryString": [], "cookies": [],
   "headersSize": -1, "bodySize": 0}, "response": {}, "cache": {}, "timings": {}}]}})";

TEST(KorvaneImport, WritesTheRequestFilesAndNeverOverThem) {
    TempFolder temp;
    const fs::path source = temp.Write("session.har", Har);
    const fs::path destination = temp.Path() / "api";
    const fs::path errors = temp.Path() / "errors.txt";

    Ran ran = RunImport({"--dry-run", source.string(), destination.string()}, errors);
    EXPECT_EQ(ran.Status, 0) << ran.Errors;
    EXPECT_EQ(ran.Output, "would write 001 GET users.http\n");
    EXPECT_FALSE(fs::exists(destination));

    ran = RunImport({source.string(), destination.string()}, errors);
    EXPECT_EQ(ran.Status, 0) << ran.Errors;
    EXPECT_EQ(ran.Output, "wrote 001 GET users.http\n");
    EXPECT_NE(ran.Errors.find("note: entry 1: GET users: "), std::string::npos) << ran.Errors;
    EXPECT_NE(ran.Errors.find("Imported 1 request into "), std::string::npos) << ran.Errors;
    EXPECT_EQ(ReadBytes(destination / "001 GET users.http"),
              "### GET users\r\nGET http://127.0.0.1:9/users\r\n");

    ran = RunImport({source.string(), destination.string()}, errors);
    EXPECT_EQ(ran.Status, 0) << ran.Errors;
    EXPECT_EQ(ran.Output, "wrote 001 GET users 2.http\n");
    EXPECT_NE(ran.Errors.find("note: 001 GET users.http: there already: written as 001 GET users "
                              "2.http"),
              std::string::npos)
        << ran.Errors;
}

TEST(KorvaneImport, ASourceOfNoKnownKindOrAMissingArgumentFailsWithStatus2) {
    TempFolder temp;
    const fs::path errors = temp.Path() / "errors.txt";
    const fs::path text = temp.Write("notes.txt", "just some words\n");

    Ran ran = RunImport({text.string(), (temp.Path() / "out").string()}, errors);
    EXPECT_EQ(ran.Status, 2);
    EXPECT_EQ(ran.Errors, "korvane-import: " + text.string() +
                              ": not a Postman collection, an Insomnia export, an OpenAPI "
                              "description or a HAR file\n");
    EXPECT_FALSE(fs::exists(temp.Path() / "out"));

    ran = RunImport({text.string()}, errors);
    EXPECT_EQ(ran.Status, 2);
    EXPECT_EQ(ran.Errors, "korvane-import: a source and a destination folder are needed\n"
                          "Try 'korvane-import --help'.\n");
}

} // namespace
