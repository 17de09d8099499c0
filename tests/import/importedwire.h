#pragma once

#include "environment/environments.h"
#include "httpfile/httpfilesession.h"
#include "import/importedcollection.h"

#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// The bytes an imported request file puts on the wire: the file, with each "{host}" of its
// text standing for a fresh loopback recorder, is parsed and its one request sent, "< path"
// lines reading from `folder`, with the imported environment `environment` when one is named;
// in the bytes received, "{host}" stands for the recorder again.
inline std::string WireOf(const ImportedFile& file, const std::filesystem::path& folder,
                          const ImportedCollection* collection = nullptr,
                          const std::string& environment = "") {
    LoopbackServer server({OkAnswer("")});
    Environments environments;
    if (collection != nullptr) {
        if (!collection->PublicEnvironment.empty()) {
            WriteFile(folder / PublicEnvironmentFile,
                      WithHost(collection->PublicEnvironment, server));
        }
        if (!collection->PrivateEnvironment.empty()) {
            WriteFile(folder / PrivateEnvironmentFile,
                      WithHost(collection->PrivateEnvironment, server));
        }
        environments = LoadEnvironments(folder);
        EXPECT_EQ(environments.Problems, std::vector<std::string>());
    }
    const HttpFile parsed = ParseHttpFile(WithHost(file.Text, server));
    if (parsed.Requests.size() != 1u) {
        ADD_FAILURE() << file.Path << " holds " << parsed.Requests.size() << " requests";
        return {};
    }
    HttpFileSession session;
    const HttpFileSendContext context{
        folder,      environment.empty() ? nullptr : environments.Find(environment),
        environment, folder,
        nullptr,     nullptr,
        {}};
    const HttpFileOutcome outcome = SendHttpFileRequest(parsed, 0, session, context);
    EXPECT_EQ(outcome.Parts.ErrorText, "") << file.Path;
    std::string wire = server.Request(0);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (std::size_t at; (at = wire.find(host)) != std::string::npos;) {
        wire.replace(at, host.size(), "{host}");
    }
    return wire;
}
