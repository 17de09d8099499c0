#include "request/requestjob.h"

#include <memory>

RequestJob::RequestJob(std::string requestText, const VariableContext& variables,
                       const ConnectionSettings& connection, std::shared_ptr<CookieJar> cookies,
                       QObject* parent)
    : QThread(parent), Request(std::move(requestText)) {
    // The job keeps its own copy of the environment's variables.
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    VariableContext context = variables;
    context.Named = named.get();
    // The options point into the job's own captures, so they are set where it runs.
    Work = [this, named, context, cookies, options = RequestOptions{.Connection = connection}](
               const CancelSignal& cancel,
               const std::function<void(std::string_view)>& tap) mutable {
        options.Cancel = &cancel;
        options.OnBodyBytes = tap;
        options.KeepLastBodyBytes = LongestKeptBody;
        options.Cookies = cookies.get();
        options.Variables = &context;
        return ExchangeRequestParts(Request, options);
    };
}

RequestJob::RequestJob(std::string requestText, Job job, QObject* parent)
    : QThread(parent), Request(std::move(requestText)), Work(std::move(job)) {}

void RequestJob::Cancel() {
    Cancellation.Cancel();
}

void RequestJob::EndAnswer() {
    Cancellation.EndAnswer();
}

std::function<void(std::string_view)> RequestJob::BodyTap() {
    return [this, arrival = Arrival](std::string_view bytes) {
        if (arrival->Add(bytes)) {
            emit BodyArrived();
        }
    };
}

void RequestJob::run() {
    Execute();
}

void RequestJob::Execute() {
    RequestOutcomeParts parts = Work(Cancellation, BodyTap());
    Outcome =
        FinishStep ? FinishStep(std::move(parts), Cancellation) : JoinOutcome(std::move(parts));
}
