#pragma once

#include "environment/connectionsettings.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The environments of a project: named sets of variables read from the environment files
// that several HTTP tools share, so that one request file serves dev, staging and production.

// The committed file, and the one for secrets that stays out of version control.
inline constexpr char PublicEnvironmentFile[] = "http-client.env.json";
inline constexpr char PrivateEnvironmentFile[] = "http-client.private.env.json";

struct Variable {
    std::string Value;
    // Came from the private file: shown masked.
    bool Private = false;
};

using VariableSet = std::map<std::string, Variable>;

struct Environments {
    // Environment names in the order the files give them, the public file's first.
    std::vector<std::string> Names;
    // Each environment's variables, "$shared" and the private file's values merged in.
    std::map<std::string, VariableSet> Sets;
    // Each environment's connection settings: its "SSLConfiguration" and "proxy", file names
    // as written.
    std::map<std::string, ConnectionSettings> Connections;
    // One line per file that could not be read: the file name, the line and what is wrong.
    std::vector<std::string> Problems;

    const VariableSet* Find(const std::string& name) const;
    // The defaults for an environment that configures nothing, or none.
    ConnectionSettings ConnectionOf(const std::string& name) const;
};

// The environments of the two files in folder; a missing file adds nothing.
Environments LoadEnvironments(const std::filesystem::path& folder);

// The environments of the given files, later files winning; a file named like the private
// one holds private values.
Environments LoadEnvironmentFiles(const std::vector<std::filesystem::path>& files);

// Example content for a new public or private environment file.
std::string ExampleEnvironmentFile(bool isPrivate);

// When folder lies in a git work tree, makes sure its .gitignore lists the private
// environment file, so that secrets stay out of version control. Throws Failure when the
// .gitignore cannot be written.
void KeepPrivateEnvironmentFileOutOfGit(const std::filesystem::path& folder);

// The nearest folder, from folder up to the file system's root, that holds an environment
// file; none when no folder does.
std::optional<std::filesystem::path> FindEnvironmentFolder(const std::filesystem::path& folder);
