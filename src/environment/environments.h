#pragma once

#include "environment/connectionsettings.h"
#include "environment/jsonoutline.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The environments of a project: named sets of variables read from the environment files
// that several HTTP tools share, so that one request file serves dev, staging and production.

// The committed file, and the one for secrets that stays out of version control.
inline constexpr char PublicEnvironmentFile[] = "http-client.env.json";
inline constexpr char PrivateEnvironmentFile[] = "http-client.private.env.json";

// Whether a file of that name is one of the two environment files.
bool IsEnvironmentFileName(std::string_view fileName);

struct Variable {
    std::string Value;
    // Came from the private file: shown masked.
    bool Private = false;
    // Set when the file gives no value that can fill a placeholder (null, an object, an
    // array): the problem line, such as "http-client.env.json: line 3: \"token\" in \"dev\" is
    // an object; only text, numbers and true/false can fill a {{variable}}". A request that
    // reads the variable fails with it; Value is empty.
    std::string Problem{};
};

using VariableSet = std::map<std::string, Variable>;

// The sign-ins an environment configures under "Security" > "Auth", by their ids, each an
// object of settings ("Type", "Grant Type", "Token URL", ...) as written, {{variables}} in
// its values unfilled. A later file, the private one, sets its own settings of an id over
// those of an earlier one, one by one.
using AuthEntries = std::map<std::string, JsonOutline>;

struct Environments {
    // Environment names in the order the files give them, the public file's first.
    std::vector<std::string> Names;
    // Each environment's variables, "$shared" and the private file's values merged in.
    std::map<std::string, VariableSet> Sets;
    // Each environment's connection settings: its "SSLConfiguration" and "proxy", file names
    // as written.
    std::map<std::string, ConnectionSettings> Connections;
    // Each environment's sign-ins, those of "$shared" merged in.
    std::map<std::string, AuthEntries> Auth;
    // One line per problem, each starting with the file name and, most of the time, the line:
    // the files that could not be read (their environments are not offered) and, in the files
    // that could, the variables that hold no value that can fill a placeholder.
    std::vector<std::string> Problems;
    // Those of Problems that kept a whole file from being read: not JSON, not of the shape
    // of environment files, not readable at all. While there is one, no environment is
    // chosen for sending (SelectEnvironment).
    std::vector<std::string> UnreadFiles;

    const VariableSet* Find(const std::string& name) const;
    // The defaults for an environment that configures nothing, or none.
    ConnectionSettings ConnectionOf(const std::string& name) const;
};

// The environments of the two files in folder; a missing file adds nothing.
Environments LoadEnvironments(const std::filesystem::path& folder);

// The environments of the given files, later files winning; a file named like the private
// one holds private values.
Environments LoadEnvironmentFiles(const std::vector<std::filesystem::path>& files);

// One environment as a request goes out with it.
struct ChosenEnvironment {
    // Its variables, "$shared" and the private file's values merged in.
    VariableSet Variables;
    // Its "SSLConfiguration" and "proxy", file names as written (see WithFilesIn).
    ConnectionSettings Connection;
    // Its sign-ins, "Security" > "Auth".
    AuthEntries Auth = {};
};

// Why an environment cannot be sent with; Text is what the user reads.
struct EnvironmentFailure {
    enum class Cause {
        // A file could not be read; Text is its problem line, such as
        // "http-client.private.env.json: line 4: not valid JSON".
        FileNotRead,
        // No file defines the name; Text is "Environment \"NAME\" is not defined in the
        // environment files".
        NotDefined,
    };
    Cause Why = Cause::FileNotRead;
    std::string Text;
};

// The environment `name` of what was loaded, or why a request cannot go out with it: a file
// that could not be read fails every environment, since the values it would give are unknown.
std::variant<ChosenEnvironment, EnvironmentFailure> SelectEnvironment(const Environments& loaded,
                                                                      const std::string& name);

// Reads the environment files of folder again, as right before a request is sent, and selects
// the environment `name` of them (SelectEnvironment).
std::variant<ChosenEnvironment, EnvironmentFailure>
ReadEnvironment(const std::filesystem::path& folder, const std::string& name);

// Example content for a new public or private environment file.
std::string ExampleEnvironmentFile(bool isPrivate);

// When folder lies in a git work tree, makes sure its .gitignore lists the private
// environment file, so that secrets stay out of version control. Throws Failure when the
// .gitignore cannot be written.
void KeepPrivateEnvironmentFileOutOfGit(const std::filesystem::path& folder);

// The nearest folder, from folder up to the file system's root, that holds an environment
// file; none when no folder does.
std::optional<std::filesystem::path> FindEnvironmentFolder(const std::filesystem::path& folder);
