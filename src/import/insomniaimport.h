#pragma once

#include "import/importedcollection.h"

#include <string_view>

// The requests of an Insomnia collection, one .http file each, its folders as folders: an
// export in JSON or YAML ("_type": "export", its resources linked by "parentId") or a
// collection file ("type: collection.insomnia.rest/5.0", a tree of "children"). Query
// parameters join the URL, sign-in becomes an Authorization header where it can, a folder's
// variables, headers and sign-in go into each request below it, and the base environment and
// sub-environments become the environment files; "{{ _.name }}" becomes "{{name}}". What has
// no place (template tags, scripts, settings, cookies, other kinds of request) is noted.
// Throws Failure for text that is neither.
ImportedCollection ReadInsomnia(std::string_view text);
