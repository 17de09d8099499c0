// The {{variable}} resolver: named variables from the environment, dynamic forms always,
// undefined names (with or without an environment) and line breaks refused where they would do
// harm.
#include "environment/variables.h"

#include "support/tempfolder.h"
#include "text/failure.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const VariableSet Dev{{"baseUrl", {"http://127.0.0.1:8080", false}},
                      {"token", {"s3cret", true}},
                      {"api.version", {"2", false}},
                      {"multi", {"one\r\ntwo", false}}};

std::string Resolve(std::string_view text, const VariableSet* named,
                    VariablePlace place = VariablePlace::Body) {
    return ResolveVariables(text, {named, "dev", {}}, place);
}

std::string FailureOf(std::string_view text, VariablePlace place, const VariableContext& context) {
    try {
        ResolveVariables(text, context, place);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "<no failure>";
}

TEST(ResolveVariables, ReplacesNamedVariablesFromTheEnvironment) {
    const std::pair<std::string, std::string> cases[] = {
        {"{{baseUrl}}/users", "http://127.0.0.1:8080/users"},
        {"{{ baseUrl }}/a?v={{api.version}}", "http://127.0.0.1:8080/a?v=2"},
        {"Bearer {{token}}", "Bearer s3cret"},
        {"no placeholders", "no placeholders"},
        {"{{ }} {{not a name}} {{a b}} {{$unknown}} {{",
         "{{ }} {{not a name}} {{a b}} {{$unknown}} {{"},
        {"{{{{baseUrl}}", "{{http://127.0.0.1:8080"},
        {"{{baseUrl}}{{baseUrl}}", "http://127.0.0.1:8080http://127.0.0.1:8080"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Resolve(text, &Dev), expected) << text;
    }
}

TEST(ResolveVariables, WithoutAnEnvironmentANameNothingDefinesAsksForOne) {
    const VariableContext none{nullptr, {}, {}};
    EXPECT_EQ(FailureOf("http://{{ baseUrl }}/x", VariablePlace::Url, none),
              "{{baseUrl}} is not defined: choose an environment (or define @baseUrl in the file)");
    EXPECT_EQ(FailureOf("{{missing}}", VariablePlace::Body, {&Dev, "", {}}),
              "{{missing}} is not defined: choose an environment (or define @missing in the file)")
        << "a set of a .http file's own variables, no environment selected";
    EXPECT_EQ(ResolveVariables("{{token}}", {&Dev, "", {}}, VariablePlace::Body), "s3cret");
    EXPECT_EQ(ResolveVariables("{{ }} {{a b}} {{$unknown}} {{x.response.body.$.id}}", none,
                               VariablePlace::Body),
              "{{ }} {{a b}} {{$unknown}} {{x.response.body.$.id}}")
        << "what is no name stays as written";
    EXPECT_EQ(FailureOf("{{baseUrl}}", VariablePlace::Body, {nullptr, "gone", {}}),
              "Variable \"baseUrl\" is not defined in environment \"gone\"");
}

TEST(ResolveVariables, UndefinedNamesAndLineBreaksInTheUrlOrHeadersFail) {
    const VariableContext dev{&Dev, "dev", {}};
    EXPECT_EQ(FailureOf("{{missing}}", VariablePlace::Body, dev),
              "Variable \"missing\" is not defined in environment \"dev\"");
    EXPECT_EQ(FailureOf("http://{{multi}}", VariablePlace::Url, dev),
              "Variable \"multi\" holds a line break and cannot go into the URL");
    EXPECT_EQ(FailureOf("x {{ multi }}", VariablePlace::Header, dev),
              "Variable \"multi\" holds a line break and cannot go into a header");
    EXPECT_EQ(ResolveVariables("{{multi}}", dev, VariablePlace::Body), "one\r\ntwo");
    EXPECT_EQ(FailureOf("{{$randomInt 5 1}}", VariablePlace::Body, dev),
              "{{$randomInt MIN MAX}} needs two whole numbers, MIN not above MAX");
}

TEST(ResolveVariables, DynamicVariablesResolveWithOrWithoutAnEnvironment) {
    TempFolder project;
    project.Write(".env", "# local secrets\nAPI_KEY=from-dotenv\nQUOTED=\"with blanks\"\n");
    ::setenv("KORVANE_TEST_VALUE", "from-process", 1);
    const VariableContext none{nullptr, {}, project.Path()};
    const std::pair<std::string, std::regex> cases[] = {
        {"{{$uuid}}",
         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")},
        {"{{$timestamp}}", std::regex("[0-9]{10}")},
        {"{{$isoTimestamp}}", std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")},
        {"{{$randomInt}}", std::regex("[0-9]{1,4}")},
        {"{{ $randomInt 7 7 }}", std::regex("7")},
        {"{{$randomInt -3 -3}}", std::regex("-3")},
        {"{{$processEnv KORVANE_TEST_VALUE}}", std::regex("from-process")},
        {"{{$dotenv API_KEY}} {{$dotenv QUOTED}}", std::regex("from-dotenv with blanks")},
    };
    for (const auto& [text, pattern] : cases) {
        const std::string value = ResolveVariables(text, none, VariablePlace::Header);
        EXPECT_TRUE(std::regex_match(value, pattern)) << text << " -> " << value;
    }
    EXPECT_NE(ResolveVariables("{{$uuid}}", none, VariablePlace::Body),
              ResolveVariables("{{$uuid}}", none, VariablePlace::Body));
    EXPECT_EQ(FailureOf("{{$processEnv KORVANE_NOT_SET_ANYWHERE}}", VariablePlace::Body, none),
              "Environment variable \"KORVANE_NOT_SET_ANYWHERE\" is not set");
    EXPECT_EQ(FailureOf("{{$dotenv MISSING}}", VariablePlace::Body, none),
              "Variable \"MISSING\" is not defined in " + (project.Path() / ".env").string());
}

TEST(FindPlaceholders, PairsEachOpeningWithTheFirstClosingAndNoBraceBetween) {
    const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
        {"{{a}}{{ b }}", {"{{a}}", "{{ b }}"}},
        {"{{{{a}}", {"{{a}}"}},
        {"{{a {{b}} }}", {"{{b}}"}},
        {"{{a}b}}", {"{{a}b}}"}},
        {"{{a}}}", {"{{a}}"}},
        {"}}{{a} {{", {}},
        {"{{a\r\nb}}", {"{{a\r\nb}}"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::string_view> found;
        for (const PlaceholderSpan& span : FindPlaceholders(text)) {
            found.push_back(text.substr(span.Start, span.Length));
        }
        EXPECT_EQ(found, expected) << text;
    }
}

TEST(PreviewVariable, ShowsValuesWithPrivateOnesMasked) {
    const auto token = PreviewVariable(" token ", &Dev);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Name, "token");
    EXPECT_TRUE(token->Defined);
    EXPECT_EQ(token->Shown, "********");
    EXPECT_EQ(PreviewVariable("baseUrl", &Dev)->Shown, "http://127.0.0.1:8080");
    EXPECT_FALSE(PreviewVariable("missing", &Dev)->Defined);
    EXPECT_FALSE(PreviewVariable("baseUrl", nullptr)->Defined);
    EXPECT_FALSE(PreviewVariable("$uuid", &Dev));
}

} // namespace
