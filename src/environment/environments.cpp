#include "environment/environments.h"

#include "text/failure.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr char SharedSection[] = "$shared";

// The line of a byte offset in text, counted from 1.
std::size_t LineOf(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// A variable's value as text: strings as they are, numbers and booleans as written.
std::optional<std::string> ValueText(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number() || value.is_boolean()) {
        return value.dump();
    }
    return std::nullopt;
}

// Checks the shape (an object of objects of plain values) and names the first offence.
std::optional<std::string> ShapeProblem(const Json& document) {
    if (!document.is_object()) {
        return "the file must hold one JSON object of environments";
    }
    for (const auto& [name, variables] : document.items()) {
        if (!variables.is_object()) {
            return "environment \"" + name + "\" must be an object of variables";
        }
        for (const auto& [variable, value] : variables.items()) {
            if (!ValueText(value)) {
                return "variable \"" + variable + "\" of \"" + name +
                       "\" must be a string, a number or a boolean";
            }
        }
    }
    return std::nullopt;
}

void Merge(VariableSet& into, const Json& variables, bool isPrivate) {
    for (const auto& [name, value] : variables.items()) {
        into[name] = {*ValueText(value), isPrivate};
    }
}

void AddFile(Environments& environments, VariableSet& shared, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string fileName = file.filename().string();
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        environments.Problems.push_back(
            fileName + ": line " + std::to_string(LineOf(text, error.byte)) + ": not valid JSON");
        return;
    }
    if (const std::optional<std::string> problem = ShapeProblem(document)) {
        environments.Problems.push_back(fileName + ": " + *problem);
        return;
    }
    const bool isPrivate = fileName == PrivateEnvironmentFile;
    for (const auto& [name, variables] : document.items()) {
        if (name == SharedSection) {
            Merge(shared, variables, isPrivate);
            continue;
        }
        if (std::find(environments.Names.begin(), environments.Names.end(), name) ==
            environments.Names.end()) {
            environments.Names.push_back(name);
        }
        Merge(environments.Sets[name], variables, isPrivate);
    }
}

} // namespace

const VariableSet* Environments::Find(const std::string& name) const {
    const auto found = Sets.find(name);
    return found == Sets.end() ? nullptr : &found->second;
}

Environments LoadEnvironmentFiles(const std::vector<fs::path>& files) {
    Environments environments;
    VariableSet shared;
    for (const fs::path& file : files) {
        AddFile(environments, shared, file);
    }
    // Shared variables fill in what an environment does not define itself.
    for (auto& [name, variables] : environments.Sets) {
        for (const auto& [variable, value] : shared) {
            variables.emplace(variable, value);
        }
    }
    return environments;
}

Environments LoadEnvironments(const fs::path& folder) {
    return LoadEnvironmentFiles({folder / PublicEnvironmentFile, folder / PrivateEnvironmentFile});
}

std::string ExampleEnvironmentFile(bool isPrivate) {
    if (isPrivate) {
        return "{\r\n  \"dev\": {\r\n    \"token\": \"\"\r\n  }\r\n}\r\n";
    }
    return "{\r\n  \"$shared\": {\r\n    \"version\": \"v1\"\r\n  },\r\n"
           "  \"dev\": {\r\n    \"baseUrl\": \"http://127.0.0.1:8080\"\r\n  },\r\n"
           "  \"staging\": {\r\n    \"baseUrl\": \"https://staging.example\"\r\n  }\r\n}\r\n";
}

void KeepPrivateEnvironmentFileOutOfGit(const fs::path& folder) {
    std::error_code error;
    bool inWorkTree = false;
    for (fs::path at = fs::absolute(folder, error); !inWorkTree; at = at.parent_path()) {
        inWorkTree = fs::exists(at / ".git", error);
        if (at == at.parent_path()) {
            break;
        }
    }
    if (!inWorkTree) {
        return;
    }
    const fs::path ignoreFile = folder / ".gitignore";
    std::string text;
    if (std::ifstream in(ignoreFile, std::ios::binary); in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == PrivateEnvironmentFile || line == std::string("/") + PrivateEnvironmentFile) {
            return;
        }
    }
    std::ofstream out(ignoreFile, std::ios::binary | std::ios::app);
    out << (text.empty() || text.back() == '\n' ? "" : "\n") << PrivateEnvironmentFile << "\n";
    if (!out.flush()) {
        throw Failure("Could not write " + ignoreFile.string());
    }
}

std::optional<fs::path> FindEnvironmentFolder(const fs::path& folder) {
    std::error_code error;
    for (fs::path at = fs::absolute(folder, error);; at = at.parent_path()) {
        if (fs::exists(at / PublicEnvironmentFile, error) ||
            fs::exists(at / PrivateEnvironmentFile, error)) {
            return at;
        }
        if (at == at.parent_path()) {
            return std::nullopt;
        }
    }
}
