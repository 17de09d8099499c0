#include "editor/documentfiller.h"

#include "editor/codeeditor.h"

#include <new>
#include <utility>

namespace {

// Enough for the maker to go on while the document is being sized, which makes the editor
// component zero all of its memory first; the filling thread sets the pace after that.
constexpr std::size_t MaxBytesInFlight = std::size_t{8} << 20;
// Used buffers kept for the maker beyond this many are freed.
constexpr std::size_t MaxUsedBuffers = 4;

} // namespace

DocumentFiller::DocumentFiller(const CodeEditor& maker, DocumentText kind)
    : Maker(maker), Kind(kind), Filling([this] { Fill(); }) {}

DocumentFiller::~DocumentFiller() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Pieces.clear();
    }
    Stop();
}

std::string DocumentFiller::Add(std::string piece, std::size_t expectedBytes) {
    std::unique_lock<std::mutex> lock(Lock);
    Changed.wait(lock, [this] { return BytesInFlight < MaxBytesInFlight || OutOfMemory; });
    if (OutOfMemory) {
        throw std::bad_alloc();
    }
    const std::size_t room = piece.capacity();
    if (!PieceGiven) {
        PieceGiven = true;
        ExpectedBytes = expectedBytes;
    }
    BytesInFlight += piece.size();
    Pieces.push_back(std::move(piece));
    Changed.notify_all();
    std::string buffer;
    if (!UsedBuffers.empty()) {
        buffer = std::move(UsedBuffers.back());
        UsedBuffers.pop_back();
    } else {
        lock.unlock();
        buffer.reserve(room);
    }
    return buffer;
}

EditorDocument DocumentFiller::Finish() {
    Stop();
    if (OutOfMemory) {
        throw std::bad_alloc();
    }
    if (!Loader.IsValid()) {
        Loader = Maker.StartDocument(0);
    }
    return Loader.Finish();
}

void DocumentFiller::Stop() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        NoMorePieces = true;
    }
    Changed.notify_all();
    if (Filling.joinable()) {
        Filling.join();
    }
}

void DocumentFiller::Fill() {
    std::unique_lock<std::mutex> lock(Lock);
    while (true) {
        Changed.wait(lock, [this] { return !Pieces.empty() || NoMorePieces; });
        if (Pieces.empty()) {
            return;
        }
        std::string piece = std::move(Pieces.front());
        Pieces.pop_front();
        const std::size_t expected = ExpectedBytes;
        lock.unlock();
        try {
            if (!Loader.IsValid()) {
                Loader = Maker.StartDocument(expected, CodeEditor::StyledTextLimit, Kind);
            }
            Loader.Add(piece);
        } catch (const std::bad_alloc&) {
            lock.lock();
            OutOfMemory = true;
            Pieces.clear();
            BytesInFlight = 0;
            Loader = DocumentLoader();
            Changed.notify_all();
            return;
        }
        lock.lock();
        BytesInFlight -= piece.size();
        if (UsedBuffers.size() < MaxUsedBuffers) {
            piece.clear();
            UsedBuffers.push_back(std::move(piece));
        }
        Changed.notify_all();
    }
}
