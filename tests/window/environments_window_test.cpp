// The environment selector, its memory per project, the environment files opened from the
// window and what a {{variable}} shows under the pointer.
#include "oauth/tokenstore.h"
#include "request/requestworker.h"
#include "support/loopbackserver.h"
#include "window/placeholdermarks.h"
#include "window/projectwindow.h"
#include "window/tokensdialog.h"

#include <QDeadlineTimer>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

using EnvironmentsWindowTest = ProjectWindowTest;

// Collects the box's item texts in index order.
QStringList Choices(const QComboBox* box) {
    QStringList choices;
    for (int index = 0; index < box->count(); ++index) {
        choices << box->itemText(index);
    }
    return choices;
}

// The choices come from the shared file's names after "No environment". The choice is remembered
// per project across folder switches, and it survives rebuilding the window. A folder without
// environment files offers only "No environment", and Selected() gives "" for it.
TEST_F(EnvironmentsWindowTest, TheSelectorOffersTheProjectsEnvironmentsAndRemembersTheChoice) {
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": "http://127.0.0.1:8080"},
                                             "staging": {"baseUrl": "https://staging.example"}})");
    Project.Write("http-client.private.env.json", R"({"dev": {"token": "s3cret"}})");
    TempFolder other;

    Window->OpenFolder(QString::fromStdString(other.Path().string()));
    EXPECT_EQ(Choices(Environments()), QStringList{"No environment"});

    OpenProject();
    EXPECT_EQ(Choices(Environments()), (QStringList{"No environment", "dev", "staging"}));
    EXPECT_EQ(Environments()->Selected(), "");
    // Index 1 is dev, the first name after "No environment".
    Environments()->setCurrentIndex(1);
    EXPECT_EQ(Environments()->Selected(), "dev");

    Window->OpenFolder(QString::fromStdString(other.Path().string()));
    EXPECT_EQ(Environments()->Selected(), "");
    OpenProject();
    EXPECT_EQ(Environments()->Selected(), "dev") << "remembered for the project";

    CloseWindow();
    CreateWindow();
    OpenProject();
    EXPECT_EQ(Environments()->Selected(), "dev") << "kept in settings.ini";
}

TEST_F(EnvironmentsWindowTest, AVariableUnderThePointerShowsItsValueWithSecretsMasked) {
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": "http://127.0.0.1:8080"}})");
    Project.Write("http-client.private.env.json", R"({"dev": {"token": "s3cret"}})");
    Project.Write("a.rest", "GET {{baseUrl}}/x\r\nAuthorization: Bearer {{token}} {{missing}}\r\n");
    OpenProject();
    Select(Node({"a"}));
    const std::string text(Editor()->TextBytes());
    const auto at = [&text](const char* placeholder) {
        // Gives a position three characters into the placeholder, past both braces and inside the
        // name: "{{baseUrl}}" starts at 4 in the text, so this gives 7.
        return static_cast<int>(text.find(placeholder)) + 3;
    };
    // What the pointer resting there shows.
    const auto hint = [this](int position) {
        return Find<PlaceholderMarks>("placeholder_marks")->HintAt(position);
    };

    // With no environment chosen, the hint tells how to define the name.
    EXPECT_EQ(hint(at("{{baseUrl}}")),
              "{{baseUrl}} is not defined: choose an environment (or define @baseUrl in the file)");
    Environments()->setCurrentIndex(1);
    EXPECT_EQ(hint(at("{{baseUrl}}")), "baseUrl = http://127.0.0.1:8080");
    // token comes from the private file, and its value is masked.
    EXPECT_EQ(hint(at("{{token}}")), "token = ********");
    EXPECT_EQ(hint(at("{{missing}}")), "missing is not defined in environment \"dev\"");
    // Position 1 lies in "GET", outside any placeholder, so the hint is empty.
    EXPECT_EQ(hint(1), "");
}

