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
// Keys of an environment that configure its connections rather than name variables.
constexpr char SslSection[] = "SSLConfiguration";
constexpr char ProxyKey[] = "proxy";

// The connection settings one file gives an environment; later files fill in or override
// key by key, "$shared" fills in what an environment leaves open.
struct PartialSettings {
    std::optional<bool> VerifyHostCertificate;
    std::optional<std::string> CaCertificate;
    std::optional<std::string> ClientCertificate;
    std::optional<std::string> ClientCertificateKey;
    std::optional<bool> HasCertificatePassphrase;
    std::optional<std::string> Proxy;

    void FillIn(const PartialSettings& other) {
        Take(VerifyHostCertificate, other.VerifyHostCertificate);
        Take(CaCertificate, other.CaCertificate);
        Take(ClientCertificate, other.ClientCertificate);
        Take(ClientCertificateKey, other.ClientCertificateKey);
        Take(HasCertificatePassphrase, other.HasCertificatePassphrase);
        Take(Proxy, other.Proxy);
    }

    ConnectionSettings Settings() const {
        ConnectionSettings settings;
        settings.VerifyHostCertificate = VerifyHostCertificate.value_or(true);
        settings.CaCertificate = CaCertificate.value_or("");
        settings.ClientCertificate = ClientCertificate.value_or("");
        settings.ClientCertificateKey = ClientCertificateKey.value_or("");
        settings.HasCertificatePassphrase = HasCertificatePassphrase.value_or(false);
        settings.Proxy = Proxy.value_or("");
        return settings;
    }

private:
    template <typename T> static void Take(std::optional<T>& into, const std::optional<T>& from) {
        if (!into) {
            into = from;
        }
    }
};

// The file-valued and switch-valued keys of SSLConfiguration; any other key is ignored.
constexpr const char* SslFileKeys[] = {"clientCertificate", "clientCertificateKey",
                                       "caCertificate"};
constexpr const char* SslSwitchKeys[] = {"verifyHostCertificate", "hasCertificatePassphrase"};

std::optional<std::string> SslShapeProblem(const std::string& environment, const Json& ssl) {
    if (!ssl.is_object()) {
        return std::string(SslSection) + " of \"" + environment + "\" must be an object";
    }
    for (const char* key : SslFileKeys) {
        if (ssl.contains(key) && !ssl[key].is_string()) {
            return std::string(SslSection) + "." + key + " of \"" + environment +
                   "\" must be a file name";
        }
    }
    for (const char* key : SslSwitchKeys) {
        if (ssl.contains(key) && !ssl[key].is_boolean()) {
            return std::string(SslSection) + "." + key + " of \"" + environment +
                   "\" must be true or false";
        }
    }
    return std::nullopt;
}

template <typename T> std::optional<T> Optional(const Json& object, const char* key) {
    return object.contains(key) ? std::optional<T>(object[key].get<T>()) : std::nullopt;
}

PartialSettings SettingsOf(const Json& environment) {
    PartialSettings settings;
    if (environment.contains(SslSection)) {
        const Json& ssl = environment[SslSection];
        settings.VerifyHostCertificate = Optional<bool>(ssl, "verifyHostCertificate");
        settings.CaCertificate = Optional<std::string>(ssl, "caCertificate");
        settings.ClientCertificate = Optional<std::string>(ssl, "clientCertificate");
        settings.ClientCertificateKey = Optional<std::string>(ssl, "clientCertificateKey");
        settings.HasCertificatePassphrase = Optional<bool>(ssl, "hasCertificatePassphrase");
    }
    settings.Proxy = Optional<std::string>(environment, ProxyKey);
    return settings;
}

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
            if (variable == SslSection) {
                if (std::optional<std::string> problem = SslShapeProblem(name, value)) {
                    return problem;
                }
            } else if (variable == ProxyKey && !value.is_string()) {
                return "proxy of \"" + name + "\" must be a URL";
            } else if (!ValueText(value)) {
                return "variable \"" + variable + "\" of \"" + name +
                       "\" must be a string, a number or a boolean";
            }
        }
    }
    return std::nullopt;
}

void Merge(VariableSet& into, const Json& variables, bool isPrivate) {
    for (const auto& [name, value] : variables.items()) {
        if (name != SslSection && name != ProxyKey) {
            into[name] = {*ValueText(value), isPrivate};
        }
    }
}

// What one pass over the files gathers besides the variables.
struct Gathered {
    VariableSet Shared;
    PartialSettings SharedSettings;
    std::map<std::string, PartialSettings> Settings;
};

// A later file overrides an earlier one, key by key.
void MergeSettings(PartialSettings& into, const Json& environment) {
    PartialSettings later = SettingsOf(environment);
    later.FillIn(into);
    into = later;
}

void AddFile(Environments& environments, Gathered& gathered, const fs::path& file) {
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
            Merge(gathered.Shared, variables, isPrivate);
            MergeSettings(gathered.SharedSettings, variables);
            continue;
        }
        if (std::find(environments.Names.begin(), environments.Names.end(), name) ==
            environments.Names.end()) {
            environments.Names.push_back(name);
        }
        Merge(environments.Sets[name], variables, isPrivate);
        MergeSettings(gathered.Settings[name], variables);
    }
}

} // namespace

const VariableSet* Environments::Find(const std::string& name) const {
    const auto found = Sets.find(name);
    return found == Sets.end() ? nullptr : &found->second;
}

ConnectionSettings Environments::ConnectionOf(const std::string& name) const {
    const auto found = Connections.find(name);
    return found == Connections.end() ? ConnectionSettings() : found->second;
}

Environments LoadEnvironmentFiles(const std::vector<fs::path>& files) {
    Environments environments;
    Gathered gathered;
    for (const fs::path& file : files) {
        AddFile(environments, gathered, file);
    }
    // Shared variables and settings fill in what an environment does not define itself.
    for (auto& [name, variables] : environments.Sets) {
        for (const auto& [variable, value] : gathered.Shared) {
            variables.emplace(variable, value);
        }
        PartialSettings settings = gathered.Settings[name];
        settings.FillIn(gathered.SharedSettings);
        environments.Connections[name] = settings.Settings();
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
