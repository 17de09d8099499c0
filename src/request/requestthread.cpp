#include "request/requestthread.h"

#include <memory>

TRequestThread::TRequestThread(std::string requestText, const VariableContext& variables,
                               const ConnectionSettings& connection, QObject* parent)
    : QThread(parent), Request(std::move(requestText)) {
    // The job keeps its own copy of the environment's variables.
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    Work = [this, named, variables, connection](const CancelSignal& cancel) {
        VariableContext context = variables;
        context.Named = named.get();
        return ExchangeRequestParts(Request, &cancel, DefaultConnectTimeout, &context, nullptr,
                                    connection);
    };
}

TRequestThread::TRequestThread(std::string requestText, Job job, QObject* parent)
    : QThread(parent), Request(std::move(requestText)), Work(std::move(job)) {}

void TRequestThread::Cancel() {
    Cancellation.Cancel();
}

void TRequestThread::run() {
    Execute();
}

void TRequestThread::Execute() {
    RequestOutcomeParts parts = Work(Cancellation);
    Outcome =
        FinishStep ? FinishStep(std::move(parts), Cancellation) : JoinOutcome(std::move(parts));
}