// The private file does not exist yet. Editing it opens a file holding a "token" entry under dev,
// writes its name into .gitignore and makes the selector offer dev.
TEST_F(EnvironmentsWindowTest, EnvironmentFilesOpenInTheEditorAndABrokenOneIsReportedOnce) {
    Project.MakeFolder(".git");
    OpenProject();

    Action("environments_edit_private")->trigger();

    EXPECT_EQ(Requests().Path(), ProjectPath("http-client.private.env.json"));
    EXPECT_NE(EditorText().find("\"token\""), std::string::npos);
    EXPECT_EQ(ReadBytes(Project.Path() / ".gitignore"), "http-client.private.env.json\n");
    EXPECT_EQ(Choices(Environments()), (QStringList{"No environment", "dev"}));

    Project.Write("http-client.env.json", "{\n  \"dev\": {,\n}");
    Dialogs.Log.clear();
    // The second call must not report the same broken file again, so exactly one error is logged.
    Projects().TakeOutsideChanges();
    Projects().TakeOutsideChanges();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"The environments of this file are not offered:\r\n"
                                   "http-client.env.json: line 2: not valid JSON"});
}

// randomInt 4 4 has only one possible value, so the query sent is id=4, while the status text and
// the file keep the text as written.
TEST_F(EnvironmentsWindowTest, SendFillsInTheSelectedEnvironmentAndShowsTheUrlAsWritten) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": ")" + server.Url("") + R"("}})");
    Project.Write("a.rest", "GET {{baseUrl}}/items?id={{$randomInt 4 4}}\r\n");
    OpenProject();
    Select(Node({"a"}));
    Environments()->setCurrentIndex(1);

    Action("request_send")->trigger();
    QDeadlineTimer deadline(60000);
    while (Requests().IsSending() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    EXPECT_EQ(StatusText(), "HTTP 200  |  GET {{baseUrl}}/items?id={{$randomInt 4 4}}");
    // rfind at 0 checks that the request starts with this line, so baseUrl, the server's address,
    // was filled in.
    EXPECT_EQ(server.Request(0).rfind("GET /items?id=4 HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(ReadBytes(Project.Path() / "a.rest"),
              "GET {{baseUrl}}/items?id={{$randomInt 4 4}}\r\n");
}

// The private file breaks after it was read. The send reads it again, fails naming the file and
// line, and opens no connection, so the old token never goes out.
TEST_F(EnvironmentsWindowTest, AFileBrokenSinceItWasReadFailsTheSendNamingTheLine) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": ")" + server.Url("") + R"("}})");
    Project.Write("http-client.private.env.json", R"({"dev": {"token": "old"}})");
    Project.Write("a.rest", "GET {{baseUrl}}/\r\nAuthorization: Bearer {{token}}\r\n");
    OpenProject();
    Select(Node({"a"}));
    Environments()->setCurrentIndex(1);
    Project.Write("http-client.private.env.json", "{\"dev\": {\n  \"token\": \"new\",,\n}}");

    Action("request_send")->trigger();
    QDeadlineTimer deadline(60000);
    while (Requests().IsSending() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    const std::string shown(ResultView()->TextBytes());
    EXPECT_EQ(shown.rfind("Error: http-client.private.env.json: line 2: ", 0), 0u) << shown;
    EXPECT_TRUE(Outcome()->text().startsWith("failed"));
    EXPECT_EQ(server.StopAndCountConnections(), 0u) << "the last good secret did not go out";
}

TEST_F(EnvironmentsWindowTest, AnEnvironmentFileInTheEditorIsNotSent) {
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": "http://127.0.0.1:1"}})");
    OpenProject();

    Action("environments_edit")->trigger();
    Action("request_send")->trigger();

    EXPECT_FALSE(Requests().IsSending());
    // The environment file stays in the editor, and the status says why nothing was sent.
    EXPECT_EQ(StatusText(), "Not sent: an environment file holds no request");
}

// Copy as curl fills in the chosen environment. Pasting a curl command into an empty editor turns
// it into request text with the body kept, and the added option is named in the one message shown.
TEST_F(EnvironmentsWindowTest, CurlCommandsGoOutWithTheEnvironmentAndComeBackAsRequestText) {
    Project.Write("http-client.env.json", R"({"dev": {"baseUrl": "http://127.0.0.1:8080"}})");
    Project.Write("a.rest",
                  "POST {{baseUrl}}/items\r\nContent-Type: application/json\r\n\r\n{\"a\": 1}\r\n");
    OpenProject();
    Select(Node({"a"}));
    Environments()->setCurrentIndex(1);

    Action("request_copy_as_curl")->trigger();
    const QString command = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(command.startsWith("curl ")) << command.toStdString();
    EXPECT_TRUE(command.contains("http://127.0.0.1:8080/items")) << command.toStdString();

    Editor()->SetTextBytes({});
    QGuiApplication::clipboard()->setText(command + " -o out.json");
    // Ctrl+V is sent straight to the editor, which pastes the clipboard.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(Editor(), &paste);
    EXPECT_EQ(EditorText().rfind("POST http://127.0.0.1:8080/items\r\n", 0), 0u) << EditorText();
    EXPECT_NE(EditorText().find("{\"a\": 1}"), std::string::npos);
    ASSERT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Message).size(), 1u);
    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::Message)[0].contains("-o out.json"));
}

