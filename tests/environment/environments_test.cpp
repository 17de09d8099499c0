// Reading the environment files: order, $shared, private over public, malformed files and
// values, numbers as written, reading them again for a send.
#include "environment/environments.h"

#include "environment/variables.h"
#include "support/tempfolder.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ValueOf(const Environments& environments, const std::string& environment,
                    const std::string& name) {
    const VariableSet* set = environments.Find(environment);
    if (set == nullptr || set->count(name) == 0) {
        return "<undefined>";
    }
    return set->at(name).Value;
}

TEST(Environments, MergesSharedAndPrivateValuesAndKeepsTheFilesOrder) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({
        "staging": {"baseUrl": "https://staging.example", "retries": 3},
        "$shared": {"version": "v1", "baseUrl": "https://shared.example", "debug": true},
        "dev": {"baseUrl": "http://127.0.0.1:8080", "token": "public-token"}
    })");
    project.Write(PrivateEnvironmentFile, R"({
        "dev": {"token": "secret"},
        "prod": {"token": "prod-secret"}
    })");

    const Environments environments = LoadEnvironments(project.Path());

    EXPECT_TRUE(environments.Problems.empty());
    EXPECT_EQ(environments.Names, (std::vector<std::string>{"staging", "dev", "prod"}));
    EXPECT_EQ(ValueOf(environments, "staging", "baseUrl"), "https://staging.example");
    EXPECT_EQ(ValueOf(environments, "staging", "retries"), "3");
    EXPECT_EQ(ValueOf(environments, "staging", "version"), "v1") << "from $shared";
    EXPECT_EQ(ValueOf(environments, "staging", "debug"), "true");
    EXPECT_EQ(ValueOf(environments, "dev", "token"), "secret") << "private wins";
    EXPECT_TRUE(environments.Find("dev")->at("token").Private);
    EXPECT_FALSE(environments.Find("dev")->at("baseUrl").Private);
    EXPECT_EQ(ValueOf(environments, "prod", "token"), "prod-secret");
    EXPECT_EQ(ValueOf(environments, "prod", "baseUrl"), "https://shared.example");
    EXPECT_EQ(environments.Find("$shared"), nullptr);
}

TEST(Environments, AMalformedFileIsReportedWithItsLineAndOffersNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\n  \"dev\": {\n    \"a\": \"b\",\n  }\n}",
         "http-client.env.json: line 4: not valid JSON"},
        {"{\r\n  \"dev\": {\"a\": 01}\r\n}", "http-client.env.json: line 2: not valid JSON"},
        {"", "http-client.env.json: line 1: not valid JSON"},
        {"\n[1, 2]",
         "http-client.env.json: line 2: the file must hold one JSON object of environments"},
        {"{\n  \"ok\": {},\n  \"dev\": \"x\"\n}",
         "http-client.env.json: line 3: environment \"dev\" must be an object of variables"},
    };
    for (const auto& [text, problem] : cases) {
        TempFolder project;
        project.Write(PublicEnvironmentFile, text);
        project.Write(PrivateEnvironmentFile, R"({"other": {"x": "y"}})");

        const Environments environments = LoadEnvironments(project.Path());

        EXPECT_EQ(environments.Problems, std::vector<std::string>{problem});
        EXPECT_EQ(environments.UnreadFiles, std::vector<std::string>{problem});
        EXPECT_EQ(environments.Names, std::vector<std::string>{"other"})
            << "the good file still counts";
    }
}

