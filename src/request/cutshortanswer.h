#pragma once

#include "request/responsereader.h"
#include "text/failure.h"

#include <memory>
#include <utility>

// A read that failed while an answer's body was arriving (the exchange was cancelled or a
// read timed out), with the answer as far as it came: its head and the body kept so far.
// It reads as the failure that cut it short; a caller that was asked to end the answer and
// keep it finds it here.
class CutShortAnswer : public Failure {
public:
    CutShortAnswer(const Failure& cause, ResponseHead head, std::shared_ptr<ResponseBody> body)
        : Failure(cause), Head(std::move(head)), Body(std::move(body)) {}

    ResponseHead Head;
    // Shared: an exception is copied, a body is not.
    std::shared_ptr<ResponseBody> Body;
};