TEST_F(EnvironmentsWindowTest, TheLocalEchoServiceAnswersUntilItIsSwitchedOff) {
    Action("help_local_echo_service")->trigger();
    ASSERT_TRUE(Action("help_local_echo_service")->isChecked()) << StatusText().toStdString();
    const QString status = StatusText();
    ASSERT_TRUE(status.startsWith("Local echo service on http://127.0.0.1:"))
        << status.toStdString();
    // The URL is cut from the status after its fixed prefix and ends with a slash, since "get?x=1"
    // is appended to it directly.
    const std::string url =
        status.mid(QStringLiteral("Local echo service on ").size()).toStdString();

    const RequestOutcome answer = ExecuteRequest("GET " + url + "get?x=1");
    EXPECT_EQ(answer.ErrorText, "");
    EXPECT_EQ(answer.ResultText.rfind("HTTP 200", 0), 0u);

    Action("help_local_echo_service")->trigger();
    EXPECT_FALSE(Action("help_local_echo_service")->isChecked());
    // Once the service is switched off, a request to the same URL fails to connect.
    EXPECT_EQ(ExecuteRequest("GET " + url + "get").ErrorText.rfind("Error: Connect to", 0), 0u);
}

} // namespace

namespace {

// With no environment chosen, adding a sign-in only asks for one. With dev chosen, it opens the
// shared environment file, and once saved the file loads with no problems and an auth entry for
// dev holding "auth-id".
TEST_F(EnvironmentsWindowTest, AddSignInPutsATemplateIntoTheChosenEnvironment) {
    Project.Write("http-client.env.json",
                  "{\r\n  \"dev\": {\r\n    \"host\": \"a\"\r\n  }\r\n}\r\n");
    OpenProject();
    QAction* addSignIn = Action("environments_insert_signin");
    addSignIn->trigger();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Message),
              std::vector<QString>{"Choose the environment the sign-in is for."});

    Environments()->setCurrentIndex(1);
    addSignIn->trigger();
    Requests().Save();
    EXPECT_TRUE(Requests().Path().endsWith("http-client.env.json"));
    // The leading :: names the Environments type, because Environments() is a fixture method in
    // this scope.
    const ::Environments saved = LoadEnvironments(Project.Path());
    EXPECT_TRUE(saved.Problems.empty());
    EXPECT_TRUE(saved.Auth.at("dev").contains("auth-id"));
}

// Two sign-ins are held with a token. The dialog lists them by id with their flow name and shows
// the token in no column. Forgetting the selected row, then all rows, empties the store and the
// list in step.
TEST(TokensDialogTest, ListsHeldSignInsWithoutTheirTokensAndForgetsThem) {
    auto store = std::make_shared<TokenStore>();
    const auto now = std::chrono::system_clock::now();
    for (const char* id : {"api", "web"}) {
        // The second part of the key is the id shown in the list's first column, and the callback
        // ignores the tokens it is given and returns a fresh set.
        store->Obtain({"dev", id, "settings"}, "Client Credentials", now, [](const TokenSet*) {
            TokenSet tokens;
            tokens.AccessToken = "secret-token";
            return tokens;
        });
    }
    TokensDialog dialog(store, nullptr);
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "api");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Client Credentials");
    for (int column = 0; column < list->columnCount(); ++column) {
        EXPECT_NE(list->topLevelItem(0)->text(column), "secret-token");
    }
    list->topLevelItem(0)->setSelected(true);
    dialog.findChild<QPushButton*>("tokens_forget")->click();
    // Only web remains after the first row, api, is forgotten.
    ASSERT_EQ(store->List().size(), 1u);
    EXPECT_EQ(store->List().front().Id, "web");
    dialog.findChild<QPushButton*>("tokens_forget_all")->click();
    EXPECT_TRUE(store->List().empty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

} // namespace
