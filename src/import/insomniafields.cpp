#include "import/insomniafields.h"

#include "import/jsonfields.h"

bool InsomniaTrue(const nlohmann::ordered_json& object, const std::string& key) {
    const auto found = object.find(key);
    return found != object.end() && (*found == true || *found == "true");
}

bool InsomniaFalse(const nlohmann::ordered_json& object, const std::string& key) {
    const auto found = object.find(key);
    return found != object.end() && (*found == false || *found == "false");
}

std::string InsomniaDescription(const nlohmann::ordered_json& item) {
    const std::string description = TextOf(item, "description");
    return description.empty() ? TextOf(ObjectOf(item, "meta"), "description") : description;
}

bool IsInsomniaFolder(const nlohmann::ordered_json& item) {
    return TextOf(item, "_type") == "request_group" || item.contains("children");
}
