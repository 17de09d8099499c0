#include "request/requestthread.h"

TRequestThread::TRequestThread(std::string requestText, const VariableContext& variables,
                               QObject* parent)
    : QThread(parent), Request(std::move(requestText)),
      Named(variables.Named != nullptr ? *variables.Named : VariableSet()), Variables(variables) {
    Variables.Named = variables.Named != nullptr ? &Named : nullptr;
}

void TRequestThread::Cancel() {
    Cancellation.Cancel();
}

void TRequestThread::run() {
    Execute();
}

void TRequestThread::Execute() {
    Outcome = ExecuteRequest(Request, &Cancellation, &Variables);
}
