#include "window/preparedresult.h"

#include "editor/codeeditor.h"
#include "request/requestworker.h"

#include <new>

void PreparedResult::Prepare(RequestOutcome& outcome) {
    const std::lock_guard<std::mutex> guard(Lock);
    if (Editor == nullptr) {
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
