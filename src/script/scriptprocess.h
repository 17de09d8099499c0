#pragma once

#include <memory>

class QCoreApplication;

// What a program without a window sets up, for as long as it lives, before it makes a script
// runner: the JavaScript engine needs an application object. The object is given no arguments
// (they are the program's alone), and the C locale stays in force, so that numbers and text are
// written the same whatever the environment says. The engine's compiler notes on standard
// error are kept quiet: the scripts' own errors are reported with their lines.
class ScriptProcess {
public:
    explicit ScriptProcess(char* programName);
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

private:
    // The application keeps what it is given for its whole life.
    int ArgumentCount = 1;
    char* Arguments[2] = {};
    std::unique_ptr<QCoreApplication> Application;
};
