#pragma once

#include "import/importedcollection.h"
#include "import/postmanfields.h"

#include <string>
#include <utility>
#include <vector>

// A Postman request URL as a .http request line's URL, and the path variables it names.
struct PostmanUrl {
    // Path variables ":id" written as placeholders "{{id}}".
    std::string Url;
    // The path variables the collection gives a value, as file variables.
    std::vector<std::pair<std::string, std::string>> PathVariables;
};

// `url` is a string or an object; of an object the "raw" text is taken when there is one, else
// the URL is put together from its protocol, host, port, path, enabled query parameters and
// hash. Each disabled query parameter (left out of the URL Postman sends) gets a note at `where`.
PostmanUrl ConvertPostmanUrl(const PostmanJson& url, const std::string& where,
                             std::vector<ImportNote>& notes);