TEST(Environments, AValueThatCannotFillAPlaceholderIsThatVariablesOwnProblem) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, "{\n"
                                         "  \"$shared\": {\"list\": [1, 2], \"version\": \"v1\"},\n"
                                         "  \"dev\": {\n"
                                         "    \"baseUrl\": \"http://dev.local\",\n"
                                         "    \"token\": {\"value\": \"x\"},\n"
                                         "    \"nothing\": null,\n"
                                         "    \"mended\": null, \"mended\": \"later\",\n"
                                         "    \"secret\": \"public\"\n"
                                         "  }\n"
                                         "}\n");
    project.Write(PrivateEnvironmentFile, "{\"dev\": {\n\"secret\": [\"s3cret\"]}}");

    const Environments environments = LoadEnvironments(project.Path());

    const std::string fill = "; only text, numbers and true/false can fill a {{variable}}";
    EXPECT_EQ(
        environments.Problems,
        (std::vector<std::string>{
            "http-client.env.json: line 2: \"list\" in \"$shared\" is an array" + fill,
            "http-client.env.json: line 5: \"token\" in \"dev\" is an object" + fill,
            "http-client.env.json: line 6: \"nothing\" in \"dev\" is null" + fill,
            "http-client.private.env.json: line 2: \"secret\" in \"dev\" is an array" + fill}));
    EXPECT_TRUE(environments.UnreadFiles.empty());
    EXPECT_EQ(environments.Names, std::vector<std::string>{"dev"});
    EXPECT_EQ(ValueOf(environments, "dev", "baseUrl"), "http://dev.local");
    EXPECT_EQ(ValueOf(environments, "dev", "version"), "v1");
    EXPECT_EQ(ValueOf(environments, "dev", "mended"), "later") << "the later value counts";

    const VariableSet& dev = *environments.Find("dev");
    const VariableContext context{&dev, "dev", {}};
    EXPECT_EQ(ResolveVariables("{{baseUrl}}/{{version}}", context, VariablePlace::Url),
              "http://dev.local/v1");
    const auto failure = [&context](std::string_view text) {
        try {
            ResolveVariables(text, context, VariablePlace::Header);
        } catch (const Failure& failure) {
            return std::string(failure.what());
        }
        return std::string("<no failure>");
    };
    EXPECT_EQ(failure("Bearer {{token}}"), environments.Problems[1]);
    EXPECT_EQ(failure("{{list}}"), environments.Problems[0]);
    EXPECT_EQ(failure("{{ secret }}"), environments.Problems[3])
        << "a broken secret never lets the public value go out instead";
    const std::optional<VariablePreview> preview = PreviewVariable("secret", &dev);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->Defined);
    EXPECT_EQ(preview->Problem, environments.Problems[3]);
    EXPECT_EQ(preview->Shown, "");
}

TEST(Environments, NumbersFillVariablesExactlyAsWritten) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({"dev": {
        "big": 123456789012345678901234567890, "price": 1.50, "thousand": 1e3,
        "negative": -0.0, "exponent": 2.5E-3, "huge": 1e400, "plain": 42,
        "text": "caf\u00e9 \"quoted\"", "yes": true, "no": false}})");

    const Environments environments = LoadEnvironments(project.Path());

    EXPECT_TRUE(environments.Problems.empty());
    const std::pair<const char*, const char*> expected[] = {
        {"big", "123456789012345678901234567890"},
        {"price", "1.50"},
        {"thousand", "1e3"},
        {"negative", "-0.0"},
        {"exponent", "2.5E-3"},
        {"huge", "1e400"},
        {"plain", "42"},
        {"text", "caf\u00e9 \"quoted\""},
        {"yes", "true"},
        {"no", "false"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(ValueOf(environments, "dev", name), value) << name;
    }
}

