#pragma once

#include "import/postmanfields.h"
#include "import/requestfiletext.h"

#include <string>

// Postman's sign-in settings ("auth") at a request, folder or collection. The parameters of a
// kind are a list of {"key", "value"} (v2.1) or an object keyed by name (v2.0).

// Whether the auth leaves the choice to the folder or collection above: none given, or
// "inherit".
bool InheritsPostmanAuth(const PostmanJson& auth);

// Empty when the kind converts (none, basic, bearer, API key), else what the note says:
// "OAuth 2.0 sign-in not converted".
std::string PostmanAuthProblem(const PostmanJson& auth);

// Adds what the auth sends: an Authorization header for basic and bearer, the header or query
// parameter an API key names. Other kinds add nothing (see PostmanAuthProblem).
void ApplyPostmanAuth(const PostmanJson& auth, RequestFileParts& request);
