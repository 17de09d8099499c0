#pragma once

#include "import/importedcollection.h"

#include <string_view>

// An OpenAPI 3.0 or 3.1 description, JSON or YAML, as request files: one per operation, in a
// folder named after its first tag, named after its summary, else its operationId, else
// "METHOD path". The URL is {{baseUrl}} and the path, its {parameters} as {{placeholders}}
// with a file variable where the description gives a value; required query parameters and
// those with an example go into the query, the others into comment lines; header and cookie
// parameters and the operation's sign-in become headers; the body is the example of the
// preferred media type (JSON, form, multipart, text, else the first), or one made from its
// schema. Each server is an environment with its baseUrl, the first named "default".
// Throws Failure when the text is not well formed or is no OpenAPI 3.0/3.1 description
// (Swagger 2.0 among them), naming what it is.
ImportedCollection ReadOpenApi(std::string_view text);
