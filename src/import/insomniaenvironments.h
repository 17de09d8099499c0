#pragma once

#include "import/importedcollection.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The variables of an Insomnia environment's data: nested objects as dotted names ("db.host",
// as "{{ _.db.host }}" reads them), numbers and true/false as they are, text with its
// templates turned into placeholders. A list or a null has no place in an environment file:
// each is noted at `where` and left out, and so is a template tag that stays as written.
std::vector<std::pair<std::string, nlohmann::ordered_json>>
InsomniaVariables(const nlohmann::ordered_json& data, const std::string& where,
                  std::vector<ImportNote>& notes);

struct InsomniaEnvironment {
    std::string Name;
    nlohmann::ordered_json Data;
    // Kept out of version control: its values go to the private environment file.
    bool Private = false;
};

// The collection's environment files: the base environment as "$shared", which every
// environment includes, beside its sub-environments; under its own name when it has none.
void AddInsomniaEnvironments(const InsomniaEnvironment& base,
                             const std::vector<InsomniaEnvironment>& subEnvironments,
                             ImportedCollection& collection);

// An environment of an export's resources or of a collection file: its name (`fallbackName`
// when it has none), its "data", and whether it or its "meta" is marked private.
InsomniaEnvironment InsomniaEnvironmentOf(const nlohmann::ordered_json& environment,
                                          std::string_view fallbackName);

// The environment files of an export's resources: an "environment" whose parent is another
// environment is a sub-environment; the others are base environments, merged into one, as
// several workspaces bring several.
void AddInsomniaExportEnvironments(const nlohmann::ordered_json& resources,
                                   ImportedCollection& collection);
