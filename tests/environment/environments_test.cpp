// Reading the environment files: order, $shared, private over public, malformed files.
#include "environment/environments.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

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
        {"[1, 2]", "http-client.env.json: the file must hold one JSON object of environments"},
        {R"({"dev": "x"})",
         "http-client.env.json: environment \"dev\" must be an object of variables"},
        {R"({"dev": {"a": [1]}})",
         "http-client.env.json: variable \"a\" of \"dev\" must be a string, a number or a boolean"},
    };
    for (const auto& [text, problem] : cases) {
        TempFolder project;
        project.Write(PublicEnvironmentFile, text);
        project.Write(PrivateEnvironmentFile, R"({"other": {"x": "y"}})");

        const Environments environments = LoadEnvironments(project.Path());

        EXPECT_EQ(environments.Problems, std::vector<std::string>{problem});
        EXPECT_EQ(environments.Names, std::vector<std::string>{"other"})
            << "the good file still counts";
    }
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
                  R"({"dev": {"SSLConfiguration": {"verifyHostCertificate": "no"}}})");
    EXPECT_EQ(LoadEnvironments(project.Path()).Problems,
              (std::vector<std::string>{"http-client.env.json: "
                                        "SSLConfiguration.verifyHostCertificate of \"dev\" must "
                                        "be true or false"}));
    project.Write(PublicEnvironmentFile, R"({"dev": {"proxy": 3128}})");
    EXPECT_EQ(LoadEnvironments(project.Path()).Problems,
              (std::vector<std::string>{"http-client.env.json: proxy of \"dev\" must be a URL"}));
    project.Write(PublicEnvironmentFile, R"({"dev": {"SSLConfiguration": "strict"}})");
    EXPECT_EQ(LoadEnvironments(project.Path()).Problems,
              (std::vector<std::string>{
                  "http-client.env.json: SSLConfiguration of \"dev\" must be an object"}));
}

} // namespace
