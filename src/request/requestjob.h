#pragma once

#include "request/arrivingbody.h"
#include "request/cancelsignal.h"
#include "request/requestworker.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

class CookieJar;

// Runs one request on a thread of its own. Created unstarted: the owner connects
// QThread::finished and calls start(), and reads the three texts once it has finished.
class RequestJob : public QThread {
    Q_OBJECT
public:
    // How much of an answer's body a job keeps, its tail past that, so that an answer that
    // never ends holds memory bounded: as much as a body decoded from a coding may grow.
    static constexpr std::size_t LongestKeptBody = DefaultMaxDecodedBody;

    // The {{variables}} of the text resolve against a copy of `variables`; the request
    // connects as `connection` says and sends and keeps the cookies of `cookies`, if any.
    explicit RequestJob(std::string requestText, const VariableContext& variables = {},
                        const ConnectionSettings& connection = {},
                        std::shared_ptr<CookieJar> cookies = nullptr, QObject* parent = nullptr);
    // Runs any other sending job, such as one request of a file of several; the job owns
    // what it reads.
    // `job` hands the answer's body to the tap it is given as it arrives.
    using Job = std::function<RequestOutcomeParts(const CancelSignal&,
                                                  const std::function<void(std::string_view)>&)>;
    RequestJob(std::string requestText, Job job, QObject* parent = nullptr);

    const std::string& RequestText() const { return Request; }
    const std::string& ResultText() const { return Outcome.ResultText; }
    const std::string& StatusText() const { return Outcome.StatusText; }
    const std::string& ErrorText() const { return Outcome.ErrorText; }
    // The whole outcome: the hops as they went over the wire, the body's size, the total time.
    const RequestOutcome& Result() const { return Outcome; }

    // Runs on the worker's thread once the answer is there, before finished, and makes the
    // outcome of its parts (JoinOutcome unless set): lets the owner lay out and prepare what it
    // will show, such as a large text, without holding up its own thread. It is given the
    // request's cancel signal, which may still be raised while it runs.
    using Finish = std::function<RequestOutcome(RequestOutcomeParts, const CancelSignal&)>;
    void SetFinish(Finish finish) { FinishStep = std::move(finish); }

    // Safe from any thread: a running exchange ends at once with "Error: Request cancelled".
    void Cancel();
    // Safe from any thread: an answer whose body is arriving ends there and is kept; before
    // its head has come, the exchange is cancelled.
    void EndAnswer();

    // The final answer's body as it arrives; BodyArrived says when there is some to take.
    ArrivingBody& Arriving() { return *Arrival; }
    // What a job's exchange hands the body's bytes to as they arrive (RequestOptions::
    // OnBodyBytes). Kept by the job's work, which the job outlives.
    std::function<void(std::string_view)> BodyTap();

signals:
    // The first bytes since the last Arriving().Take() have come; sent from the job's thread.
    void BodyArrived();

protected:
    void run() override;

private:
    void Execute();

    const std::string Request;
    Job Work;
    Finish FinishStep;
    RequestOutcome Outcome;
    CancelSignal Cancellation;
    std::shared_ptr<ArrivingBody> Arrival = std::make_shared<ArrivingBody>();
};
