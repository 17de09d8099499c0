#pragma once

#include "environment/connectionsettings.h"
#include "environment/variables.h"
#include "request/requestjob.h"

#include <filesystem>
#include <memory>
#include <string>

class ConnectionPool;
class CookieJar;
class HttpFileSession;

// The job that sends the request at a line (from 1) of a file of several requests, after the
// requests it takes values from, keeping named answers in the file's session; null when the
// line is in no request. The job owns copies of what it reads, so that the window may change
// them meanwhile; the requests send and keep the cookies of `cookies` and leave their
// connections in `connections` for the next.
RequestJob* MakeHttpFileJob(std::string text, int line, std::shared_ptr<HttpFileSession> session,
                            const std::filesystem::path& fileFolder,
                            const VariableContext& variables, const ConnectionSettings& connection,
                            std::shared_ptr<CookieJar> cookies,
                            std::shared_ptr<ConnectionPool> connections);
