#include "script/scripthost.h"

#include "script/scriptsource.h"

#include <QJSEngine>
#include <utility>

namespace {

QJSValue ValueOrNull(const VariableSet& variables, const QString& name) {
    const auto found = variables.find(name.toStdString());
    if (found == variables.end()) {
        return QJSValue(QJSValue::NullValue);
    }
    return QJSValue(QString::fromStdString(found->second.Value));
}

} // namespace

ScriptHost::ScriptHost(QJSEngine& engine) : Engine(engine) {}

void ScriptHost::Begin(const RequestScript& script, VariableSet& variables) {
    Script = &script;
    Variables = &variables;
    Outcome = {};
    HasExited = false;
}

ScriptOutcome ScriptHost::Finish() {
    Script = nullptr;
    Variables = nullptr;
    return std::exchange(Outcome, {});
}

void ScriptHost::Log(const QString& text) {
    Outcome.Log.push_back(text.toStdString());
}

void ScriptHost::StartTest() {
    TestStart = std::chrono::steady_clock::now();
}

void ScriptHost::FinishTest(const QString& name, bool passed, const QString& message, int line) {
    Outcome.Tests.push_back(TestResult{
        .Name = name.toStdString(),
        .Passed = passed,
        .Message = message.toStdString(),
        .Line = RequestFileLine(*Script, line),
        .Time = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - TestStart),
    });
}

QJSValue ScriptHost::Global(const QString& name) const {
    return ValueOrNull(Globals, name);
}

void ScriptHost::SetGlobal(const QString& name, const QString& value) {
    Globals[name.toStdString()] = Variable{.Value = value.toStdString()};
}

void ScriptHost::ClearGlobal(const QString& name) {
    Globals.erase(name.toStdString());
}

void ScriptHost::ClearGlobals() {
    Globals.clear();
}

bool ScriptHost::HasGlobals() const {
    return !Globals.empty();
}

QJSValue ScriptHost::RequestVariable(const QString& name) const {
    return ValueOrNull(*Variables, name);
}

void ScriptHost::SetRequestVariable(const QString& name, const QString& value) {
    (*Variables)[name.toStdString()] = Variable{.Value = value.toStdString()};
}

void ScriptHost::Exit() {
    HasExited = true;
    Engine.setInterrupted(true);
}
