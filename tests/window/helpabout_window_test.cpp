#include "support/windowfixture.h"

#include "window/aboutdlg.h"

#include <QApplication>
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
    Form->actHelpContents->trigger();
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"Help file not found:\r\n" +
                                   Q(ProgramFolder / "help" / "index.html")});
}

TEST_F(HelpAboutWindow, TheHelpPageOfTheInstalledDataFolderGoesToTheDesktop) {
    const fs::path page = InstalledDataFolder / "help" / "index.html";
    WriteFile(page, "<html></html>");
    std::vector<QUrl> opened;
    bool opens = true;
    Form->OpenInDesktop = [&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    };

    Form->actHelpContents->trigger();
    EXPECT_TRUE(Dialogs.Log.empty());
    opens = false;
    Form->actHelpContents->trigger();

    EXPECT_EQ(opened, std::vector<QUrl>(2, QUrl::fromLocalFile(Q(page))));
    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
              std::vector<QString>{"Could not open the help file."});
}

TEST_F(HelpAboutWindow, AMissingUpdateCheckerIsNamedAndAFolderOfThatNameDoesNotCount) {
    const QString expected = "Update checker not found:\r\n" + Q(ProgramFolder / "updater");
    Form->actCheckForUpdates->trigger();
    fs::create_directories(ProgramFolder / "updater");
    Form->actCheckForUpdates->trigger();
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
        Form->ProgramFolder = Q(programFolder);
        Dialogs.Log.clear();

        Form->actCheckForUpdates->trigger();

        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Error),
                  std::vector<QString>{"Could not start the update checker:\r\nFailed to execute " +
                                       Q(updater) + " : 13"});
    }
}

TEST_F(HelpAboutWindow, TheAboutBoxShowsTheFullFourPartVersion) {
    TAboutForm about(Form.get());
    EXPECT_EQ(about.windowTitle(), "About Korvane");
    EXPECT_EQ(about.size(), QSize(420, 200));
    EXPECT_EQ(about.LabelAppName->text(), "Korvane");
    EXPECT_EQ(about.LabelVersion->text(), "Version 1.0.0.0");
    EXPECT_FALSE(about.ImageIcon->pixmap().isNull());
    EXPECT_TRUE(about.LabelURL->text().isEmpty()) << "no made-up web address";
    EXPECT_TRUE(about.LabelURL->isHidden());
    EXPECT_TRUE(about.ButtonClose->isDefault()) << "Enter presses Close";
}

TEST_F(HelpAboutWindow, AboutShowsTheBoxModallyOverTheWindowAndDestroysItWhenClosed) {
    QPointer<TAboutForm> shown;
    bool wasModal = false;
    QWidget* owner = nullptr;
    QString shownVersion;
    // Owned by the test, so that it cannot fire into a later test should the box not block.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<TAboutForm*>(widget);
            if (about != nullptr && about->isVisible()) {
                shown = about;
                wasModal = QApplication::activeModalWidget() == about;
                owner = about->parentWidget();
                shownVersion = about->LabelVersion->text();
                about->ButtonClose->click();
            }
        }
    });
    closer.start(0);

    Form->actAbout->trigger();

    EXPECT_TRUE(wasModal) << "the handler waited for the box";
    EXPECT_EQ(owner, Form.get());
    EXPECT_EQ(shownVersion, "Version 1.0.0.0");
    EXPECT_TRUE(shown.isNull()) << "the box outlived the handler";
}

} // namespace
