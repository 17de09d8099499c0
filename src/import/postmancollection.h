#pragma once

#include "import/importedcollection.h"

#include <string_view>

// A Postman collection (v2.0 or v2.1, or either wrapped as {"collection": ...}): each folder a
// sub-folder, each request a .http file. Variables of the collection and its folders become the
// file variables of the files below them, auth is inherited from the nearest folder or the
// collection, and scripts are kept as comments. Throws Failure for a text that is not JSON, not
// such a collection, nested deeper than 512 levels or larger than 64 MB.
ImportedCollection ReadPostmanCollection(std::string_view json);

// Adds a Postman environment file's variables as an environment named after it: secret values
// to the private environment file, the others to the public one; a name given before gets a
// number ("Local 2"). Throws Failure for a text that is not JSON or not such an environment.
void AddPostmanEnvironment(std::string_view json, ImportedCollection& into);
