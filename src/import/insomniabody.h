#pragma once

#include "import/insomniarequestcontext.h"
#include "import/requestfiletext.h"

#include <nlohmann/json.hpp>

// Adds an Insomnia request body ("mimeType" with "text", "params" or "fileName") to the request
// file: form fields percent-encoded or as multipart parts, switched-off ones left out; a
// GraphQL body's JSON as {"query", "variables"}; a file as a "< name" line for a file put next
// to the request file; other text as written, templates as placeholders. The body's type
// becomes the Content-Type header unless the request gives one. Whatever does not convert is
// noted.
void ConvertInsomniaBody(const nlohmann::ordered_json& body, RequestFileParts& request,
                         InsomniaRequestContext& context);
