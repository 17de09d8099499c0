#pragma once

#include "import/importedcollection.h"

#include <string_view>

// Which tool's file a text is, told from its first bytes: the readers then check it whole.
enum class CollectionFormat { Postman, PostmanEnvironment, Insomnia, OpenApi, Har, Unknown };

CollectionFormat DetectCollectionFormat(std::string_view text);

// "a Postman collection", "a HAR file", ...: the format as messages name it.
std::string_view FormatName(CollectionFormat format);

// The collection of a Postman, Insomnia, OpenAPI or HAR file, whichever it is. `source` names
// the file in messages. Throws Failure for a file of none of these kinds, a Postman
// environment given as the source, or one its reader refuses.
ImportedCollection ReadCollection(std::string_view text, std::string_view source);
