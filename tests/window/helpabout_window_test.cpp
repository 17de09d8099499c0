#include "support/windowfixture.h"

#include "window/aboutdialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace fs = std::filesystem;

namespace {

class HelpAboutWindow : public WindowTest {
protected:
    void SetUp() override {
        WriteDemoTemplate();
        StartWindow();
        ASSERT_TRUE(Dialogs.Log.empty());
    }
};

TEST_F(HelpAboutWindow, AMissingHelpPageIsNamed) {
    fs::create_directories(ProgramFolder / "help");
    Action("help_contents")->trigger();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"Help file not found:\r\n" +
                                   Q(ProgramFolder / "help" / "index.html")});
}

TEST_F(HelpAboutWindow, TheHelpPageOfTheInstalledDataFolderGoesToTheDesktop) {
    const fs::path page = InstalledDataFolder / "help" / "index.html";
    WriteFile(page, "<html></html>");
    Action("help_contents")->trigger();
    EXPECT_TRUE(Dialogs.Log.empty());
    Dialogs.DesktopOpens = false;
    Action("help_contents")->trigger();

    EXPECT_EQ(Dialogs.OpenedInDesktop, std::vector<QUrl>(2, QUrl::fromLocalFile(Q(page))));
    EXPECT_EQ(
        Dialogs.Texts(ScriptedDialogs::Kind::Error),
        std::vector<QString>{"Could not open the help file; open it in a browser:\r\n" + Q(page)});
}

TEST_F(HelpAboutWindow, AMissingUpdateCheckerIsNamedAndAFolderOfThatNameDoesNotCount) {
    const QString expected = "Update checker not found:\r\n" + Q(ProgramFolder / "updater");
    Action("help_check_for_updates")->trigger();
    fs::create_directories(ProgramFolder / "updater");
    Action("help_check_for_updates")->trigger();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              (std::vector<QString>{expected, expected}));
}

TEST_F(HelpAboutWindow, AnUpdateCheckerThatCannotStartGivesTheSystemError) {
    // Placeholders in the program's path are not filled in.
    const fs::path programFolders[] = {ProgramFolder, Temp.Path() / "100%2 %1 sure" / "bin"};
    for (const fs::path& programFolder : programFolders) {
        const fs::path updater = programFolder / "updater";
        WriteFile(updater, "#!/bin/sh\nexit 0\n");
        fs::permissions(updater, fs::perms::owner_read | fs::perms::owner_write);
        Window = std::make_unique<MainWindow>(&Dialogs, Q(programFolder));
        Dialogs.Log.clear();

        Action("help_check_for_updates")->trigger();

        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
                  std::vector<QString>{"Could not start the update checker:\r\nFailed to execute " +
                                       Q(updater) + " : 13"});
    }
}

TEST_F(HelpAboutWindow, TheAboutBoxShowsTheVersionAsTheTitleDoes) {
    AboutDialog about(Window.get());
    EXPECT_EQ(about.windowTitle(), "About Korvane");
    EXPECT_EQ(about.size(), QSize(420, 200));
    const auto label = [&about](const char* name) {
        return about.findChild<QLabel*>(QLatin1String(name));
    };
    EXPECT_EQ(label("about_name")->text(), "Korvane");
    EXPECT_EQ(label("about_version")->text(), "Version 1.0.0");
    EXPECT_FALSE(label("about_icon")->pixmap().isNull());
    EXPECT_TRUE(label("about_web_address")->text().isEmpty()) << "no made-up web address";
    EXPECT_TRUE(label("about_web_address")->isHidden());
    EXPECT_TRUE(about.findChild<QPushButton*>()->isDefault()) << "Enter presses Close";
}

TEST_F(HelpAboutWindow, AboutShowsTheBoxModallyOverTheWindowAndDestroysItWhenClosed) {
    QPointer<AboutDialog> shown;
    bool wasModal = false;
    QWidget* owner = nullptr;
    QString shownVersion;
    // Owned by the test, so that it cannot fire into a later test should the box not block.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<AboutDialog*>(widget);
            if (about != nullptr && about->isVisible()) {
                shown = about;
                wasModal = QApplication::activeModalWidget() == about;
                owner = about->parentWidget();
                shownVersion = about->findChild<QLabel*>("about_version")->text();
                about->findChild<QPushButton*>()->click();
            }
        }
    });
    closer.start(0);

    Action("help_about")->trigger();

    EXPECT_TRUE(wasModal) << "the handler waited for the box";
    EXPECT_EQ(owner, Window.get());
    EXPECT_EQ(shownVersion, "Version 1.0.0");
    EXPECT_TRUE(shown.isNull()) << "the box outlived the handler";
}

TEST_F(HelpAboutWindow, TheLocalEchoServiceStartsAgainAfterARestartAndAnErrorPointsToIt) {
    Action("help_local_echo_service")->trigger();
    const QString status = StatusText();
    ASSERT_TRUE(status.startsWith("Local echo service on http://127.0.0.1:"))
        << status.toStdString();
    const std::string url =
        status.mid(QStringLiteral("Local echo service on ").size()).toStdString();
    CloseWindow();
    EXPECT_NE(SettingsText().find("[Help]\r\nLocalEchoService=1\r\n"), std::string::npos);

    StartWindow();
    EXPECT_TRUE(Action("help_local_echo_service")->isChecked());
    const fs::path project = Folder("project");
    Window->OpenFolder(Q(project));
    const auto send = [&](const std::string& text) {
        WriteFile(project / "echo.rest", text);
        Requests().Open(Q(project / "echo.rest"));
        Action("request_send")->trigger();
        QDeadlineTimer deadline(60000);
        while (Requests().IsSending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        return std::string(ResultView()->TextBytes());
    };
    EXPECT_EQ(send("GET " + url + "get").rfind("HTTP 200\r\n", 0), 0u);

    Action("help_local_echo_service")->trigger();
    const std::string localhost = "http://localhost:" + url.substr(url.rfind(':') + 1);
    for (const std::string& address : {url, localhost}) {
        EXPECT_EQ(send("GET " + address + "get"),
                  "Error: Connect to " + address.substr(7, address.size() - 8) +
                      " failed.\r\nThe local echo service is off: start Help > Local Echo "
                      "Service.")
            << address;
    }
    CloseWindow();
    EXPECT_NE(SettingsText().find("[Help]\r\nLocalEchoService=0\r\n"), std::string::npos);
}

} // namespace
