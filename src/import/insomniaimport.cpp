#include "import/insomniaimport.h"

#include "import/boundedjson.h"
#include "import/boundedyaml.h"
#include "import/insomniaenvironments.h"
#include "import/insomniaexporttree.h"
#include "import/insomniatree.h"
#include "import/jsonfields.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Source = "Insomnia file";

bool InTreeOrRead(const std::string& type) {
    return type == "workspace" || type == "environment" || type == "cookie_jar" ||
           type == "request_group" || type == "request" || type == "websocket_request" ||
           type == "grpc_request";
}

void NoteUnusedResources(const Json& resources, ImportedCollection& collection) {
    std::map<std::string, std::size_t> counts;
    for (const Json& resource : resources) {
        const std::string type = TextOf(resource, "_type");
        if (type == "cookie_jar" && !ListOf(resource, "cookies").empty()) {
            collection.Notes.push_back(
                {std::string("cookie jar \"").append(TextOf(resource, "name")).append("\""),
                 "cookies not imported"});
        } else if (resource.contains("contents")) {
            // Every workspace has an API description document, most of them empty.
            if (!TextOf(resource, "contents").empty()) {
                collection.Notes.push_back(
                    {std::string("\"").append(TextOf(resource, "fileName")).append("\""),
                     "API description document not imported"});
            }
        } else if (!InTreeOrRead(type)) {
            ++counts[type];
        }
    }
    for (const auto& [type, count] : counts) {
        collection.Notes.push_back({std::string(Source), std::to_string(count) + " \"" + type +
                                                             "\" resources not imported"});
    }
}

void ReadExport(const Json& root, ImportedCollection& collection) {
    const auto resources = root.find("resources");
    if (resources == root.end() || !resources->is_array()) {
        throw Failure(std::string(Source).append(": an export without a \"resources\" list"));
    }
    InsomniaExportTree tree(*resources);
    ReadInsomniaItems(tree.Items(), collection);
    tree.NoteUnreached(collection);
    AddInsomniaExportEnvironments(*resources, collection);
    NoteUnusedResources(*resources, collection);
}

void ReadCollectionFile(const Json& root, ImportedCollection& collection) {
    ReadInsomniaItems(ListOf(root, "collection"), collection);
    const Json& environments = ObjectOf(root, "environments");
    std::vector<InsomniaEnvironment> subEnvironments;
    for (const Json& environment : ListOf(environments, "subEnvironments")) {
        subEnvironments.push_back(InsomniaEnvironmentOf(environment, "Environment"));
    }
    AddInsomniaEnvironments(InsomniaEnvironmentOf(environments, "Base Environment"),
                            subEnvironments, collection);
    if (!ListOf(ObjectOf(root, "cookieJar"), "cookies").empty()) {
        collection.Notes.push_back({"cookie jar", "cookies not imported"});
    }
    static const std::set<std::string, std::less<>> Read = {
        "type", "schema_version", "name", "meta", "collection", "cookieJar", "environments"};
    for (const auto& [key, value] : root.items()) {
        if (!Read.contains(key) && !value.is_null()) {
            collection.Notes.push_back({std::string(Source), "\"" + key + "\" not imported"});
        }
    }
}

Json ParseSource(std::string_view text) {
    const std::string_view start = TrimControls(text);
    // JSON is YAML too, but the JSON parser names the place of a fault more precisely.
    return start.starts_with('{') ? ParseBoundedJson(text, Source)
                                  : ParseBoundedYaml(text, Source, PlainScalars::AsText);
}

} // namespace

ImportedCollection ReadInsomnia(std::string_view text) {
    const Json root = ParseSource(text);
    const std::string type = root.is_object() ? TextOf(root, "type") : std::string();
    ImportedCollection collection;
    try {
        if (root.is_object() && TextOf(root, "_type") == "export") {
            ReadExport(root, collection);
        } else if (type.starts_with("collection.insomnia.rest/5")) {
            ReadCollectionFile(root, collection);
        } else {
            throw Failure(std::string(Source).append(
                ": neither an export (\"_type\": \"export\") nor a collection "
                "(\"type: collection.insomnia.rest/5.0\")"));
        }
    } catch (const nlohmann::json::exception& error) {
        // Text that is no valid UTF-8 cannot be written out as JSON again.
        throw Failure(std::string(Source).append(": ").append(error.what()));
    }
    return collection;
}