TEST(Environments, ReadingAgainForASendFailsOnABrokenFileNamingItAndItsLine) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({"dev": {"baseUrl": "http://dev.local", "proxy":
        "http://proxy.local:3128", "SSLConfiguration": {"caCertificate": "ca.pem"}}})");
    project.Write(PrivateEnvironmentFile, R"({"dev": {"token": "s3cret"}})");

    std::variant<ChosenEnvironment, EnvironmentFailure> read =
        ReadEnvironment(project.Path(), "dev");
    ASSERT_TRUE(std::holds_alternative<ChosenEnvironment>(read));
    const ChosenEnvironment& dev = std::get<ChosenEnvironment>(read);
    EXPECT_EQ(dev.Variables.at("token").Value, "s3cret");
    EXPECT_TRUE(dev.Variables.at("token").Private);
    EXPECT_EQ(dev.Variables.at("baseUrl").Value, "http://dev.local");
    EXPECT_EQ(dev.Connection.Proxy, "http://proxy.local:3128");
    EXPECT_EQ(dev.Connection.CaCertificate, "ca.pem") << "as written";

    const auto failure = [&project](const std::string& name) {
        std::variant<ChosenEnvironment, EnvironmentFailure> again =
            ReadEnvironment(project.Path(), name);
        if (const auto* failed = std::get_if<EnvironmentFailure>(&again)) {
            return *failed;
        }
        return EnvironmentFailure{EnvironmentFailure::Cause::FileNotRead, "<read>"};
    };
    EXPECT_EQ(failure("staging").Why, EnvironmentFailure::Cause::NotDefined);
    EXPECT_EQ(failure("staging").Text,
              "Environment \"staging\" is not defined in the environment files");

    // The secret file breaks while the public one still defines the environment.
    project.Write(PrivateEnvironmentFile, "{\n  \"dev\": {\"token\": \"s3cr\n}");
    EXPECT_EQ(failure("dev").Why, EnvironmentFailure::Cause::FileNotRead);
    EXPECT_EQ(failure("dev").Text, "http-client.private.env.json: line 2: not valid JSON");
    EXPECT_EQ(failure("staging").Text, "http-client.private.env.json: line 2: not valid JSON")
        << "what the broken file defines is unknown";

    project.Write(PrivateEnvironmentFile, R"({"dev": {"token": "new"}})");
    project.Write(PublicEnvironmentFile, "{\"dev\": {\n\"proxy\": 3128}}");
    EXPECT_EQ(failure("dev").Text, "http-client.env.json: line 2: proxy of \"dev\" must be a URL");

    project.Write(PublicEnvironmentFile, R"({"dev": {"baseUrl": "http://dev.local"}})");
    read = ReadEnvironment(project.Path(), "dev");
    ASSERT_TRUE(std::holds_alternative<ChosenEnvironment>(read));
    EXPECT_EQ(std::get<ChosenEnvironment>(read).Variables.at("token").Value, "new");
}

TEST(Environments, AFileThatCannotBeReadIsNotReadSilently) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({"dev": {"token": "public"}})");
    const fs::path secrets = project.Write(PrivateEnvironmentFile, R"({"dev": {"token": "x"}})");
    fs::permissions(secrets, fs::perms::none);

    const Environments environments = LoadEnvironments(project.Path());

    EXPECT_EQ(environments.UnreadFiles,
              std::vector<std::string>{"http-client.private.env.json: cannot be read"});
    const std::variant<ChosenEnvironment, EnvironmentFailure> read =
        SelectEnvironment(environments, "dev");
    ASSERT_TRUE(std::holds_alternative<EnvironmentFailure>(read));
    EXPECT_EQ(std::get<EnvironmentFailure>(read).Text,
              "http-client.private.env.json: cannot be read");
}

TEST(Environments, TheNearestFolderWithAnEnvironmentFileIsFoundUpwards) {
    TempFolder project;
    project.Write("api/users/list.rest", "GET {{baseUrl}}/users");
    EXPECT_EQ(FindEnvironmentFolder(project.Path() / "api/users"), std::nullopt);

    project.Write(PrivateEnvironmentFile, "{}");
    EXPECT_EQ(FindEnvironmentFolder(project.Path() / "api/users"), project.Path());

    project.Write("api/" + std::string(PublicEnvironmentFile), "{}");
    EXPECT_EQ(FindEnvironmentFolder(project.Path() / "api/users"), project.Path() / "api");
}

