#include "import/openapibody.h"

#include "import/importnames.h"
#include "import/jsonfields.h"
#include "import/openapiexample.h"
#include "import/openapireference.h"
#include "import/requestfiletext.h"
#include "text/asciitext.h"

#include <iterator>
#include <optional>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view BinaryBodyFile = "./body.bin";

// "application/json" of "Application/JSON; charset=utf-8".
std::string Essence(const std::string& mediaType) {
    std::string essence = ToLowerAscii(mediaType.substr(0, mediaType.find(';')));
    const std::size_t first = essence.find_first_not_of(" \t");
    const std::size_t last = essence.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : essence.substr(first, last - first + 1);
}

bool IsJson(const std::string& essence) {
    return essence == "application/json" || essence.ends_with("+json");
}

// The key of the preferred media type in `content`.
std::string Preferred(const Json& content) {
    for (const auto& wanted : {"application/json", "application/x-www-form-urlencoded",
                               "multipart/form-data", "text/"}) {
        for (const auto& [type, media] : content.items()) {
            const std::string essence = Essence(type);
            if (essence == wanted ||
                (std::string_view(wanted) == "text/" && essence.starts_with(wanted))) {
                return type;
            }
        }
    }
    return content.begin().key();
}

// Text as a form field or a part holds it: strings as they are, anything else as JSON.
std::string FieldText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump();
}

const Json& Resolved(const Json& value, const Json& document) {
    static const Json None;
    const ResolvedReference resolved = ResolveReference(document, value);
    return resolved.Value != nullptr ? *resolved.Value : None;
}

std::optional<Json> GivenExample(const Json& media, const Json& document,
                                 std::vector<std::string>& problems) {
    if (const Json* example = Field(media, "example")) {
        return *example;
    }
    const Json* examples = Field(media, "examples");
    if (examples == nullptr || !examples->is_object() || examples->empty()) {
        return std::nullopt;
    }
    if (examples->size() > 1) {
        std::string others;
        for (auto other = std::next(examples->begin()); other != examples->end(); ++other) {
            others.append(others.empty() ? "" : ", ").append(other.key());
        }
        problems.push_back(std::string("examples not used: ").append(others));
    }
    const Json& first = Resolved(examples->begin().value(), document);
    if (const Json* value = Field(first, "value")) {
        return *value;
    }
    if (const Json* external = Field(first, "externalValue")) {
        problems.push_back(std::string("example at ")
                               .append(FieldText(*external))
                               .append(" not fetched; one made from the schema instead"));
    }
    return std::nullopt;
}

// Whether a property of a multipart schema is a file: binary or base64 text, or (3.1) text
// with a content media type.
bool IsFileProperty(const Json& property, const Json& document) {
    const Json& schema = Resolved(property, document);
    if (!schema.is_object()) {
        return false;
    }
    if (schema.contains("items") && TextField(schema, "type") == "array") {
        return IsFileProperty(schema["items"], document);
    }
    const std::string format = TextField(schema, "format");
    return format == "binary" || format == "base64" || schema.contains("contentMediaType");
}

std::string PartContentType(const Json& media, const std::string& name) {
    const Json* encoding = Field(media, "encoding");
    const Json* part = encoding != nullptr ? Field(*encoding, name) : nullptr;
    return part != nullptr ? TextField(*part, "contentType") : std::string();
}

std::string MultipartText(const Json& example, const Json& media, const Json& document,
                          std::vector<std::string>& problems) {
    const Json* schemaField = Field(media, "schema");
    const Json& schema = schemaField != nullptr ? Resolved(*schemaField, document) : media;
    const Json* properties = Field(schema, "properties");
    std::vector<MultipartField> parts;
    for (const auto& [name, value] : example.items()) {
        MultipartField part{name, FieldText(value), false, {}, PartContentType(media, name)};
        const Json* property = properties != nullptr ? Field(*properties, name) : nullptr;
        if (property != nullptr && IsFileProperty(*property, document)) {
            part.IsFile = true;
            part.FileName = SafeFileName(name, "file");
            part.Value = "./" + part.FileName;
            problems.push_back(std::string("file part \"")
                                   .append(name)
                                   .append("\" reads ")
                                   .append(part.Value)
                                   .append(": put the file there"));
        }
        parts.push_back(std::move(part));
    }
    return MultipartBody(parts);
}

std::string UrlEncodedText(const Json& example) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [name, value] : example.items()) {
        fields.emplace_back(name, FieldText(value));
    }
    return UrlEncodedBody(fields);
}

bool IsBinarySchema(const Json& media, const Json& document) {
    const Json* schema = Field(media, "schema");
    if (schema == nullptr) {
        return true;
    }
    const Json& resolved = Resolved(*schema, document);
    return TextField(resolved, "format") == "binary" ||
           Field(resolved, "contentMediaType") != nullptr ||
           TextField(resolved, "contentEncoding") == "base64";
}

} // namespace

OpenApiBody BodyOf(const nlohmann::ordered_json& requestBody,
                   const nlohmann::ordered_json& document) {
    OpenApiBody body;
    const ResolvedReference resolved = ResolveReference(document, requestBody);
    if (resolved.Value == nullptr) {
        body.Problems.push_back(resolved.Problem + "; request body left out");
        return body;
    }
    const Json* content = Field(*resolved.Value, "content");
    if (content == nullptr || !content->is_object() || content->empty()) {
        return body;
    }
    const std::string type = Preferred(*content);
    for (const auto& [other, media] : content->items()) {
        if (other != type) {
            body.Problems.push_back(std::string("media type ").append(other).append(" not used"));
        }
    }
    const std::string essence = Essence(type);
    const Json& media = Resolved((*content)[type], document);
    body.ContentType = essence == "multipart/form-data"      ? MultipartContentType()
                       : type.find('*') != std::string::npos ? std::string()
                                                             : type;
    if (body.ContentType.empty()) {
        body.Problems.push_back(std::string("media type ")
                                    .append(type)
                                    .append(" names no single type; no Content-Type sent"));
    }
    std::optional<Json> example = GivenExample(media, document, body.Problems);
    if (!example && !IsJson(essence) && !essence.starts_with("text/") &&
        essence != "application/x-www-form-urlencoded" && essence != "multipart/form-data" &&
        IsBinarySchema(media, document)) {
        body.Text = std::string("< ").append(BinaryBodyFile);
        body.Problems.push_back(std::string("binary body reads ")
                                    .append(BinaryBodyFile)
                                    .append(": put the file there"));
        return body;
    }
    if (!example) {
        const Json* schema = Field(media, "schema");
        example = schema != nullptr ? ExampleFromSchema(*schema, document, body.Problems)
                                    : Json::object();
    }
    if (essence == "multipart/form-data" && example->is_object()) {
        body.Text = MultipartText(*example, media, document, body.Problems);
    } else if (essence == "application/x-www-form-urlencoded" && example->is_object()) {
        body.Text = UrlEncodedText(*example);
    } else if (example->is_string() &&
               (!IsJson(essence) || Json::accept(example->get<std::string>()))) {
        body.Text = example->get<std::string>();
    } else {
        body.Text = example->dump(2);
        if (!IsJson(essence)) {
            body.Problems.push_back(
                std::string("example for ").append(type).append(" written as JSON"));
        }
    }
    return body;
}
