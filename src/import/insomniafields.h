#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The loosely typed fields of an Insomnia collection: an export gives true and false where a
// YAML collection file may give them as text, and a file's description and id may sit in its
// "meta".

// Whether the member is true or the text "true".
bool InsomniaTrue(const nlohmann::ordered_json& object, const std::string& key);

// Whether the member is false or the text "false"; a missing member is neither.
bool InsomniaFalse(const nlohmann::ordered_json& object, const std::string& key);

// The description of a request or a folder: its own, else the one in its "meta".
std::string InsomniaDescription(const nlohmann::ordered_json& item);

// Whether an item of the tree is a folder: a "request_group" of an export, or an item of a
// collection file with "children".
bool IsInsomniaFolder(const nlohmann::ordered_json& item);
