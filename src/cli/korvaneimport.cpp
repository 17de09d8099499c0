// korvane-import: another tool's collection (Postman, Insomnia, OpenAPI, HAR) as request files
// in a folder, with the parts that could not be converted listed.

#include "httpfile/bodyfiles.h"
#include "import/collectionformat.h"
#include "import/importwriter.h"
#include "import/postmancollection.h"
#include "text/failure.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view HelpText =
    "Usage: korvane-import [--dry-run] SOURCE DEST_FOLDER [ENVIRONMENT_FILE...]\n"
    "Converts SOURCE, a Postman collection (v2.0 or v2.1), an Insomnia export (v4 JSON or v5\n"
    "YAML), an OpenAPI 3.0 or 3.1 description (JSON or YAML) or a HAR 1.2 file, into .http\n"
    "request files below DEST_FOLDER, one file per request and a folder per folder of the\n"
    "source. Postman environment files given after the folder become the folder's\n"
    "http-client.env.json and, for their secret values, http-client.private.env.json.\n"
    "\n"
    "Nothing is written over: a file or folder that is there already gives the new one the\n"
    "next free name. Each part of the source that could not be converted, or was changed on\n"
    "the way, is listed on standard error as \"note: WHERE: WHAT\"; the files written are\n"
    "listed on standard output.\n"
    "\n"
    "Options:\n"
    "  --dry-run  list what would be written and the notes, and write nothing\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the files were written (notes or not), 1 when writing failed\n"
    "midway, 2 for a wrong command line or a source that cannot be read or converted.\n";

enum ExitStatus { ExitSuccess = 0, ExitWriteFailed = 1, ExitUsageError = 2 };

int Fail(ExitStatus status, const std::string& message) {
    std::fprintf(stderr, "korvane-import: %s\n", message.c_str());
    return status;
}

int UsageError(const std::string& message) {
    Fail(ExitUsageError, message);
    std::fputs("Try 'korvane-import --help'.\n", stderr);
    return ExitUsageError;
}

std::string ReadSource(const std::string& path) {
    std::optional<std::string> text = ReadBodyFile(path);
    if (!text) {
        throw Failure(path + ": cannot be read");
    }
    return std::move(*text);
}

void PrintNotes(const std::vector<ImportNote>& notes) {
    for (const ImportNote& note : notes) {
        std::fprintf(stderr, "note: %s: %s\n", note.Where.c_str(), note.What.c_str());
    }
}

int Import(const std::vector<std::string>& arguments, bool dryRun) {
    ImportedCollection collection;
    try {
        collection = ReadCollection(ReadSource(arguments[0]), arguments[0]);
        for (std::size_t index = 2; index < arguments.size(); ++index) {
            AddPostmanEnvironment(ReadSource(arguments[index]), collection);
        }
    } catch (const Failure& failure) {
        return Fail(ExitUsageError, failure.Message());
    }
    PrintNotes(collection.Notes);
    if (dryRun) {
        for (const ImportedFile& file : collection.Files) {
            std::printf("would write %s\n", file.Path.c_str());
        }
        return ExitSuccess;
    }
    try {
        const ImportWriteReport report = WriteImportedCollection(collection, arguments[1]);
        PrintNotes(report.Renamed);
        for (const std::string& written : report.Written) {
            std::printf("wrote %s\n", written.c_str());
        }
        const std::size_t requests = collection.Files.size();
        const std::size_t notes = collection.Notes.size() + report.Renamed.size();
        std::fprintf(stderr, "Imported %zu request%s into %s; %zu note%s\n", requests,
                     requests == 1 ? "" : "s", arguments[1].c_str(), notes, notes == 1 ? "" : "s");
    } catch (const Failure& failure) {
        return Fail(ExitWriteFailed, failure.Message());
    }
    return ExitSuccess;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments;
    bool dryRun = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help") {
            std::fwrite(HelpText.data(), 1, HelpText.size(), stdout);
            return ExitSuccess;
        }
        if (argument == "--version") {
            std::puts("korvane-import " KORVANE_FILE_VERSION);
            return ExitSuccess;
        }
        if (argument == "--dry-run") {
            dryRun = true;
        } else if (argument.starts_with("--")) {
            return UsageError("unknown option " + std::string(argument));
        } else {
            arguments.emplace_back(argument);
        }
    }
    if (arguments.size() < 2) {
        return UsageError("a source and a destination folder are needed");
    }
    return Import(arguments, dryRun);
}
