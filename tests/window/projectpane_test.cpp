// The project pane on its own, with a stand-in for the open request file: it opens what is
// selected, saves before it changes the disk under the open file, and tells the open file and
// the rest of the window where files went.
#include "window/projectpane.h"

#include "support/scripteddialogs.h"
#include "support/tempfolder.h"
#include "window/guard.h"
#include "window/nodepaths.h"
#include "window/openrequestfile.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The open request file, as a log of what the pane asked of it.
class RecordedOpenFile : public OpenRequestFile {
public:
    QString Path() const override { return Current; }
    void Open(const QString& path) override {
        if (KeepsItsFile) {
            throw StepCancelled();
        }
        Log << "open " + path;
        Current = path;
    }
    void Save() override { Log << "save"; }
    void TakeOutsideChange() override { Log << "outside"; }
    void Moved(const QString& from, const QString& to) override {
        Log << "moved " + from + " " + to;
        Current = MovedPath(Current, from, to);
    }
    void Deleted(const QString& path) override { Log << "deleted " + path; }

    QString Current;
    QStringList Log;
    // The user keeps the open file when asked whether to save it.
    bool KeepsItsFile = false;
};

class ProjectPaneTest : public ::testing::Test {
protected:
    ProjectPaneTest() {
        Project.Write("api/a.rest", "GET http://127.0.0.1/a\r\n");
        Project.Write("b.rest", "GET http://127.0.0.1/b\r\n");
        Pane.ShowFolder(Root);
    }

    QString Path(const std::string& relative) const { return ChildPath(Root, Q(relative)); }
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
    ProjectTree& Tree() const { return *Pane.findChild<ProjectTree*>(); }

    // Selects a node as a click does and lets the pane react.
    void Select(const QString& path) {
        Tree().setCurrentItem(Tree().FindNode(path));
        QCoreApplication::sendPostedEvents();
    }
    void Run(const char* name) { Pane.findChild<QAction*>(name)->trigger(); }

    TempFolder Project;
    QString Root = Q(Project.Path().string());
    ScriptedDialogs Dialogs;
    RecordedOpenFile OpenFile;
    ProjectPane Pane{Dialogs, OpenFile};
};

TEST_F(ProjectPaneTest, ASelectedFileOpensAndStaysSelectedWhenTheOpenOneIsKept) {
    Select(Path("b.rest"));
    EXPECT_EQ(OpenFile.Log, QStringList{"open " + Path("b.rest")});

    OpenFile.KeepsItsFile = true;
    Select(Path("api"));
    Select(Path("api/a.rest"));
    EXPECT_EQ(OpenFile.Log.size(), 1);
    EXPECT_EQ(Tree().currentItem(), Tree().FindNode(Path("b.rest")));
}

TEST_F(ProjectPaneTest, CommandsSaveFirstAndSayWhereTheFilesWent) {
    Select(Path("api/a.rest"));
    QSignalSpy moved(&Pane, &ProjectPane::PathMoved);
    QSignalSpy deleted(&Pane, &ProjectPane::PathDeleted);
    OpenFile.Log.clear();

    Select(Path("api"));
    Dialogs.InputAnswers = {QStringLiteral("web")};
    Run("project_rename");
    EXPECT_EQ(OpenFile.Log, (QStringList{"save", "moved " + Path("api") + " " + Path("web")}));
    EXPECT_EQ(OpenFile.Path(), Path("web/a.rest"));
    Select(Path("b.rest"));
    OpenFile.Log.clear();
    Dialogs.ConfirmAnswers = {true};
    Run("project_delete");

    EXPECT_EQ(OpenFile.Log, (QStringList{"save", "deleted " + Path("b.rest")}))
        << "the trash gets the last edits";
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][0].toString(), Path("api"));
    EXPECT_EQ(moved[0][1].toString(), Path("web"));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toString(), Path("b.rest"));
    EXPECT_TRUE(Tree().FindNode(Path("web/a.rest")) != nullptr);
    EXPECT_EQ(Tree().FindNode(Path("b.rest")), nullptr);
}

} // namespace
