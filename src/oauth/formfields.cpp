#include "oauth/formfields.h"

#include "text/percentencoding.h"

namespace {} // namespace

std::string FormText(const FormFields& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        if (!text.empty()) {
            text.push_back('&');
        }
        text.append(FormEncoded(name)).append("=").append(FormEncoded(value));
    }
    return text;
}

FormFields ReadFormText(std::string_view text) {
    FormFields fields;
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        const std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            fields.emplace_back(PercentDecoded(pair, true), std::string());
        } else {
            fields.emplace_back(PercentDecoded(pair.substr(0, equals), true),
                                PercentDecoded(pair.substr(equals + 1), true));
        }
    }
    return fields;
}

std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name) {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) {
            return value;
        }
    }
    return std::nullopt;
}
