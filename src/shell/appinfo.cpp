#include "shell/appinfo.h"

#include <QCoreApplication>
#include <QFileInfo>

std::string FileVersion() {
    return KORVANE_FILE_VERSION;
}

std::string TrimVersionToThreeParts(std::string_view fileVersion) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!fileVersion.empty() && isBlank(fileVersion.front())) {
        fileVersion.remove_prefix(1);
    }
    while (!fileVersion.empty() && isBlank(fileVersion.back())) {
        fileVersion.remove_suffix(1);
    }
    int dots = 0;
    for (std::size_t i = 0; i < fileVersion.size(); ++i) {
        if (fileVersion[i] == '.' && ++dots == 3) {
            return std::string(fileVersion.substr(0, i));
        }
    }
    return std::string(fileVersion);
}

std::string GetAppVersion() {
    return TrimVersionToThreeParts(FileVersion());
}

QString ExecutableTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
