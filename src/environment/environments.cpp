#include "environment/environments.h"

#include "environment/jsonoutline.h"
#include "text/failure.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char SharedSection[] = "$shared";
// Keys of an environment that configure its connections rather than name variables.
constexpr char SslSection[] = "SSLConfiguration";
constexpr char ProxyKey[] = "proxy";
constexpr char SecuritySection[] = "Security";
constexpr char AuthSection[] = "Auth";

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

bool IsOneOf(const std::string& key, const auto& keys) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The beginning of a problem line: the file's name and the line.
std::string Where(const std::string& fileName, std::size_t line) {
    return fileName + ": line " + std::to_string(line) + ": ";
}

bool FillsPlaceholders(JsonKind kind) {
    return kind == JsonKind::String || kind == JsonKind::Number || kind == JsonKind::Boolean;
}

const char* KindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::Object:
        return "an object";
    case JsonKind::Array:
        return "an array";
    default:
        return "null";
    }
}

std::optional<std::string> SslShapeProblem(const std::string& fileName,
                                           const std::string& environment, const JsonMember& ssl) {
    if (ssl.Value.Kind != JsonKind::Object) {
        return Where(fileName, ssl.Line) + SslSection + " of \"" + environment +
               "\" must be an object";
    }
    for (const JsonMember& member : ssl.Value.Members) {
        if (IsOneOf(member.Name, SslFileKeys) && member.Value.Kind != JsonKind::String) {
            return Where(fileName, member.Line) + SslSection + "." + member.Name + " of \"" +
                   environment + "\" must be a file name";
        }
        if (IsOneOf(member.Name, SslSwitchKeys) && member.Value.Kind != JsonKind::Boolean) {
            return Where(fileName, member.Line) + SslSection + "." + member.Name + " of \"" +
                   environment + "\" must be true or false";
        }
    }
    return std::nullopt;
}

// "Security" holds "Auth", an object of sign-ins, each an object of settings.
std::optional<std::string> SecurityShapeProblem(const std::string& fileName,
                                                const std::string& environment,
                                                const JsonMember& security) {
    const std::string where = std::string(SecuritySection) + " of \"" + environment + "\"";
    if (security.Value.Kind != JsonKind::Object) {
        return Where(fileName, security.Line) + where + " must be an object";
    }
    for (const JsonMember& member : security.Value.Members) {
        if (member.Name != AuthSection) {
            continue;
        }
        if (member.Value.Kind != JsonKind::Object) {
            return Where(fileName, member.Line) + where + ": Auth must be an object of sign-ins";
        }
        for (const JsonMember& auth : member.Value.Members) {
            if (auth.Value.Kind != JsonKind::Object) {
                return Where(fileName, auth.Line) + where + ": Auth \"" + auth.Name +
                       "\" must be an object of settings";
            }
        }
    }
    return std::nullopt;
}

// Checks the shape that keeps a file from being read (an object of objects; SSLConfiguration
// and proxy as they must be) and names the first offence. A variable's value is the
// variable's own problem.
std::optional<std::string> ShapeProblem(const std::string& fileName, const JsonOutline& document) {
    if (document.Kind != JsonKind::Object) {
        return Where(fileName, document.Line) +
               "the file must hold one JSON object of environments";
    }
    for (const JsonMember& environment : document.Members) {
        if (environment.Value.Kind != JsonKind::Object) {
            return Where(fileName, environment.Line) + "environment \"" + environment.Name +
                   "\" must be an object of variables";
        }
        for (const JsonMember& entry : environment.Value.Members) {
            if (entry.Name == SslSection) {
                if (std::optional<std::string> problem =
                        SslShapeProblem(fileName, environment.Name, entry)) {
                    return problem;
                }
            } else if (entry.Name == ProxyKey && entry.Value.Kind != JsonKind::String) {
                return Where(fileName, entry.Line) + "proxy of \"" + environment.Name +
                       "\" must be a URL";
            } else if (entry.Name == SecuritySection) {
                if (std::optional<std::string> problem =
                        SecurityShapeProblem(fileName, environment.Name, entry)) {
                    return problem;
                }
            }
        }
    }
    return std::nullopt;
}

