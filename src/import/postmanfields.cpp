#include "import/postmanfields.h"

const PostmanJson& PostmanField(const PostmanJson& value, std::string_view key) {
    static const PostmanJson None;
    if (!value.is_object()) {
        return None;
    }
    const auto found = value.find(key);
    return found == value.end() ? None : *found;
}

std::string PostmanText(const PostmanJson& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number() || value.is_boolean()) {
        return value.dump();
    }
    return {};
}

std::string PostmanDescription(const PostmanJson& description) {
    return description.is_object() ? PostmanText(PostmanField(description, "content"))
                                   : PostmanText(description);
}

bool PostmanDisabled(const PostmanJson& entry) {
    const PostmanJson& disabled = PostmanField(entry, "disabled");
    const PostmanJson& enabled = PostmanField(entry, "enabled");
    return (disabled.is_boolean() && disabled.get<bool>()) ||
           (enabled.is_boolean() && !enabled.get<bool>());
}

std::vector<std::pair<std::string, std::string>> PostmanKeyValues(const PostmanJson& list) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (list.is_object()) {
        for (const auto& [key, value] : list.items()) {
            entries.emplace_back(key, PostmanText(value));
        }
    } else if (list.is_array()) {
        for (const PostmanJson& entry : list) {
            std::string key = PostmanText(PostmanField(entry, "key"));
            if (key.empty()) {
                key = PostmanText(PostmanField(entry, "id"));
            }
            if (!key.empty()) {
                entries.emplace_back(std::move(key), PostmanText(PostmanField(entry, "value")));
            }
        }
    }
    return entries;
}

std::string OnOneLine(std::string_view text, const std::string& where,
                      std::vector<ImportNote>& notes) {
    std::string line(text);
    bool changed = false;
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
            changed = true;
        }
    }
    if (changed) {
        notes.push_back({where, "line breaks replaced by blanks"});
    }
    return line;
}
