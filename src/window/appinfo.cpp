#include "window/appinfo.h"

#include "text/asciitext.h"

#include <QCoreApplication>
#include <QFileInfo>

std::string FileVersion() {
    return KORVANE_FILE_VERSION;
}

std::string TrimVersionToThreeParts(std::string_view fileVersion) {
    fileVersion = TrimControls(fileVersion);
    int dots = 0;
    for (std::size_t i = 0; i < fileVersion.size(); ++i) {
        if (fileVersion[i] == '.' && ++dots == 3) {
            return std::string(fileVersion.substr(0, i));
        }
    }
    return std::string(fileVersion);
}

std::string AppVersion() {
    return TrimVersionToThreeParts(FileVersion());
}

QString ExecutableTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
