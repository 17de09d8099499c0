// The korvane program's own command line: help and version work without a display, and a
// wrong call says so in one line.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

Finished Korvane(const QStringList& arguments) {
    QProcess korvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    korvane.setProcessEnvironment(environment);
    korvane.start(QStringLiteral(KORVANE_PATH), arguments);
    korvane.waitForFinished(60000);
    return {korvane.exitCode(), QString::fromLocal8Bit(korvane.readAllStandardOutput()),
            QString::fromLocal8Bit(korvane.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionNeedNoDisplayAndAWrongCallIsAUsageError) {
    const Finished version = Korvane({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "korvane 1.0.0.0\n");

    const Finished help = Korvane({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.contains("[path]")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("--version"));

    const Finished twoPaths = Korvane({"a", "b"});
    EXPECT_EQ(twoPaths.ExitCode, 2);
    EXPECT_EQ(twoPaths.Err, "korvane: only one folder or file can be opened (try --help)\n");
    const Finished unknown = Korvane({"--frobnicate"});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_TRUE(unknown.Err.startsWith("korvane: Unknown option 'frobnicate'"))
        << unknown.Err.toStdString();
}

} // namespace
