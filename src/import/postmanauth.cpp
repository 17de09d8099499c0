#include "import/postmanauth.h"

#include <map>
#include <string_view>

namespace {

std::string KindOf(const PostmanJson& auth) {
    return PostmanText(PostmanField(auth, "type"));
}

std::map<std::string, std::string> ParametersOf(const PostmanJson& auth) {
    std::map<std::string, std::string> parameters;
    for (auto& [key, value] : PostmanKeyValues(PostmanField(auth, KindOf(auth)))) {
        parameters.emplace(std::move(key), std::move(value));
    }
    return parameters;
}

std::string KindName(const std::string& kind) {
    static const std::map<std::string, std::string, std::less<>> Names = {
        {"oauth1", "OAuth 1.0"},
        {"oauth2", "OAuth 2.0"},
        {"digest", "Digest"},
        {"hawk", "Hawk"},
        {"awsv4", "AWS Signature"},
        {"ntlm", "NTLM"},
        {"akamai", "Akamai EdgeGrid"},
        {"edgegrid", "Akamai EdgeGrid"},
        {"jwt", "JWT"},
        {"asap", "ASAP"}};
    const auto found = Names.find(kind);
    return found == Names.end() ? std::string("\"").append(kind).append("\"") : found->second;
}

void AppendQueryParameter(std::string& url, const std::string& name, const std::string& value) {
    const std::size_t hash = url.find('#');
    const std::string parameter = std::string(name).append("=").append(value);
    const std::size_t at = hash == std::string::npos ? url.size() : hash;
    url.insert(at, std::string(url.find('?') < at ? "&" : "?").append(parameter));
}

} // namespace

bool InheritsPostmanAuth(const PostmanJson& auth) {
    return !auth.is_object() || KindOf(auth).empty() || KindOf(auth) == "inherit";
}

std::string PostmanAuthProblem(const PostmanJson& auth) {
    const std::string kind = KindOf(auth);
    if (InheritsPostmanAuth(auth) || kind == "noauth" || kind == "basic" || kind == "bearer") {
        return {};
    }
    if (kind == "apikey") {
        return ParametersOf(auth)["key"].empty()
                   ? "API key sign-in without a key name not converted"
                   : "";
    }
    return KindName(kind).append(" sign-in not converted");
}

void ApplyPostmanAuth(const PostmanJson& auth, RequestFileParts& request) {
    const std::string kind = KindOf(auth);
    auto parameters = ParametersOf(auth);
    if (kind == "basic") {
        request.Headers.push_back({"Authorization", std::string("Basic ")
                                                        .append(parameters["username"])
                                                        .append(":")
                                                        .append(parameters["password"])});
    } else if (kind == "bearer") {
        request.Headers.push_back(
            {"Authorization", std::string("Bearer ").append(parameters["token"])});
    } else if (kind == "apikey") {
        const std::string& name = parameters["key"];
        if (name.empty()) {
            return;
        }
        if (parameters["in"] == "query") {
            AppendQueryParameter(request.Url, name, parameters["value"]);
        } else {
            request.Headers.push_back({name, parameters["value"]});
        }
    }
}
