#include "environment/signintemplate.h"

#include "environment/jsonoutline.h"

namespace {

constexpr std::string_view Template = "\n    \"Security\": {\n"
                                      "      \"Auth\": {\n"
                                      "        \"auth-id\": {\n"
                                      "          \"Type\": \"OAuth2\",\n"
                                      "          \"Grant Type\": \"Client Credentials\",\n"
                                      "          \"Token URL\": \"\",\n"
                                      "          \"Client ID\": \"\",\n"
                                      "          \"Client Secret\": \"\",\n"
                                      "          \"Scope\": \"\"\n"
                                      "        }\n"
                                      "      }\n"
                                      "    }";

// Where line `line` (counted from 1) starts.
std::size_t LineStart(std::string_view text, std::size_t line) {
    std::size_t at = 0;
    for (std::size_t current = 1; current < line && at != std::string_view::npos; ++current) {
        at = text.find('\n', at);
        at = at == std::string_view::npos ? at : at + 1;
    }
    return at == std::string_view::npos ? text.size() : at;
}

} // namespace

std::variant<TextInsertion, std::string> SignInTemplateFor(std::string_view fileText,
                                                           std::string_view environment) {
    const std::variant<JsonOutline, JsonOutlineError> read = ReadJsonOutline(fileText, 2);
    const auto* document = std::get_if<JsonOutline>(&read);
    if (document == nullptr || document->Kind != JsonKind::Object) {
        return std::string("The environment file is not a JSON object of environments: mend it "
                           "first");
    }
    for (const JsonMember& member : document->Members) {
        if (member.Name != environment || member.Value.Kind != JsonKind::Object) {
            continue;
        }
        for (const JsonMember& setting : member.Value.Members) {
            if (setting.Name == "Security") {
                return std::string("Environment \"")
                    .append(environment)
                    .append("\" has a \"Security\" section already: add the sign-in to its "
                            "\"Auth\"");
            }
        }
        // The object's brace is the first one after the name, found from the member's line.
        const std::string quoted = std::string("\"").append(environment).append("\"");
        const std::size_t name = fileText.find(quoted, LineStart(fileText, member.Line));
        const std::size_t brace = fileText.find('{', name + quoted.size());
        const std::size_t next = fileText.find_first_not_of(" \t\r\n", brace + 1);
        const bool empty = next != std::string_view::npos && fileText[next] == '}';
        // A member written on the brace's line goes on a line of its own after the template.
        const bool sameLine =
            fileText.substr(brace, next - brace).find('\n') == std::string_view::npos;
        std::string text = std::string(Template) + (empty ? "\n  " : sameLine ? ",\n    " : ",");
        // The file's own line ends.
        if (fileText.find("\r\n") != std::string_view::npos) {
            for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
                text.insert(at, 1, '\r');
            }
        }
        return TextInsertion{brace + 1, std::move(text)};
    }
    return std::string("Environment \"")
        .append(environment)
        .append("\" is not defined in the environment file: choose one it defines");
}
