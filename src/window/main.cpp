#include "window/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <optional>

namespace {

// What the command line asks for: an exit status when it is all done without a window,
// otherwise the path to open, if any.
struct StartRequest {
    std::optional<int> ExitStatus;
    QString Path;
};

// Read before the window's application exists, so that --help and --version work without
// a display.
StartRequest ReadCommandLine(int argc, char* argv[]) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_FILE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Korvane: write, keep and send HTTP requests by hand."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("path"),
        QStringLiteral("A project folder to open, or a request file to open in its folder."),
        QStringLiteral("[path]"));
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() > 1) {
        const QString problem = parser.errorText().isEmpty()
                                    ? QStringLiteral("only one folder or file can be opened")
                                    : parser.errorText();
        std::fprintf(stderr, "korvane: %s (try --help)\n", problem.toLocal8Bit().constData());
        return {2, {}};
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return {0, {}};
    }
    if (parser.isSet(version)) {
        std::printf("korvane %s\n", KORVANE_FILE_VERSION);
        return {0, {}};
    }
    return {std::nullopt, parser.positionalArguments().value(0)};
}

} // namespace

int main(int argc, char* argv[]) {
    const StartRequest start = ReadCommandLine(argc, argv);
    if (start.ExitStatus) {
        return *start.ExitStatus;
    }
    QApplication application(argc, argv);
    MainWindow window;
    window.SetStartPath(start.Path);
    window.show();
    return application.exec();
}