// The connection settings of one environment of one file, its shape checked.
PartialSettings SettingsOf(const JsonOutline& environment) {
    PartialSettings settings;
    for (const JsonMember& entry : environment.Members) {
        if (entry.Name == ProxyKey) {
            settings.Proxy = entry.Value.Text;
        }
        if (entry.Name != SslSection) {
            continue;
        }
        for (const JsonMember& member : entry.Value.Members) {
            const std::string& text = member.Value.Text;
            if (member.Name == "verifyHostCertificate") {
                settings.VerifyHostCertificate = text == "true";
            } else if (member.Name == "hasCertificatePassphrase") {
                settings.HasCertificatePassphrase = text == "true";
            } else if (member.Name == "caCertificate") {
                settings.CaCertificate = text;
            } else if (member.Name == "clientCertificate") {
                settings.ClientCertificate = text;
            } else if (member.Name == "clientCertificateKey") {
                settings.ClientCertificateKey = text;
            }
        }
    }
    return settings;
}

// What one pass over the files gathers besides the variables.
struct Gathered {
    VariableSet Shared;
    PartialSettings SharedSettings;
    std::map<std::string, PartialSettings> Settings;
    AuthEntries SharedAuth;
};

// Adds an environment's sign-ins over those gathered: a setting a later file gives replaces
// the earlier one of the same sign-in.
void MergeAuth(AuthEntries& into, const JsonOutline& environment) {
    for (const JsonMember& entry : environment.Members) {
        if (entry.Name != SecuritySection) {
            continue;
        }
        for (const JsonMember& section : entry.Value.Members) {
            if (section.Name != AuthSection) {
                continue;
            }
            for (const JsonMember& auth : section.Value.Members) {
                JsonOutline& merged = into[auth.Name];
                merged.Kind = JsonKind::Object;
                merged.Line = auth.Value.Line;
                for (const JsonMember& setting : auth.Value.Members) {
                    std::erase_if(merged.Members, [&](const JsonMember& earlier) {
                        return earlier.Name == setting.Name;
                    });
                    merged.Members.push_back(setting);
                }
            }
        }
    }
}

// A later file overrides an earlier one, key by key.
void MergeSettings(PartialSettings& into, const JsonOutline& environment) {
    PartialSettings later = SettingsOf(environment);
    later.FillIn(into);
    into = later;
}

// A variable whose value cannot fill a placeholder, reported where the file gives it.
struct ValueProblem {
    const VariableSet* Set;
    std::string Name;
    std::string Text;
};

// The variables of one environment of one file, over those of earlier files; the problems
// of values that cannot fill a placeholder are added to `problems`.
void Merge(VariableSet& into, const std::string& fileName, const std::string& environment,
           JsonOutline& variables, bool isPrivate, std::vector<ValueProblem>& problems) {
    for (JsonMember& entry : variables.Members) {
        if (entry.Name == SslSection || entry.Name == ProxyKey || entry.Name == SecuritySection) {
            continue;
        }
        Variable variable{{}, isPrivate, {}};
        if (FillsPlaceholders(entry.Value.Kind)) {
            variable.Value = std::move(entry.Value.Text);
        } else {
            variable.Problem = Where(fileName, entry.Line) + "\"" + entry.Name + "\" in \"" +
                               environment + "\" is " + KindName(entry.Value.Kind) +
                               "; only text, numbers and true/false can fill a {{variable}}";
            problems.push_back({&into, entry.Name, variable.Problem});
        }
        into.insert_or_assign(std::move(entry.Name), std::move(variable));
    }
}

// Reads a file; none when it does not exist or, with `unreadable` set, cannot be read.
std::optional<std::string> ReadText(const fs::path& file, bool& unreadable) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    unreadable = !in && fs::exists(file, error);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    unreadable = in.bad();
    return std::move(text).str();
}

