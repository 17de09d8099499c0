#include "import/insomniabody.h"

#include "import/boundedjson.h"
#include "import/importnames.h"
#include "import/insomniafields.h"
#include "import/jsonfields.h"
#include "text/failure.h"

#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

bool HasContentType(RequestFileParts& request) {
    return EnabledHeader(request, "Content-Type") != nullptr;
}

// A file the source names by its path is read from next to the request file, by a plain
// name: an imported collection must not make a request send a file from elsewhere.
std::string FileNextToRequest(const std::string& path, const std::string& what,
                              InsomniaRequestContext& context) {
    const std::string name = SafeFileName(BaseName(path), "file");
    context.Note(std::string(what)
                     .append(": put the file \"")
                     .append(path)
                     .append("\" next to the request file as \"")
                     .append(name)
                     .append("\""));
    return name;
}

void ConvertUrlEncoded(const Json& params, RequestFileParts& request,
                       InsomniaRequestContext& context) {
    for (const Json& param : params) {
        const std::string name = context.Template(TextOf(param, "name"));
        if (InsomniaTrue(param, "disabled")) {
            context.Note(
                std::string("form field \"").append(name).append("\" switched off; left out"));
            continue;
        }
        request.Body.append(request.Body.empty() ? "" : "&")
            .append(PercentEncodeOutsidePlaceholders(name))
            .append("=")
            .append(PercentEncodeOutsidePlaceholders(context.Template(TextOf(param, "value"))));
    }
}

void ConvertMultipart(const Json& params, RequestFileParts& request,
                      InsomniaRequestContext& context) {
    std::vector<MultipartField> parts;
    for (const Json& param : params) {
        const std::string name = context.Template(TextOf(param, "name"));
        if (InsomniaTrue(param, "disabled")) {
            context.Note(
                std::string("form field \"").append(name).append("\" switched off; left out"));
        } else if (TextOf(param, "type") == "file" || param.contains("fileName")) {
            const std::string path = TextOf(param, "fileName");
            parts.push_back({name, FileNextToRequest(path, "form field \"" + name + "\"", context),
                             true, SafeFileName(BaseName(path), "file"),
                             TextOf(param, "contentType")});
        } else {
            parts.push_back({name, context.Template(TextOf(param, "value")), false, "",
                             TextOf(param, "contentType")});
        }
    }
    if (!parts.empty()) {
        request.Body = MultipartBody(parts);
        ReplaceHeaders(request, "Content-Type", MultipartContentType());
    }
}

// The body's text is the JSON of the query, its variables and its operation's name.
void ConvertGraphQl(const std::string& text, RequestFileParts& request,
                    InsomniaRequestContext& context) {
    Json graphQl;
    try {
        graphQl = ParseBoundedJson(text, "GraphQL body");
    } catch (const Failure&) {
        context.Note("GraphQL body is not JSON; sent as written");
        request.Body = context.Template(text);
        return;
    }
    const auto variables = graphQl.find("variables");
    const bool given = variables != graphQl.end() && !variables->is_null();
    request.Body = GraphQlBody(context.Template(TextOf(graphQl, "query")),
                               given ? context.Template(variables->dump()) : std::string());
    if (const std::string operation = TextOf(graphQl, "operationName"); !operation.empty()) {
        context.Note("GraphQL operation name \"" + operation + "\" not sent");
    }
    if (!HasContentType(request)) {
        ReplaceHeaders(request, "Content-Type", "application/json");
    }
}

} // namespace

void ConvertInsomniaBody(const Json& body, RequestFileParts& request,
                         InsomniaRequestContext& context) {
    const std::string mimeType = TextOf(body, "mimeType");
    if (IsMediaType(mimeType, "application/x-www-form-urlencoded")) {
        ConvertUrlEncoded(ListOf(body, "params"), request, context);
    } else if (IsMediaType(mimeType, "multipart/form-data")) {
        ConvertMultipart(ListOf(body, "params"), request, context);
    } else if (IsMediaType(mimeType, "application/graphql")) {
        ConvertGraphQl(TextOf(body, "text"), request, context);
    } else if (!TextOf(body, "fileName").empty()) {
        request.Body = "< " + FileNextToRequest(TextOf(body, "fileName"), "request body", context);
    } else {
        request.Body = context.Template(TextOf(body, "text"));
    }
    if (!request.Body.empty() && !mimeType.empty() && !HasContentType(request) &&
        !HasLineBreak(mimeType)) {
        request.Headers.push_back({"Content-Type", mimeType});
        context.Note("Content-Type header added from the body's type");
    }
}
