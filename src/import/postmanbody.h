#pragma once

#include "import/importedcollection.h"
#include "import/postmanfields.h"
#include "import/requestfiletext.h"

#include <string>
#include <vector>

// Adds a Postman request body to the request file: its text, and the Content-Type header its
// mode implies unless a header of the request gives one. Raw text as written; urlencoded and
// form-data fields encoded, disabled ones left out; GraphQL as {"query", "variables"} JSON; a
// file as a "< path" line. Whatever does not convert gets a note at `where`.
void ConvertPostmanBody(const PostmanJson& body, RequestFileParts& request,
                        const std::string& where, std::vector<ImportNote>& notes);
