#include "import/openapiexample.h"

#include "import/jsonfields.h"
#include "import/openapireference.h"

#include <algorithm>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

constexpr int MostDepth = 32;
constexpr int MostValues = 10000;

// The schema's type: "type" as text, or the first of a type array that is not "null" (as
// OpenAPI 3.1 writes a nullable type); else guessed from what the schema holds.
std::string TypeOf(const Json& schema) {
    const auto type = schema.find("type");
    if (type != schema.end() && type->is_string()) {
        return type->get<std::string>();
    }
    if (type != schema.end() && type->is_array()) {
        for (const Json& name : *type) {
            if (name.is_string() && name != "null") {
                return name.get<std::string>();
            }
        }
        return "null";
    }
    if (schema.contains("properties") || schema.contains("additionalProperties")) {
        return "object";
    }
    return schema.contains("items") ? "array" : "";
}

Json ExampleString(const std::string& format) {
    if (format == "date-time") {
        return "2024-01-01T00:00:00Z";
    }
    if (format == "date") {
        return "2024-01-01";
    }
    if (format == "time") {
        return "00:00:00";
    }
    if (format == "email") {
        return "user@example.com";
    }
    if (format == "uuid") {
        return "00000000-0000-0000-0000-000000000000";
    }
    if (format == "uri" || format == "url") {
        return "https://example.com";
    }
    return "string";
}

class ExampleMaker {
public:
    ExampleMaker(const Json& document, std::vector<std::string>& problems)
        : Document(document), Problems(problems) {}

    Json Make(const Json& schema, int depth) {
        if (++Values > MostValues) {
            Report(std::string("example cut off with {} after ")
                       .append(std::to_string(MostValues))
                       .append(" values"));
            return Json::object();
        }
        if (depth > MostDepth) {
            Report(std::string("schema nested deeper than ")
                       .append(std::to_string(MostDepth))
                       .append(" levels cut off with {}"));
            return Json::object();
        }
        if (!schema.is_object()) {
            return Json::object();
        }
        if (const auto own = GivenValue(schema)) {
            return *own;
        }
        if (schema.contains("$ref")) {
            return FromReference(schema, depth);
        }
        if (const auto all = schema.find("allOf"); all != schema.end() && all->is_array()) {
            return Merged(schema, *all, depth);
        }
        for (const char* key : {"oneOf", "anyOf"}) {
            if (const auto list = schema.find(key);
                list != schema.end() && list->is_array() && !list->empty()) {
                return Make(list->front(), depth + 1);
            }
        }
        return OfType(schema, depth);
    }

private:
    static std::optional<Json> GivenValue(const Json& schema) {
        for (const char* key : {"example", "default", "const"}) {
            if (const auto found = schema.find(key); found != schema.end()) {
                return *found;
            }
        }
        for (const char* key : {"examples", "enum"}) {
            if (const auto list = schema.find(key);
                list != schema.end() && list->is_array() && !list->empty()) {
                return list->front();
            }
        }
        return std::nullopt;
    }

    Json FromReference(const Json& schema, int depth) {
        const ResolvedReference resolved = ResolveReference(Document, schema);
        if (resolved.Value == nullptr) {
            Report(resolved.Problem + "; {} in its place");
            return Json::object();
        }
        if (std::ranges::find(Open, resolved.Reference) != Open.end()) {
            Report(std::string("recursive schema ").append(resolved.Reference) +
                   " cut off with {}");
            return Json::object();
        }
        Open.push_back(resolved.Reference);
        Json example = Make(*resolved.Value, depth + 1);
        Open.pop_back();
        return example;
    }

    // allOf: the objects of its schemas, and the schema's own properties, as one object.
    Json Merged(const Json& schema, const Json& all, int depth) {
        Json merged;
        Json own = schema;
        own.erase("allOf");
        if (!TypeOf(own).empty()) {
            merged = Make(own, depth + 1);
        }
        for (const Json& part : all) {
            Json example = Make(part, depth + 1);
            if (merged.is_object() && example.is_object()) {
                merged.update(example);
            } else if (merged.is_null()) {
                merged = std::move(example);
            }
        }
        return merged.is_null() ? Json::object() : merged;
    }

    Json OfType(const Json& schema, int depth) {
        const std::string type = TypeOf(schema);
        if (type == "object") {
            Json object = Json::object();
            if (const auto properties = schema.find("properties");
                properties != schema.end() && properties->is_object()) {
                for (const auto& [name, property] : properties->items()) {
                    if (!IsReadOnly(property)) {
                        object[name] = Make(property, depth + 1);
                    }
                }
            }
            return object;
        }
        if (type == "array") {
            Json array = Json::array();
            if (const auto items = schema.find("items"); items != schema.end()) {
                array.push_back(Make(*items, depth + 1));
            }
            return array;
        }
        if (type == "string") {
            return ExampleString(TextField(schema, "format"));
        }
        if (type == "integer" || type == "number") {
            return 0;
        }
        if (type == "boolean") {
            return true;
        }
        return type == "null" ? Json(nullptr) : Json::object();
    }

    // A read-only property comes in answers only; a reference is followed to see.
    bool IsReadOnly(const Json& property) const {
        const ResolvedReference resolved = ResolveReference(Document, property);
        const Json& schema = resolved.Value != nullptr ? *resolved.Value : property;
        const auto readOnly = schema.find("readOnly");
        return schema.is_object() && readOnly != schema.end() && *readOnly == true;
    }

    void Report(const std::string& problem) {
        if (std::ranges::find(Problems, problem) == Problems.end()) {
            Problems.push_back(problem);
        }
    }

    const Json& Document;
    std::vector<std::string>& Problems;
    std::vector<std::string> Open;
    int Values = 0;
};

} // namespace

nlohmann::ordered_json ExampleFromSchema(const nlohmann::ordered_json& schema,
                                         const nlohmann::ordered_json& document,
                                         std::vector<std::string>& problems) {
    return ExampleMaker(document, problems).Make(schema, 0);
}
