#pragma once

#include "editor/editordocument.h"
#include "workspace/answerstore.h"

#include <mutex>

class CancelSignal;
class CodeEditor;
struct RequestOutcome;

// An answer's result text as the window keeps it: in the document that shows it, held once.
struct AnswerDocument : AnswerStore::KeptResult {
    explicit AnswerDocument(EditorDocument document) : Document(std::move(document)) {}
    std::size_t Bytes() const override { return Document.Size(); }

    EditorDocument Document;
};

// The result text of a running request, made into a document of the result editor on the
// request's own thread, so that showing even a large answer costs the window one step. The
// window may go while the request runs: after Abandon nothing is made or kept for its editor.
class PreparedResult {
public:
    explicit PreparedResult(const CodeEditor& editor) : Editor(&editor) {}

    // On the request's thread: the text the outcome shows goes into a document, and the
    // outcome keeps no copy of it. Without the memory for it, the outcome becomes that error;
    // cancelled before the document is done, it becomes the cancellation's error.
    void Prepare(RequestOutcome& outcome, const CancelSignal& cancel);
    // On the window's thread, once the request has finished: the document, if one was made.
    EditorDocument Take();
    // On the window's thread, before its editor goes.
    void Abandon();

private:
    std::mutex Lock;
    const CodeEditor* Editor;
    EditorDocument Document;
};
