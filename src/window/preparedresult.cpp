#include "window/preparedresult.h"

#include "editor/codeeditor.h"
#include "editor/documentfiller.h"
#include "format/responseformat.h"
#include "request/cancelsignal.h"
#include "request/requestworker.h"
#include "window/declaredcharset.h"

#include <algorithm>
#include <new>

namespace {

RequestOutcome Failed(std::string errorText) {
    RequestOutcome outcome;
    outcome.ErrorText = std::move(errorText);
    return outcome;
}

// Esc pressed while the answer's document was being made stops the request all the same,
// unless it ended an answer that was arriving: that answer is kept and shown.
std::optional<RequestOutcome> Cancelled(const CancelSignal& cancel) {
    const std::string reason = cancel.Message();
    if (reason.empty() || cancel.EndsAnswer()) {
        return std::nullopt;
    }
    return Failed("Error: " + reason);
}

// Thrown from a piece of the layout when the request has been stopped meanwhile.
struct LayoutStopped {};

// The result text, head first, handed to a DocumentFiller as the body is laid out.
class DocumentPieces : public LayoutOutput {
public:
    DocumentPieces(DocumentFiller& filler, const std::string& head, std::size_t bodyBytes,
                   const CancelSignal& cancel, const std::atomic<bool>& abandoned)
        : Filler(filler), Head(head), BodyBytes(bodyBytes), Cancel(cancel), Abandoned(abandoned) {}

    std::string takePiece(std::string piece, std::size_t inputBytesRead) override {
        if (Abandoned || Cancelled(Cancel)) {
            throw LayoutStopped();
        }
        if (ExpectedBytes == 0) {
            ExpectedBytes = ExpectedTextBytes(piece.size(), inputBytesRead);
            Filler.Add(Head, ExpectedBytes);
        }
        return Filler.Add(std::move(piece), ExpectedBytes);
    }

    // The line end after the body, and the trailer lines of a chunked answer.
    void Finish(const std::string& trailers) {
        std::string end = "\r\n";
        end.append(trailers);
        Filler.Add(std::move(end), ExpectedBytes);
    }

private:
    // The document is sized once, by the first piece: the rest of the body is expected to
    // grow as that piece's part did, give or take a little, which the document is given
    // beyond that so as not to grow (copying everything) for a rest that grows a bit more.
    std::size_t ExpectedTextBytes(std::size_t pieceBytes, std::size_t inputBytesRead) const {
        const double growth = static_cast<double>(pieceBytes) / static_cast<double>(inputBytesRead);
        const auto body = static_cast<std::size_t>(static_cast<double>(BodyBytes) * growth * 1.03) +
                          (std::size_t{64} << 10);
        return Head.size() + std::min(body, PiecewiseLayoutLimit(BodyBytes)) + 2;
    }

    DocumentFiller& Filler;
    const std::string& Head;
    const std::size_t BodyBytes;
    const CancelSignal& Cancel;
    const std::atomic<bool>& Abandoned;
    std::size_t ExpectedBytes = 0;
};

} // namespace

RequestOutcome PreparedResult::Prepare(RequestOutcomeParts parts, const CancelSignal& cancel) {
    const std::lock_guard<std::mutex> guard(Lock);
    if (Editor == nullptr) {
        return JoinOutcome(std::move(parts));
    }
    // An error is a line the window shows as it is, or with a word of its own added.
    if (!parts.ErrorText.empty()) {
        return JoinOutcome(std::move(parts));
    }
    if (std::optional<RequestOutcome> cancelled = Cancelled(cancel)) {
        return std::move(*cancelled);
    }
    try {
        if (parts.LayoutPending && parts.ResultBody.Size() >= LaidOutInPiecesFrom) {
            if (std::optional<RequestOutcome> outcome = LayOutIntoDocument(parts, cancel)) {
                return std::move(*outcome);
            }
        }
        LayOutOutcomeBody(parts);
        // A text in another character set is shown as text; saving keeps its bytes.
        if (!parts.FormattedBody && !parts.Hops.empty()) {
            parts.FormattedBody =
                BodyInUtf8(parts.Hops.back().ResponseHeaders, parts.ResultBody.View());
        }
        RequestOutcome outcome = JoinOutcome(std::move(parts));
        Document = Editor->MakeDocument(outcome.ResultText, CodeEditor::StyledTextLimit,
                                        DocumentText::Answer);
        // Freed here, on the request's thread: assigning an empty string would keep the memory.
        std::string().swap(outcome.ResultText);
        if (std::optional<RequestOutcome> cancelled = Cancelled(cancel)) {
            Document = EditorDocument();
            return std::move(*cancelled);
        }
        return outcome;
    } catch (const std::bad_alloc&) {
        Document = EditorDocument();
        return Failed(std::string(OutOfMemoryError));
    }
}

std::optional<RequestOutcome> PreparedResult::LayOutIntoDocument(RequestOutcomeParts& parts,
                                                                 const CancelSignal& cancel) {
    const std::string_view body = parts.ResultBody.View();
    DocumentFiller filler(*Editor, DocumentText::Answer);
    DocumentPieces pieces(filler, parts.ResultHead, body.size(), cancel, Abandoned);
    PiecewiseLayout layout = PiecewiseLayout::AsReceived;
    try {
        layout = FormatJsonBodyInPieces(body, pieces);
    } catch (const LayoutStopped&) {
        return Cancelled(cancel).value_or(Failed("Error: Request cancelled"));
    }
    parts.LayoutPending = false;
    if (layout == PiecewiseLayout::Whole) {
        parts.FormattedBody = FormatJsonBody(body);
    }
    if (layout != PiecewiseLayout::Done) {
        return std::nullopt;
    }
    pieces.Finish(parts.ResultTrailers);
    RequestOutcome outcome = OutcomeWithoutResultText(parts, true);
    // Freed before waiting for the rest of the text to be taken in, which still takes memory.
    parts.ResultBody = ByteBuffer();
    Document = filler.Finish();
    if (std::optional<RequestOutcome> cancelled = Cancelled(cancel)) {
        Document = EditorDocument();
        return cancelled;
    }
    return outcome;
}

EditorDocument PreparedResult::Take() {
    const std::lock_guard<std::mutex> guard(Lock);
    return std::move(Document);
}

void PreparedResult::Abandon() {
    Abandoned = true;
    const std::lock_guard<std::mutex> guard(Lock);
    Editor = nullptr;
    Document = EditorDocument();
}
