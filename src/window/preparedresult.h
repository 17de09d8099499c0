#pragma once

#include "editor/editordocument.h"
#include "workspace/answerstore.h"

#include <atomic>
#include <mutex>
#include <optional>

class CancelSignal;
class CodeEditor;
struct RequestOutcome;
struct RequestOutcomeParts;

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

    // On the request's thread: the outcome of the answer's parts, its text in a document and
    // not in the outcome; an error stays in the outcome alone. A large body yet to be laid
    // out is laid out straight into the document, piece by piece, while the editor component
    // takes the pieces in on another thread. Without the memory for it, the outcome is that
    // error; cancelled before the document is done, it is the cancellation's error.
    RequestOutcome Prepare(RequestOutcomeParts parts, const CancelSignal& cancel);
    // On the window's thread, once the request has finished: the document, if one was made.
    EditorDocument Take();
    // On the window's thread, before its editor goes.
    void Abandon();

    // Bodies from this size on are laid out in pieces; below, the threads cost more than
    // they save.
    static constexpr std::size_t LaidOutInPiecesFrom = std::size_t{4} << 20;

private:
    // The outcome, when the body was laid out into Document or the request was stopped
    // meanwhile; otherwise nothing, and the parts say how the body is to be shown.
    std::optional<RequestOutcome> LayOutIntoDocument(RequestOutcomeParts& parts,
                                                     const CancelSignal& cancel);

    std::mutex Lock;
    const CodeEditor* Editor;
    EditorDocument Document;
    // Set before Lock is taken, so that a layout under way stops at its next piece.
    std::atomic<bool> Abandoned = false;
};
