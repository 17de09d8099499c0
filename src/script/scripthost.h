#pragma once

#include "environment/environments.h"
#include "httpfile/requestscripts.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <chrono>

class QJSEngine;

// What the client API (clientapi.h) reaches in the program: the log and tests of the script
// that runs, the run's globals, the request's variables and client.exit(). Scripts never see
// the host itself, only the API built on it.
class ScriptHost : public QObject {
    Q_OBJECT

public:
    explicit ScriptHost(QJSEngine& engine);

    // Starts recording a run of `script`; request.variables reads and writes `variables`
    // until Finish.
    void Begin(const RequestScript& script, VariableSet& variables);
    // The log and tests of the run.
    ScriptOutcome Finish();
    // Whether the script called client.exit().
    bool Exited() const { return HasExited; }

    const VariableSet& GlobalValues() const { return Globals; }
    void SetGlobalValues(const VariableSet& globals) { Globals = globals; }

    Q_INVOKABLE void Log(const QString& text);
    Q_INVOKABLE void StartTest();
    Q_INVOKABLE void FinishTest(const QString& name, bool passed, const QString& message, int line);

    // The global's value, or null.
    Q_INVOKABLE QJSValue Global(const QString& name) const;
    Q_INVOKABLE void SetGlobal(const QString& name, const QString& value);
    Q_INVOKABLE void ClearGlobal(const QString& name);
    Q_INVOKABLE void ClearGlobals();
    Q_INVOKABLE bool HasGlobals() const;

    // The request variable's value, or null.
    Q_INVOKABLE QJSValue RequestVariable(const QString& name) const;
    Q_INVOKABLE void SetRequestVariable(const QString& name, const QString& value);

    // Stops the script at once: an interrupt, which no try/catch of the script can hold up.
    Q_INVOKABLE void Exit();

private:
    QJSEngine& Engine;
    VariableSet Globals;
    const RequestScript* Script = nullptr;
    VariableSet* Variables = nullptr;
    ScriptOutcome Outcome;
    std::chrono::steady_clock::time_point TestStart;
    bool HasExited = false;
};
