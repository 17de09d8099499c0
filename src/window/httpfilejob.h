#pragma once

#include "environment/connectionsettings.h"
#include "environment/variables.h"
#include "httpfile/httpfile.h"
#include "request/requestjob.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConnectionPool;
class CookieJar;
class DialogSeam;
class HttpFileSession;

// The values "# @prompt" lines ask for, asked one after the other, the typing hidden for a
// name that looks secret; none once one is cancelled.
std::optional<VariableSet> AskPromptValues(const std::vector<PromptVariable>& prompts,
                                           DialogSeam& dialogs);

// The job that sends request `index` of `file` (read from `text`), after the requests it takes
// values from, keeping named answers in the file's session; `given` answers its prompts. The
// job owns copies of what it reads, so that the window may change them meanwhile; the requests
// send and keep the cookies of `cookies` and leave their connections in `connections` for the
// next.
RequestJob* MakeHttpFileJob(std::string text, std::shared_ptr<const HttpFile> file,
                            std::size_t index, std::shared_ptr<HttpFileSession> session,
                            const std::filesystem::path& fileFolder,
                            const VariableContext& variables, VariableSet given,
                            const ConnectionSettings& connection,
                            std::shared_ptr<CookieJar> cookies,
                            std::shared_ptr<ConnectionPool> connections);