TEST(Environments, ExplicitFilesAreReadInOrderLaterOnesWinning) {
    TempFolder folder;
    const fs::path first = folder.Write("first.json", R"({"dev": {"a": "1", "b": "1"}})");
    const fs::path second = folder.Write("second.json", R"({"dev": {"b": "2"}})");

    const Environments environments =
        LoadEnvironmentFiles({first, second, folder.Path() / "missing.json"});

    EXPECT_EQ(ValueOf(environments, "dev", "a"), "1");
    EXPECT_EQ(ValueOf(environments, "dev", "b"), "2");
}

TEST(Environments, APrivateFileIsKeptOutOfGitOnlyInAWorkTreeAndOnlyOnce) {
    TempFolder folder;
    const fs::path plain = folder.MakeFolder("plain");
    KeepPrivateEnvironmentFileOutOfGit(plain);
    EXPECT_FALSE(fs::exists(plain / ".gitignore"));

    folder.MakeFolder("repo/.git");
    const fs::path project = folder.MakeFolder("repo/api");
    folder.Write("repo/api/.gitignore", "build/");
    KeepPrivateEnvironmentFileOutOfGit(project);
    KeepPrivateEnvironmentFileOutOfGit(project);
    EXPECT_EQ(ReadBytes(project / ".gitignore"), "build/\nhttp-client.private.env.json\n");

    const Environments example =
        LoadEnvironmentFiles({folder.Write("public.json", ExampleEnvironmentFile(false)),
                              folder.Write(PrivateEnvironmentFile, ExampleEnvironmentFile(true))});
    EXPECT_TRUE(example.Problems.empty());
    EXPECT_EQ(example.Names, (std::vector<std::string>{"dev", "staging"}));
    EXPECT_TRUE(example.Find("dev")->at("token").Private);
}

} // namespace

