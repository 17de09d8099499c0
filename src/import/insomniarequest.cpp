#include "import/insomniarequest.h"

#include "import/insomniaauth.h"
#include "import/insomniabody.h"
#include "import/insomniafields.h"
#include "import/jsonfields.h"
#include "text/asciitext.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// A name on the "###" line: line breaks and other control characters as blanks.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return text;
}

// Scripts and descriptions with lone CRs as line breaks, which the comment lines then keep.
std::string WithLineFeeds(std::string text) {
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
        if (at + 1 < text.size() && text[at + 1] == '\n') {
            text.erase(at, 1);
        } else {
            text[at] = '\n';
        }
    }
    return text;
}

// Reads one request into the parts of its file; the query parameters wait in Query until
// the sign-in has added its own.
class RequestReader {
public:
    explicit RequestReader(InsomniaRequestContext& context) : Context(context) {}

    std::optional<RequestFileParts> Read(const Json& request, const InsomniaInherited& inherited) {
        Parts.Name = OneLine(TextOf(request, "name"));
        Parts.Method = ToUpperAscii(TextOf(request, "method"));
        if (Parts.Method.empty()) {
            Parts.Method = "GET";
        }
        Parts.Description = WithLineFeeds(InsomniaDescription(request));
        for (const auto& [name, value] : inherited.Variables) {
            Parts.Variables.emplace_back(name, value);
        }
        ReadScripts(request);
        const std::string url = Context.Template(TextOf(request, "url"));
        if (url.empty() || HasLineBreak(url) || HasBlankOrControl(Parts.Method)) {
            Context.Note("left out: no URL and method that a request line can hold");
            return std::nullopt;
        }
        ReadPathParameters(request, url);
        ReadQueryParameters(request);
        for (const RequestFileParts::Header& header : inherited.Headers) {
            Parts.Headers.push_back(header);
        }
        ReadInsomniaHeaders(ListOf(request, "headers"), Parts.Headers, Context);
        ConvertInsomniaAuthentication(InsomniaSignsIn(ObjectOf(request, "authentication"))
                                          ? ObjectOf(request, "authentication")
                                          : inherited.Authentication,
                                      Parts, Query, Context);
        ConvertInsomniaBody(ObjectOf(request, "body"), Parts, Context);
        ReadSettings(request);
        JoinQuery();
        return std::move(Parts);
    }

private:
    void ReadScripts(const Json& request) {
        const Json& scripts = ObjectOf(request, "scripts");
        const std::pair<std::string, std::string> kinds[] = {
            {TextOf(request, "preRequestScript") + TextOf(scripts, "preRequest"),
             "Pre-request script (not converted):"},
            {TextOf(request, "afterResponseScript") + TextOf(scripts, "afterResponse"),
             "Test script (not converted):"}};
        for (const auto& [script, heading] : kinds) {
            if (TrimControls(script).empty()) {
                continue;
            }
            Parts.CommentLines.push_back(heading);
            Parts.CommentLines.push_back(WithLineFeeds(script));
            Context.Note(heading.substr(0, heading.find(" (")) +
                         " not converted; kept as comment lines");
        }
    }

    // "/users/:id" becomes "/users/{{id}}", its value a file variable.
    void ReadPathParameters(const Json& request, std::string url) {
        for (const Json& parameter : ListOf(request, "pathParameters")) {
            const std::string name = TextOf(parameter, "name");
            const std::string placeholder = ":" + name;
            std::size_t at = url.find(placeholder);
            if (name.empty() || at == std::string::npos) {
                continue;
            }
            for (; at != std::string::npos; at = url.find(placeholder, at + 1)) {
                url.replace(at, placeholder.size(), "{{" + name + "}}");
            }
            const std::string value = Context.Template(TextOf(parameter, "value"));
            if (!value.empty() && !HasLineBreak(value)) {
                Parts.Variables.emplace_back(name, value);
            }
        }
        Parts.Url = url;
    }

    void ReadQueryParameters(const Json& request) {
        for (const Json& parameter : ListOf(request, "parameters")) {
            const std::string name = Context.Template(TextOf(parameter, "name"));
            if (InsomniaTrue(parameter, "disabled")) {
                Context.Note(std::string("query parameter \"")
                                 .append(name)
                                 .append("\" switched off; left out"));
            } else if (!name.empty()) {
                Query.emplace_back(name, Context.Template(TextOf(parameter, "value")));
            }
        }
    }

    void JoinQuery() {
        for (const auto& [name, value] : Query) {
            Parts.Url.append(Parts.Url.find('?') == std::string::npos ? "?" : "&")
                .append(PercentEncodeOutsidePlaceholders(name))
                .append("=")
                .append(PercentEncodeOutsidePlaceholders(value));
        }
    }

    void ReadSettings(const Json& request) {
        // Each setting that differs from what sending does anyway.
        const std::pair<std::string, bool> v4[] = {{"settingSendCookies", true},
                                                   {"settingStoreCookies", true},
                                                   {"settingEncodeUrl", true},
                                                   {"settingRebuildPath", true},
                                                   {"settingDisableRenderRequestBody", false}};
        for (const auto& [name, usual] : v4) {
            if (usual ? InsomniaFalse(request, name) : InsomniaTrue(request, name)) {
                Context.Note("setting \"" + name + "\" not converted");
            }
        }
        const std::string redirects = TextOf(request, "settingFollowRedirects") +
                                      TextOf(ObjectOf(request, "settings"), "followRedirects");
        if (!redirects.empty() && redirects != "global" && redirects != "on") {
            Context.Note("setting \"follow redirects: " + redirects + "\" not converted");
        }
        const Json& settings = ObjectOf(request, "settings");
        const Json& cookies = ObjectOf(settings, "cookies");
        const std::pair<const Json*, std::string> v5[] = {{&settings, "renderRequestBody"},
                                                          {&settings, "encodeUrl"},
                                                          {&settings, "rebuildPath"},
                                                          {&cookies, "send"},
                                                          {&cookies, "store"}};
        for (const auto& [object, name] : v5) {
            if (InsomniaFalse(*object, name)) {
                Context.Note("setting \"" + name + ": off\" not converted");
            }
        }
    }

    InsomniaRequestContext& Context;
    RequestFileParts Parts;
    std::vector<std::pair<std::string, std::string>> Query;
};

} // namespace

void ReadInsomniaHeaders(const Json& headers, std::vector<RequestFileParts::Header>& into,
                         InsomniaRequestContext& context) {
    for (const Json& header : headers) {
        const std::string name = context.Template(TextOf(header, "name"));
        const std::string value = context.Template(TextOf(header, "value"));
        if (name.empty() && value.empty()) {
            continue;
        }
        if (name.empty() || HasBlankOrControl(name) || HasLineBreak(value)) {
            context.Note(std::string("header \"")
                             .append(name)
                             .append("\" left out: its name or value cannot stand on a header "
                                     "line"));
        } else if (InsomniaTrue(header, "disabled")) {
            into.push_back({name, value, false});
            context.Note(
                std::string("header \"").append(name).append("\" switched off; kept as a comment"));
        } else {
            into.push_back({name, value});
        }
    }
}

std::optional<RequestFileParts> ReadInsomniaRequest(const Json& request,
                                                    const InsomniaInherited& inherited,
                                                    InsomniaRequestContext& context) {
    return RequestReader(context).Read(request, inherited);
}