void AddFile(Environments& environments, Gathered& gathered, const fs::path& file) {
    const std::string fileName = file.filename().string();
    const auto unread = [&](const std::string& problem) {
        environments.Problems.push_back(problem);
        environments.UnreadFiles.push_back(problem);
    };
    bool unreadable = false;
    const std::optional<std::string> text = ReadText(file, unreadable);
    if (unreadable) {
        unread(fileName + ": cannot be read");
        return;
    }
    if (!text) {
        return;
    }
    // The objects of environments, of variables and SSLConfiguration's are kept, and a
    // sign-in's settings down to their custom parameters ("Security" > "Auth" > id > setting
    // > parameter > its value and use).
    std::variant<JsonOutline, JsonOutlineError> outline = ReadJsonOutline(*text, 8);
    if (const auto* error = std::get_if<JsonOutlineError>(&outline)) {
        unread(Where(fileName, error->Line) + "not valid JSON");
        return;
    }
    JsonOutline& document = std::get<JsonOutline>(outline);
    if (const std::optional<std::string> problem = ShapeProblem(fileName, document)) {
        unread(*problem);
        return;
    }
    const bool isPrivate = fileName == PrivateEnvironmentFile;
    std::vector<ValueProblem> problems;
    for (JsonMember& environment : document.Members) {
        const std::string& name = environment.Name;
        if (name == SharedSection) {
            MergeSettings(gathered.SharedSettings, environment.Value);
            MergeAuth(gathered.SharedAuth, environment.Value);
            Merge(gathered.Shared, fileName, name, environment.Value, isPrivate, problems);
            continue;
        }
        auto set = environments.Sets.find(name);
        if (set == environments.Sets.end()) {
            environments.Names.push_back(name);
            set = environments.Sets.emplace(name, VariableSet()).first;
        }
        MergeSettings(gathered.Settings[name], environment.Value);
        MergeAuth(environments.Auth[name], environment.Value);
        Merge(set->second, fileName, name, environment.Value, isPrivate, problems);
    }
    // A name the file gives again later takes the later value, and only its problem counts.
    for (const ValueProblem& problem : problems) {
        if (problem.Set->at(problem.Name).Problem == problem.Text) {
            environments.Problems.push_back(problem.Text);
        }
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
        variables.insert(gathered.Shared.begin(), gathered.Shared.end());
        PartialSettings settings = gathered.Settings[name];
        settings.FillIn(gathered.SharedSettings);
        environments.Connections[name] = settings.Settings();
        AuthEntries& auth = environments.Auth[name];
        auth.insert(gathered.SharedAuth.begin(), gathered.SharedAuth.end());
    }
    return environments;
}

bool IsEnvironmentFileName(std::string_view fileName) {
    return fileName == PublicEnvironmentFile || fileName == PrivateEnvironmentFile;
}

Environments LoadEnvironments(const fs::path& folder) {
    return LoadEnvironmentFiles({folder / PublicEnvironmentFile, folder / PrivateEnvironmentFile});
}

std::variant<ChosenEnvironment, EnvironmentFailure> SelectEnvironment(const Environments& loaded,
                                                                      const std::string& name) {
    if (!loaded.UnreadFiles.empty()) {
        return EnvironmentFailure{EnvironmentFailure::Cause::FileNotRead,
                                  loaded.UnreadFiles.front()};
    }
    const VariableSet* variables = loaded.Find(name);
    if (variables == nullptr) {
        return EnvironmentFailure{EnvironmentFailure::Cause::NotDefined,
                                  "Environment \"" + name +
                                      "\" is not defined in the environment files"};
    }
    const auto auth = loaded.Auth.find(name);
    return ChosenEnvironment{*variables, loaded.ConnectionOf(name),
                             auth == loaded.Auth.end() ? AuthEntries() : auth->second};
}

std::variant<ChosenEnvironment, EnvironmentFailure> ReadEnvironment(const fs::path& folder,
                                                                    const std::string& name) {
    return SelectEnvironment(LoadEnvironments(folder), name);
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
