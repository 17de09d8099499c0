#include "import/insomniaauth.h"

#include "import/insomniafields.h"
#include "import/jsonfields.h"
#include "text/asciitext.h"

#include <map>

namespace {

using Json = nlohmann::ordered_json;

std::string SignInKind(const std::string& type) {
    static const std::map<std::string, std::string, std::less<>> Kinds = {
        {"oauth2", "OAuth 2.0"}, {"oauth1", "OAuth 1.0"}, {"digest", "Digest"}, {"ntlm", "NTLM"},
        {"iam", "AWS IAM"},      {"hawk", "Hawk"},        {"asap", "ASAP"},     {"netrc", "Netrc"}};
    const auto found = Kinds.find(type);
    return found == Kinds.end() ? type : found->second;
}

void ConvertApiKey(const Json& authentication, RequestFileParts& request,
                   std::vector<std::pair<std::string, std::string>>& query,
                   InsomniaRequestContext& context) {
    const std::string key = context.Template(TextOf(authentication, "key"));
    const std::string value = context.Template(TextOf(authentication, "value"));
    const std::string addTo = TextOf(authentication, "addTo");
    if (key.empty() || HasBlankOrControl(key) || HasLineBreak(value)) {
        context.Note("API key left out: its name or value cannot stand in a request");
    } else if (addTo == "queryParams") {
        query.emplace_back(key, value);
    } else if (addTo == "cookie") {
        request.Headers.push_back({"Cookie", key + "=" + value});
    } else {
        request.Headers.push_back({key, value});
    }
}

} // namespace

bool InsomniaSignsIn(const Json& authentication) {
    const std::string type = TextOf(authentication, "type");
    return !type.empty() && type != "none" && type != "inherit";
}

void ConvertInsomniaAuthentication(const Json& authentication, RequestFileParts& request,
                                   std::vector<std::pair<std::string, std::string>>& query,
                                   InsomniaRequestContext& context) {
    if (!InsomniaSignsIn(authentication)) {
        return;
    }
    const std::string type = TextOf(authentication, "type");
    if (InsomniaTrue(authentication, "disabled")) {
        context.Note(SignInKind(type) + " sign-in switched off; left out");
    } else if (type == "basic") {
        request.Headers.push_back(
            {"Authorization", "Basic " + context.Template(TextOf(authentication, "username")) +
                                  ":" + context.Template(TextOf(authentication, "password"))});
    } else if (type == "bearer") {
        const std::string prefix = TextOf(authentication, "prefix");
        request.Headers.push_back(
            {"Authorization", (prefix.empty() ? "Bearer" : prefix) + " " +
                                  context.Template(TextOf(authentication, "token"))});
    } else if (type == "apikey") {
        ConvertApiKey(authentication, request, query, context);
    } else {
        context.Note(SignInKind(type) + " sign-in not converted");
    }
}
