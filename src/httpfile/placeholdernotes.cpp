#include "httpfile/placeholdernotes.h"

#include "httpfile/httpfile.h"
#include "httpfile/jsonpath.h"
#include "text/asciitext.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// The .http file variables in force at a place, by name: their values as written.
using FileValues = std::unordered_map<std::string_view, std::string_view>;

// Notes the placeholders of the parts of one text that are sent.
class PlaceholderNotes {
public:
    // `requestNames`: the named requests of a .http file; null for a one-request file, which
    // reads no answers.
    PlaceholderNotes(std::string_view text, const VariableContext& context,
                     const std::unordered_set<std::string_view>* requestNames)
        : Text(text), Context(context), RequestNames(requestNames) {}

    // Notes the placeholders of `part`, a view into the text, where `fileValues` are in force
    // and the request asks for `prompts`.
    void Take(std::string_view part, const FileValues& fileValues,
              const std::vector<PromptVariable>& prompts = {}) {
        const auto offset = static_cast<std::size_t>(part.data() - Text.data());
        for (const PlaceholderSpan& span : FindPlaceholders(part)) {
            const std::string_view inside = part.substr(span.Start + 2, span.Length - 4);
            std::optional<PlaceholderNote> note =
                RequestNames != nullptr ? AnswerNote(inside) : std::nullopt;
            if (!note) {
                note = DynamicNote(inside);
            }
            if (!note) {
                note = PromptNote(inside, prompts);
            }
            if (!note) {
                note = NamedNote(inside, fileValues);
            }
            if (note) {
                note->Start = offset + span.Start;
                note->Length = span.Length;
                Notes.push_back(std::move(*note));
            }
        }
    }

    std::vector<PlaceholderNote> InTextOrder() {
        std::sort(
            Notes.begin(), Notes.end(),
            [](const PlaceholderNote& a, const PlaceholderNote& b) { return a.Start < b.Start; });
        return std::move(Notes);
    }

private:
    // A placeholder that reads the answer of a request of the file, checked as far as it can
    // be before that request is sent; none for any other.
    std::optional<PlaceholderNote> AnswerNote(std::string_view inside) const {
        const std::optional<ChainTarget> target = ChainTargetOf(inside);
        if (!target) {
            return std::nullopt;
        }
        std::string request = "\"";
        request.append(target->Request).push_back('"');
        if (!RequestNames->contains(target->Request)) {
            return Unresolved("no request is named " + request + " in this file");
        }
        const std::string_view path = target->Path;
        if (path != "body" && !path.starts_with("body.") && !path.starts_with("headers.")) {
            return Unresolved("{{" + std::string(inside) +
                              "}} must go on with response.body, response.body.$... or "
                              "response.headers.NAME");
        }
        if (path.starts_with("body.") && !IsUnderstoodJsonPath(path.substr(5))) {
            return Unresolved("JSONPath \"" + std::string(path.substr(5)) +
                              "\" is not understood (use $, .name, ['name'] and [index])");
        }
        return PlaceholderNote{0, 0, true, "from the answer of request " + request};
    }

    // A dynamic form that sending would fail on; none for any other placeholder.
    std::optional<PlaceholderNote> DynamicNote(std::string_view inside) const {
        std::optional<std::string> problem =
            DynamicVariableProblem(inside, RequestNames != nullptr);
        if (!problem) {
            return std::nullopt;
        }
        return Unresolved(std::move(*problem));
    }

    // A placeholder of a value the request asks for when it is sent.
    static std::optional<PlaceholderNote> PromptNote(std::string_view inside,
                                                     const std::vector<PromptVariable>& prompts) {
        const std::string_view name = TrimControls(inside);
        const auto prompt = std::ranges::find_if(
            prompts, [&](const PromptVariable& asked) { return asked.Name == name; });
        if (prompt == prompts.end()) {
            return std::nullopt;
        }
        return PlaceholderNote{0, 0, true,
                               std::string(name) + " is asked for when the request is sent"};
    }

    // A placeholder of a named variable: a file variable in force, else the environment's;
    // none for any other.
    std::optional<PlaceholderNote> NamedNote(std::string_view inside,
                                             const FileValues& fileValues) const {
        const std::optional<VariablePreview> preview = PreviewVariable(inside, Context.Named);
        if (!preview) {
            return std::nullopt;
        }
        const std::string& name = preview->Name;
        if (const auto file = fileValues.find(name); file != fileValues.end()) {
            return PlaceholderNote{0, 0, true, name + " = " + std::string(file->second)};
        }
        if (!preview->Problem.empty()) {
            return Unresolved(preview->Problem);
        }
        if (preview->Defined) {
            return PlaceholderNote{0, 0, true, name + " = " + preview->Shown};
        }
        if (Context.EnvironmentName.empty()) {
            return Unresolved("{{" + name +
                              "}} is not defined: choose an environment (or define @" + name +
                              " in the file)");
        }
        return Unresolved(name + " is not defined in environment \"" + Context.EnvironmentName +
                          "\"");
    }

    static PlaceholderNote Unresolved(std::string reason) {
        return {0, 0, false, std::move(reason)};
    }

    std::string_view Text;
    const VariableContext& Context;
    const std::unordered_set<std::string_view>* RequestNames;
    std::vector<PlaceholderNote> Notes;
};

// The notes of a .http file: the lines each request sends, with the file variables in force
// at it, and the values of those variables, each with the variables defined before it.
std::vector<PlaceholderNote> NoteHttpFile(std::string_view text, const VariableContext& context) {
    const HttpFile file = ParseHttpFile(text);
    const std::vector<std::string_view> lines = SplitLines(text);
    std::unordered_set<std::string_view> requestNames;
    for (const HttpFileRequest& request : file.Requests) {
        if (!request.Name.empty()) {
            requestNames.insert(request.Name);
        }
    }
    PlaceholderNotes notes(text, context, &requestNames);
    // Requests between two definitions share their variables, which are noted once.
    const std::vector<FileVariable>* shared = nullptr;
    FileValues inForce;
    std::vector<bool> definitionNoted(lines.size() + 1, false);
    for (const HttpFileRequest& request : file.Requests) {
        if (request.Variables.get() != shared) {
            shared = request.Variables.get();
            inForce.clear();
            for (const FileVariable& variable : *shared) {
                if (!definitionNoted[variable.Line]) {
                    definitionNoted[variable.Line] = true;
                    const std::string_view line = lines[variable.Line - 1];
                    notes.Take(line.substr(line.find('=') + 1), inForce);
                }
                inForce[variable.Name] = variable.Value;
            }
        }
        for (const std::vector<int>* sent : {&request.TextLines, &request.UrlLines}) {
            for (const int line : *sent) {
                notes.Take(lines[line - 1], inForce, request.Settings.Prompts);
            }
        }
    }
    return notes.InTextOrder();
}

} // namespace

std::vector<PlaceholderNote> NotePlaceholders(std::string_view text, bool severalRequests,
                                              const VariableContext& context) {
    if (severalRequests) {
        return NoteHttpFile(text, context);
    }
    PlaceholderNotes notes(text, context, nullptr);
    notes.Take(text, {});
    return notes.InTextOrder();
}
