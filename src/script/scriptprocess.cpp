#include "script/scriptprocess.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <clocale>

ScriptProcess::ScriptProcess(char* programName) : Arguments{programName, nullptr} {
    Application = std::make_unique<QCoreApplication>(ArgumentCount, Arguments);
    std::setlocale(LC_ALL, "C");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.compiler=false"));
}

ScriptProcess::~ScriptProcess() = default;
