// The request editor underlines the {{placeholders}} that sending would fail on, as the
// environment, a .http file's own variables and its named requests decide.
#include "window/placeholdermarks.h"
#include "window/projectwindow.h"

#include <QTest>
#include <string>
#include <vector>

namespace {

class PlaceholderMarksWindowTest : public ProjectWindowTest {
protected:
    // The stretches of the request editor's text that the underline covers, in order.
    std::vector<std::string> Underlined() const {
        const std::string text = EditorText();
        std::vector<std::string> marked;
        bool inMark = false;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const bool marks =
                Editor()->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                        static_cast<unsigned long>(PlaceholderMarks::Indicator),
                                        static_cast<long>(at)) != 0;
            if (marks && !inMark) {
                marked.emplace_back();
            }
            if (marks) {
                marked.back().push_back(text[at]);
            }
            inMark = marks;
        }
        return marked;
    }

    // What the pointer resting on the first character after `placeholder`'s braces shows.
    QString HintOn(const std::string& placeholder) const {
        const auto at = static_cast<int>(EditorText().find(placeholder));
        return Find<PlaceholderMarks>("placeholder_marks")->HintAt(at + 2);
    }

    using Marks = std::vector<std::string>;
};

TEST_F(PlaceholderMarksWindowTest, UnresolvedPlaceholdersAreUnderlinedAsTheEnvironmentDecides) {
    Project.Write("http-client.env.json", R"({"staging": {"host": "127.0.0.1:8080"},
                                             "dev": {"host": "127.0.0.1:8081", "token": "t"}})");
    Project.Write("a.rest", "GET http://{{host}}/x?id={{$randomInt 1 9}}\r\n"
                            "Authorization: Bearer {{token}} {{$processEnv KORVANE_NOT_SET}}\r\n");
    OpenProject();
    Select(Node({"a"}));
    EXPECT_EQ(Underlined(), (Marks{"{{host}}", "{{token}}"})) << "no environment chosen";

    Environments()->setCurrentIndex(1);
    EXPECT_EQ(Underlined(), Marks{"{{token}}"});
    EXPECT_EQ(HintOn("{{token}}"), "token is not defined in environment \"staging\"");
    EXPECT_EQ(HintOn("{{host}}"), "host = 127.0.0.1:8080");

    Environments()->setCurrentIndex(2);
    EXPECT_EQ(Underlined(), Marks{});

    Type(QStringLiteral("{{later}}"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Underlined() == Marks{"{{later}}"}; }, 30000))
        << "the marks follow the text once typing pauses";

    Environments()->setCurrentIndex(1);
    Project.Write("http-client.env.json",
                  R"({"staging": {"host": "127.0.0.1:8080", "token": "t", "later": "l"}})");
    Projects().TakeOutsideChanges();
    EXPECT_EQ(Underlined(), Marks{}) << "the environments read again";
}

TEST_F(PlaceholderMarksWindowTest, AHttpFilesOwnVariablesAndNamedRequestsResolve) {
    Project.Write("service.http",
                  "@host = 127.0.0.1:8080\r\n"
                  "###\r\n# @name login\r\nPOST http://{{host}}/login\r\n\r\n"
                  "###\r\nGET http://{{host}}/users?t={{login.response.body.$.token}}"
                  "&u={{user}}\r\nX: {{logout.response.body}}\r\n");
    OpenProject();
    Select(Node({"service.http"}));

    EXPECT_EQ(Underlined(), (Marks{"{{user}}", "{{logout.response.body}}"}));
    EXPECT_EQ(HintOn("{{host}}"), "host = 127.0.0.1:8080");
    EXPECT_EQ(HintOn("{{login."), "from the answer of request \"login\"");
    EXPECT_EQ(HintOn("{{logout."), "no request is named \"logout\" in this file");
}

TEST_F(PlaceholderMarksWindowTest, AnEnvironmentFileInTheEditorGetsNoMarks) {
    Project.Write("http-client.env.json", R"({"dev": {"url": "http://{{host}}/"}})");
    Project.Write("a.rest", "GET http://{{host}}/\r\n");
    OpenProject();
    Select(Node({"a"}));
    ASSERT_EQ(Underlined(), Marks{"{{host}}"});

    Action("environments_edit")->trigger();

    ASSERT_NE(EditorText().find("{{host}}"), std::string::npos);
    EXPECT_EQ(Underlined(), Marks{});
    EXPECT_EQ(HintOn("{{host}}"), "");
}

} // namespace
