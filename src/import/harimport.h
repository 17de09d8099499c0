#pragma once

#include "import/importedcollection.h"

#include <string_view>

// The requests of a HAR 1.2 capture ("log.entries"), one .http file each, named after the
// method and the URL's path and numbered in the order of the capture ("001 GET users-42.http").
// Headers the sending writes itself and HTTP/2 pseudo-headers are left out, cookies become a
// Cookie header when none is there, a form body given as fields is written again; responses
// are not imported. Each such change is noted. Throws Failure for text that is not JSON or not
// a HAR capture.
ImportedCollection ReadHar(std::string_view json);
