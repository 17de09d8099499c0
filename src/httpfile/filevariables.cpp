#include "httpfile/filevariables.h"

#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>

namespace {

std::string_view PlaceholderName(std::string_view text, const PlaceholderSpan& span) {
    return TrimControls(text.substr(span.Start + 2, span.Length - 4));
}

// How large `text` grows when its named placeholders are filled in from `named`, and the name
// that adds the most.
struct FilledSize {
    std::size_t Bytes = 0;
    std::string Largest;
};

FilledSize SizeWhenFilled(std::string_view text, const VariableSet& named) {
    FilledSize filled{text.size(), {}};
    std::size_t largest = 0;
    for (const PlaceholderSpan& span : FindPlaceholders(text)) {
        const auto found = named.find(std::string(PlaceholderName(text, span)));
        if (found == named.end()) {
            continue;
        }
        filled.Bytes += found->second.Value.size();
        if (found->second.Value.size() >= largest) {
            largest = found->second.Value.size();
            filled.Largest = found->first;
        }
    }
    return filled;
}

} // namespace

FileVariableResolver::FileVariableResolver(const std::vector<FileVariable>& variables,
                                           const VariableSet& given, const VariableContext& context,
                                           VariableSet& named,
                                           std::function<std::string(std::string_view)> fillAnswers)
    : Given(given), Context(context), Named(named), FillAnswers(std::move(fillAnswers)) {
    for (const FileVariable& variable : variables) {
        ByName[variable.Name] = &variable;
    }
}

void FileVariableResolver::Need(std::string_view text) {
    for (const PlaceholderSpan& span : FindPlaceholders(text)) {
        const auto found = ByName.find(PlaceholderName(text, span));
        if (found != ByName.end() && !Given.contains(found->second->Name)) {
            Resolve(*found->second);
        }
    }
}

void FileVariableResolver::Resolve(const FileVariable& variable) {
    if (Done.contains(variable.Name)) {
        return;
    }
    if (const auto at = std::find(Pending.begin(), Pending.end(), &variable); at != Pending.end()) {
        std::string cycle;
        for (auto member = at; member != Pending.end(); ++member) {
            cycle.append("@").append((*member)->Name).append(" -> ");
        }
        throw Failure(LinePrefix(variable.Line) +
                      "file variables use each other in a cycle: " + cycle + "@" + variable.Name);
    }
    Pending.push_back(&variable);
    Need(variable.Value);
    Pending.pop_back();
    const std::string filled = FillAnswers(variable.Value);
    if (SizeWhenFilled(filled, Named).Bytes > MaxFileVariableValue) {
        throw Failure(LinePrefix(variable.Line) + "the value of @" + variable.Name +
                      " grows past 1 MB as its placeholders are filled in");
    }
    try {
        Named[variable.Name] = {ResolveVariables(filled, Context, VariablePlace::Body), false};
    } catch (const Failure& error) {
        throw Failure(LinePrefix(variable.Line) + error.what());
    }
    Done.insert(variable.Name);
}

void CheckFilledSize(std::string_view text, const VariableSet& named) {
    if (const FilledSize filled = SizeWhenFilled(text, named);
        filled.Bytes > MaxFilledRequestText) {
        throw Failure("the request grows past 64 MB as {{" + filled.Largest +
                      "}} is filled in; a variable's value repeats too often");
    }
}
