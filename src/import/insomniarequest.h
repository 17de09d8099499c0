#pragma once

#include "import/insomniarequestcontext.h"
#include "import/requestfiletext.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an Insomnia folder hands down to each request below it.
struct InsomniaInherited {
    std::vector<std::pair<std::string, std::string>> Variables;
    // The nearest folder's sign-in; an empty object when no folder above signs in.
    nlohmann::ordered_json Authentication = nlohmann::ordered_json::object();
    std::vector<RequestFileParts::Header> Headers;
};

// Adds the headers of a request or a folder to `into`: switched-off ones as comments; one
// whose name or value cannot stand on a header line is noted and left out.
void ReadInsomniaHeaders(const nlohmann::ordered_json& headers,
                         std::vector<RequestFileParts::Header>& into,
                         InsomniaRequestContext& context);

// One request as the parts of its file: the folders' variables, headers and sign-in before
// its own, path parameters as file variables, query parameters joined to the URL, scripts as
// comment lines, and a note for each setting that sending does not follow. None, and a note,
// when its method and URL cannot stand on a request line.
std::optional<RequestFileParts> ReadInsomniaRequest(const nlohmann::ordered_json& request,
                                                    const InsomniaInherited& inherited,
                                                    InsomniaRequestContext& context);