namespace {

TEST(EnvironmentConnections, SslConfigurationAndProxyAreSettingsNotVariables) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({
        "$shared": {"SSLConfiguration": {"caCertificate": "certs/company.pem"}},
        "dev": {"baseUrl": "https://dev.local", "proxy": "http://proxy.local:3128",
                "SSLConfiguration": {"verifyHostCertificate": false, "futureKey": [1, 2]}},
        "staging": {"SSLConfiguration": {"clientCertificate": "certs/me.pem",
                    "clientCertificateKey": "certs/me.key", "hasCertificatePassphrase": true}}
    })");
    project.Write(PrivateEnvironmentFile,
                  R"({"dev": {"proxy": "http://me:secret@proxy.local:3128"}})");

    const Environments environments = LoadEnvironments(project.Path());

    EXPECT_TRUE(environments.Problems.empty());
    EXPECT_EQ(ValueOf(environments, "dev", "baseUrl"), "https://dev.local");
    EXPECT_EQ(ValueOf(environments, "dev", "proxy"), "<undefined>");
    EXPECT_EQ(ValueOf(environments, "dev", "SSLConfiguration"), "<undefined>");
    const ConnectionSettings dev = environments.ConnectionOf("dev");
    EXPECT_FALSE(dev.VerifyHostCertificate);
    EXPECT_EQ(dev.Proxy, "http://me:secret@proxy.local:3128") << "the private file wins";
    EXPECT_EQ(dev.CaCertificate, "certs/company.pem") << "from $shared";
    const ConnectionSettings staging = environments.ConnectionOf("staging");
    EXPECT_TRUE(staging.VerifyHostCertificate);
    EXPECT_EQ(staging.ClientCertificate, "certs/me.pem");
    EXPECT_EQ(staging.KeyFile(), "certs/me.key");
    EXPECT_TRUE(staging.HasCertificatePassphrase);
    EXPECT_FALSE(staging.Passphrase.has_value());
    EXPECT_EQ(staging.Proxy, "");
    EXPECT_TRUE(environments.ConnectionOf("nowhere").VerifyHostCertificate);

    const ConnectionSettings placed = WithFilesIn(staging, "/projects/api");
    EXPECT_EQ(placed.ClientCertificate, "/projects/api/certs/me.pem");
    EXPECT_EQ(placed.ClientCertificateKey, "/projects/api/certs/me.key");
    EXPECT_EQ(WithFilesIn(dev, "/projects/api").CaCertificate, "/projects/api/certs/company.pem");
}

TEST(EnvironmentConnections, MistypedSettingsAreReported) {
    TempFolder project;
    project.Write(PublicEnvironmentFile,
                  "{\"dev\": {\"SSLConfiguration\": {\n\"verifyHostCertificate\": \"no\"}}}");
    EXPECT_EQ(LoadEnvironments(project.Path()).Problems,
              (std::vector<std::string>{"http-client.env.json: line 2: "
                                        "SSLConfiguration.verifyHostCertificate of \"dev\" must "
                                        "be true or false"}));
    project.Write(PublicEnvironmentFile, R"({"dev": {"proxy": 3128}})");
    EXPECT_EQ(
        LoadEnvironments(project.Path()).Problems,
        (std::vector<std::string>{"http-client.env.json: line 1: proxy of \"dev\" must be a URL"}));
    project.Write(PublicEnvironmentFile, "{\"dev\": {\n\n\"SSLConfiguration\": \"strict\"}}");
    EXPECT_EQ(LoadEnvironments(project.Path()).Problems,
              (std::vector<std::string>{
                  "http-client.env.json: line 3: SSLConfiguration of \"dev\" must be an object"}));
    project.Write(PublicEnvironmentFile,
                  R"({"dev": {"SSLConfiguration": {"clientCertificate": null}}})");
    EXPECT_EQ(LoadEnvironments(project.Path()).UnreadFiles,
              (std::vector<std::string>{"http-client.env.json: line 1: "
                                        "SSLConfiguration.clientCertificate of \"dev\" must be a "
                                        "file name"}));
}

TEST(EnvironmentSignIns, SecurityAuthIsReadAsSignInsWithPrivateSettingsOverPublicOnes) {
    TempFolder project;
    project.Write(PublicEnvironmentFile, R"({
        "$shared": {"Security": {"Auth": {"shared": {"Type": "OAuth2"}}}},
        "dev": {"base": "b", "Security": {"Auth": {"api": {
            "Type": "OAuth2", "Grant Type": "Client Credentials", "Client Secret": "",
            "PKCE": {"Code Challenge Method": "Plain"}}}}}
    })");
    project.Write(PrivateEnvironmentFile,
                  R"({"dev": {"Security": {"Auth": {"api": {"Client Secret": "s3cret"}}}}})");

    const Environments environments = LoadEnvironments(project.Path());

    EXPECT_TRUE(environments.Problems.empty());
    EXPECT_EQ(ValueOf(environments, "dev", "Security"), "<undefined>");
    const AuthEntries& auth = environments.Auth.at("dev");
    ASSERT_EQ(auth.size(), 2u);
    std::map<std::string, std::string> api;
    for (const JsonMember& setting : auth.at("api").Members) {
        api[setting.Name] = setting.Value.Kind == JsonKind::Object
                                ? setting.Value.Members.at(0).Value.Text
                                : setting.Value.Text;
    }
    EXPECT_EQ(api, (std::map<std::string, std::string>{{"Type", "OAuth2"},
                                                       {"Grant Type", "Client Credentials"},
                                                       {"Client Secret", "s3cret"},
                                                       {"PKCE", "Plain"}}));
    EXPECT_EQ(auth.at("shared").Members.at(0).Value.Text, "OAuth2");

    project.Write(PublicEnvironmentFile, "{\"dev\": {\"Security\": {\"Auth\": {\n\"api\": 1}}}}");
    EXPECT_EQ(LoadEnvironments(project.Path()).UnreadFiles,
              (std::vector<std::string>{"http-client.env.json: line 2: Security of \"dev\": Auth "
                                        "\"api\" must be an object of settings"}));
}

} // namespace
