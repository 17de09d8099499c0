#include "import/insomniaenvironments.h"

#include "import/insomniafields.h"
#include "import/insomniatemplates.h"
#include "import/jsonfields.h"

#include <set>

namespace {

using Json = nlohmann::ordered_json;

void Flatten(const Json& data, const std::string& prefix, const std::string& where,
             std::vector<ImportNote>& notes, std::vector<std::pair<std::string, Json>>& into) {
    for (const auto& [key, value] : data.items()) {
        const std::string name = prefix + key;
        if (value.is_object()) {
            Flatten(value, name + ".", where, notes, into);
        } else if (value.is_string()) {
            const InsomniaTemplateText text = FromInsomniaTemplate(value.get<std::string>());
            for (const std::string& tag : text.LeftAsWritten) {
                notes.push_back({where, std::string("variable \"")
                                            .append(name)
                                            .append("\": ")
                                            .append(tag)
                                            .append(" left as written; it is not filled in")});
            }
            into.emplace_back(name, text.Text);
        } else if (value.is_number() || value.is_boolean()) {
            into.emplace_back(name, value);
        } else {
            notes.push_back({where, std::string("variable \"")
                                        .append(name)
                                        .append(value.is_array() ? "\" is a list" : "\" is empty")
                                        .append("; left out")});
        }
    }
}

Json ObjectOfVariables(const std::vector<std::pair<std::string, Json>>& variables) {
    Json object = Json::object();
    for (const auto& [name, value] : variables) {
        object[name] = value;
    }
    return object;
}

} // namespace

std::vector<std::pair<std::string, Json>>
InsomniaVariables(const Json& data, const std::string& where, std::vector<ImportNote>& notes) {
    std::vector<std::pair<std::string, Json>> variables;
    if (data.is_object()) {
        Flatten(data, "", where, notes, variables);
    }
    return variables;
}

void AddInsomniaEnvironments(const InsomniaEnvironment& base,
                             const std::vector<InsomniaEnvironment>& subEnvironments,
                             ImportedCollection& collection) {
    Json publicFile = Json::object();
    Json privateFile = Json::object();
    const Json shared = ObjectOfVariables(InsomniaVariables(
        base.Data, std::string("environment \"").append(base.Name).append("\""), collection.Notes));
    if (!shared.empty()) {
        (base.Private ? privateFile : publicFile)[subEnvironments.empty() ? base.Name : "$shared"] =
            shared;
    }
    for (const InsomniaEnvironment& environment : subEnvironments) {
        const std::string where =
            std::string("environment \"").append(environment.Name).append("\"");
        (environment.Private ? privateFile : publicFile)[environment.Name] =
            ObjectOfVariables(InsomniaVariables(environment.Data, where, collection.Notes));
        if (environment.Private) {
            collection.Notes.push_back(
                {where, "private: its values are in the private environment file"});
        }
    }
    collection.PublicEnvironment = publicFile.empty() ? "" : publicFile.dump(2);
    collection.PrivateEnvironment = privateFile.empty() ? "" : privateFile.dump(2);
}

InsomniaEnvironment InsomniaEnvironmentOf(const Json& environment, std::string_view fallbackName) {
    const std::string name = TextOf(environment, "name");
    return {name.empty() ? std::string(fallbackName) : name, ObjectOf(environment, "data"),
            InsomniaTrue(environment, "isPrivate") ||
                InsomniaTrue(ObjectOf(environment, "meta"), "isPrivate")};
}

void AddInsomniaExportEnvironments(const Json& resources, ImportedCollection& collection) {
    std::set<std::string> environmentIds;
    for (const Json& resource : resources) {
        if (TextOf(resource, "_type") == "environment") {
            environmentIds.insert(TextOf(resource, "_id"));
        }
    }
    InsomniaEnvironment base{"Base Environment", Json::object()};
    std::vector<InsomniaEnvironment> subEnvironments;
    for (const Json& resource : resources) {
        if (TextOf(resource, "_type") != "environment") {
            continue;
        }
        if (environmentIds.contains(TextOf(resource, "parentId"))) {
            subEnvironments.push_back(InsomniaEnvironmentOf(resource, "Environment"));
        } else {
            const InsomniaEnvironment more = InsomniaEnvironmentOf(resource, base.Name);
            base.Data.update(more.Data);
            base.Private = base.Private || more.Private;
        }
    }
    AddInsomniaEnvironments(base, subEnvironments, collection);
}
