#pragma once

#include "environment/dynamicvariables.h"
#include "environment/environments.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What {{...}} placeholders resolve against right before a request is sent.
class AuthTokenSource;

struct VariableContext {
    // The variables a {{name}} takes its value from: the selected environment's, with a .http
    // file's own variables over them; null when there are none.
    const VariableSet* Named = nullptr;
    // The selected environment, named in the message about an undefined variable; empty for
    // "No environment", where the message asks to choose one: "{{NAME}} is not defined:
    // choose an environment (or define @NAME in the file)".
    std::string EnvironmentName;
    // Where {{$dotenv NAME}} looks for its .env file.
    std::filesystem::path ProjectFolder;
    // Set for the requests of a .http file: the resolver then also knows the dynamic variables
    // of both .http dialects ({{$guid}}, {{$random.integer(1, 9)}}, {{$datetime iso8601 1 d}}
    // and the others in dynamicvariables.h), and an unknown {{$...}} form, or one with wrong
    // arguments, fails instead of staying as written.
    bool HttpFileForms = false;
    // Gives the tokens of {{$auth.token("id")}} and {{$auth.idToken("id")}} (.http files only);
    // null when nothing signs in, which fails those placeholders.
    AuthTokenSource* Tokens = nullptr;
};

// Where a resolved text goes: a value with a line break would split the URL or a header.
enum class VariablePlace { Url, Header, Body };

// The text with every placeholder replaced: {{name}} (letters, digits, "_", "-", "."; blanks
// inside the braces allowed) from context.Named, and the dynamic forms of dynamicvariables.h:
// {{$uuid}}, {{$timestamp}}, {{$isoTimestamp}}, {{$randomInt}}, {{$randomInt MIN MAX}},
// {{$processEnv NAME}} and {{$dotenv NAME}} always, those of the .http dialects with
// context.HttpFileForms. Anything else between braces stays as written. Throws Failure with
// the message the user reads when a name is undefined (with or without an environment), when
// its variable has a Problem (that problem), when a dynamic form fails (with
// context.HttpFileForms an unknown one too), or when a value cannot go where it is placed.
std::string ResolveVariables(std::string_view text, const VariableContext& context,
                             VariablePlace place);

// Where the placeholders of a text stand, braces included: each "{{" with the first "}}"
// after it and no brace between them.
struct PlaceholderSpan {
    std::size_t Start = 0;
    std::size_t Length = 0;
};
std::vector<PlaceholderSpan> FindPlaceholders(std::string_view text);

// The value a placeholder's inside (without the braces) shows when the pointer rests on it:
// private values masked; none when it is no placeholder of a named variable.
struct VariablePreview {
    std::string Name;
    bool Defined = false;
    std::string Shown;
    // Defined, but by a value that cannot fill a placeholder: the variable's Problem, which
    // sending fails with; Shown is then empty.
    std::string Problem{};
};
std::optional<VariablePreview> PreviewVariable(std::string_view inside, const VariableSet* named);
