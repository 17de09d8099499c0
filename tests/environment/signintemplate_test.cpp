// The sign-in template goes into the chosen environment's object so that the file stays an
// environment file with one more sign-in, or the user reads why it cannot.
#include "environment/signintemplate.h"

#include "environment/environments.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Inserted(const std::string& file, const std::string& environment) {
    const std::variant<TextInsertion, std::string> made = SignInTemplateFor(file, environment);
    if (const auto* problem = std::get_if<std::string>(&made)) {
        return *problem;
    }
    const TextInsertion& insertion = std::get<TextInsertion>(made);
    return std::string(file).insert(insertion.At, insertion.Text);
}

TEST(SignInTemplate, GivesTheChosenEnvironmentASignInAndKeepsTheFileValid) {
    const std::string files[] = {
        "{\n  \"dev\": {\n    \"host\": \"a\"\n  },\n  \"prod\": {}\n}\n",
        "{\r\n  \"$shared\": {\"dev\": 1},\r\n  \"dev\" :{}\r\n}\r\n",
        "{\"dev\": {\"host\": \"a\"}}",
    };
    for (const std::string& file : files) {
        TempFolder project;
        project.Write(PublicEnvironmentFile, Inserted(file, "dev"));
        const Environments environments = LoadEnvironments(project.Path());
        EXPECT_TRUE(environments.Problems.empty()) << Inserted(file, "dev");
        ASSERT_TRUE(environments.Auth.at("dev").contains("auth-id")) << Inserted(file, "dev");
        EXPECT_EQ(Inserted(file, "dev").find("\r\n") != std::string::npos,
                  file.find("\r\n") != std::string::npos);
    }
    EXPECT_NE(Inserted("{\"dev\": {\"host\": \"a\"}}", "dev").find("    },\n    \"host\""),
              std::string::npos)
        << "a member on the brace's line moves to a line of its own";
}

TEST(SignInTemplate, SaysWhyItCannot) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"dev\": {}}", "Environment \"qa\" is not defined in the environment file: choose "
                          "one it defines"},
        {"{\"qa\": {\"Security\": {}}}", "Environment \"qa\" has a \"Security\" section "
                                         "already: add the sign-in to its \"Auth\""},
        {"{\"qa\": ", "The environment file is not a JSON object of environments: mend it first"},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_EQ(Inserted(file, "qa"), message);
    }
}

} // namespace
