#pragma once

#include <string>
#include <vector>

// What an import makes of another tool's collection, before anything is written: request files
// by their paths below the destination folder, the environment files, and a note for each part
// that could not be converted or was changed on the way.
struct ImportedFile {
    // Relative to the destination folder, '/' between its parts, each part already a safe file
    // name (see SafeFileName); the writer still refuses any path that would leave the folder.
    std::string Path;
    std::string Text;
};

struct ImportNote {
    // Where in the source: "Users / Create user: auth", "entry 12: request body".
    std::string Where;
    // What happened to it: "OAuth 2.0 sign-in not converted", "disabled header kept as a
    // comment".
    std::string What;
};

struct ImportedCollection {
    std::vector<ImportedFile> Files;
    // The contents of http-client.env.json and http-client.private.env.json; empty when the
    // source gives no variables for them.
    std::string PublicEnvironment;
    std::string PrivateEnvironment;
    std::vector<ImportNote> Notes;
};
