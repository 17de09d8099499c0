#include "window/preparedresult.h"

#include "editor/codeeditor.h"
#include "request/cancelsignal.h"
#include "request/requestworker.h"

#include <new>

namespace {

// Esc pressed while the answer's document was being made stops the request all the same.
bool Cancelled(const CancelSignal& cancel, RequestOutcome& outcome) {
    const std::string reason = cancel.Message();
    if (reason.empty()) {
        return false;
    }
    outcome = RequestOutcome{};
    outcome.ErrorText = "Error: " + reason;
    return true;
}

} // namespace

void PreparedResult::Prepare(RequestOutcome& outcome, const CancelSignal& cancel) {
    const std::lock_guard<std::mutex> guard(Lock);
    if (Editor == nullptr || (outcome.ErrorText.empty() && Cancelled(cancel, outcome))) {
        return;
    }
    try {
        Document = Editor->MakeDocument(outcome.ErrorText.empty() ? outcome.ResultText
                                                                  : outcome.ErrorText);
        // Freed here, on the request's thread: assigning an empty string would keep the memory.
        std::string().swap(outcome.ResultText);
    } catch (const std::bad_alloc&) {
        outcome = RequestOutcome{};
        outcome.ErrorText = OutOfMemoryError;
        return;
    }
    if (outcome.ErrorText.empty() && Cancelled(cancel, outcome)) {
        Document = EditorDocument();
    }
}

EditorDocument PreparedResult::Take() {
    const std::lock_guard<std::mutex> guard(Lock);
    return std::move(Document);
}

void PreparedResult::Abandon() {
    const std::lock_guard<std::mutex> guard(Lock);
    Editor = nullptr;
    Document = EditorDocument();
}
