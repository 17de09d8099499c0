// Starts either the Korvane window or a bare Qt window, and quits as soon as the first
// frame has been shown. bench/startup.sh times whole runs of both.
//   korvane_startup_probe bare
//   korvane_startup_probe window PROGRAM_FOLDER   (the folder holding demo/)
#include "window/mainwindow.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->resize(1200, 750);
    } else {
        window = std::make_unique<MainWindow>(nullptr, argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                                : QString());
    }
    window->show();
    // Queued after the show and its first paint.
    QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
