#pragma once

#include "import/insomniarequestcontext.h"
#include "import/requestfiletext.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// Whether an Insomnia request's or folder's "authentication" signs in: it names a type that is
// not "none" or "inherit".
bool InsomniaSignsIn(const nlohmann::ordered_json& authentication);

// Adds what the sign-in sends: an Authorization header for basic and bearer (with its
// "prefix"), the header, cookie or query parameter an API key names; a query parameter goes
// to `query`, which joins the URL after the request's own. A switched-off sign-in, another
// kind, or an API key that cannot stand in a request is noted instead.
void ConvertInsomniaAuthentication(const nlohmann::ordered_json& authentication,
                                   RequestFileParts& request,
                                   std::vector<std::pair<std::string, std::string>>& query,
                                   InsomniaRequestContext& context);
