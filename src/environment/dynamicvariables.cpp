#include "environment/dynamicvariables.h"

#include "environment/authtokens.h"
#include "environment/dynamicforms.h"
#include "environment/randomvalues.h"
#include "environment/variables.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Kind = DynamicForm::Kind;

constexpr std::string_view LowerLettersDigits = "abcdefghijklmnopqrstuvwxyz0123456789";

// The value of NAME in the .env file: NAME=value lines, "#" comments, optional quotes.
std::optional<std::string> DotenvValue(const fs::path& folder, std::string_view name) {
    std::ifstream in(folder / ".env", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view entry = TrimControls(line);
        if (entry.starts_with("export ")) {
            entry = TrimControls(entry.substr(7));
        }
        const std::size_t equals = entry.find('=');
        if (entry.starts_with('#') || equals == std::string_view::npos ||
            TrimControls(entry.substr(0, equals)) != name) {
            continue;
        }
        std::string_view value = TrimControls(entry.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

// The name a form looks up: its own, or with "%" the value of the variable it names.
std::string LookedUpName(const DynamicForm& form, const VariableContext& context) {
    if (!form.Indirect) {
        return form.Name;
    }
    if (context.Named != nullptr) {
        const auto found = context.Named->find(form.Name);
        if (found != context.Named->end()) {
            if (!found->second.Problem.empty()) {
                throw Failure(found->second.Problem);
            }
            return found->second.Value;
        }
    }
    if (context.EnvironmentName.empty()) {
        throw Failure(form.Written + " needs {{" + form.Name +
                      "}}, which is not defined: choose an environment (or define @" + form.Name +
                      " in the file)");
    }
    throw Failure(form.Written + " needs variable \"" + form.Name +
                  "\", which is not defined in environment \"" + context.EnvironmentName + "\"");
}

std::string DateValue(const DynamicForm& form, DateMoment now) {
    const DateMoment moment = AddDateOffset(now, form.OffsetAmount, form.OffsetUnit, form.Local);
    switch (form.Style) {
    case DynamicForm::DateStyle::Rfc1123:
        return FormatDate(
            moment, form.Local ? "ddd, DD MMM YYYY HH:mm:ss ZZ" : "ddd, DD MMM YYYY HH:mm:ss [GMT]",
            form.Local);
    case DynamicForm::DateStyle::Iso8601:
        return FormatDate(
            moment, form.Local ? "YYYY-MM-DDTHH:mm:ssZ" : "YYYY-MM-DDTHH:mm:ss.SSS[Z]", form.Local);
    default:
        return FormatDate(moment, form.Format, form.Local);
    }
}

std::string ValueOf(const DynamicForm& form, const VariableContext& context, DateMoment now) {
    switch (form.What) {
    case Kind::Uuid:
        return RandomUuid();
    case Kind::Timestamp: {
        const DateMoment moment = AddDateOffset(now, form.OffsetAmount, form.OffsetUnit, false);
        return std::to_string(
            std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count());
    }
    case Kind::IsoTimestamp:
        return FormatDate(now, "YYYY-MM-DDTHH:mm:ss[Z]", false);
    case Kind::Integer:
        return std::to_string(RandomInteger(form.Low, form.High));
    case Kind::Float:
        return RandomFloat(form.FloatLow, form.FloatHigh);
    case Kind::Text:
        return RandomText(form.Alphabet, form.Length);
    case Kind::Email:
        return RandomText(LowerLettersDigits, 10) + "@example.com";
    case Kind::Date:
        return DateValue(form, now);
    case Kind::ProcessEnv: {
        const std::string name = LookedUpName(form, context);
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            throw Failure("Environment variable \"" + name + "\" is not set");
        }
        return value;
    }
    case Kind::Dotenv: {
        const std::string name = LookedUpName(form, context);
        std::optional<std::string> value = DotenvValue(context.ProjectFolder, name);
        if (!value) {
            throw Failure("Variable \"" + name + "\" is not defined in " +
                          (context.ProjectFolder / ".env").string());
        }
        return *value;
    }
    case Kind::ProjectRoot:
        if (context.ProjectFolder.empty()) {
            throw Failure(form.Written + " needs a project folder: open one");
        }
        return context.ProjectFolder.string();
    case Kind::AccessToken:
    case Kind::IdToken:
        if (context.Tokens == nullptr) {
            throw Failure(form.Written + " needs a sign-in under \"Security\" > \"Auth\" > \"" +
                          form.Name + "\" in the chosen environment");
        }
        return context.Tokens->Token(form.Name, form.What == Kind::AccessToken
                                                    ? AuthTokenSource::Kind::Access
                                                    : AuthTokenSource::Kind::Id);
    }
    return {};
}

} // namespace

std::optional<std::string> DynamicVariableValue(std::string_view inside,
                                                const VariableContext& context,
                                                std::chrono::system_clock::time_point now) {
    ParsedForm parsed = ParseDynamicForm(inside, context.HttpFileForms);
    if (!parsed.Problem.empty()) {
        throw Failure(parsed.Problem);
    }
    if (!parsed.Form) {
        return std::nullopt;
    }
    return ValueOf(*parsed.Form, context, std::chrono::floor<std::chrono::milliseconds>(now));
}

std::optional<std::string> DynamicVariableProblem(std::string_view inside, bool httpFileForms) {
    ParsedForm parsed = ParseDynamicForm(inside, httpFileForms);
    if (parsed.Problem.empty()) {
        return std::nullopt;
    }
    return std::move(parsed.Problem);
}
