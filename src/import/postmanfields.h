#pragma once

#include "import/importedcollection.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The loosely typed values of a Postman collection: a field may be missing, null, a string or
// a number where another exporter wrote a string, and a list may be written as an object.
using PostmanJson = nlohmann::ordered_json;

// The member `key` of an object; null when `value` is no object or has no such member.
const PostmanJson& PostmanField(const PostmanJson& value, std::string_view key);

// A string as written, a number or true/false as its JSON text, anything else empty.
std::string PostmanText(const PostmanJson& value);

// A description: a string, or an object holding it in "content".
std::string PostmanDescription(const PostmanJson& description);

// Whether a list entry is switched off: "disabled": true, or "enabled": false.
bool PostmanDisabled(const PostmanJson& entry);

// The entries of a list of {"key": ..., "value": ...} objects (v2.1; "id" where an older
// exporter wrote no "key"), or of an object keyed by name (v2.0), in the order written; entries
// without a name are left out.
std::vector<std::pair<std::string, std::string>> PostmanKeyValues(const PostmanJson& list);

// The text with each line break replaced by a blank, for a line of a request file (a name, a
// header, a variable); a note at `where` says so when there was one.
std::string OnOneLine(std::string_view text, const std::string& where,
                      std::vector<ImportNote>& notes);
