#pragma once

#include "editor/documentloader.h"
#include "editor/editordocument.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CodeEditor;

// Fills a new document of the editor component on a thread of its own from pieces of text
// that another thread hands over as it makes them, so that making a large text and the
// editor component's taking it in (copying it, finding its lines) overlap. The pieces in
// flight are bounded, and their buffers go back to the maker for the next pieces.
class DocumentFiller {
public:
    explicit DocumentFiller(const CodeEditor& maker, DocumentText kind = DocumentText::Plain);
    DocumentFiller(const DocumentFiller&) = delete;
    DocumentFiller& operator=(const DocumentFiller&) = delete;
    // Stops filling; a document not finished is dropped.
    ~DocumentFiller();

    // Hands a piece over, to follow the ones before it. The first piece's expectedBytes is
    // what the whole text is expected to come to; the document is sized for it. Waits while
    // much is handed over and not yet taken in. Gives back an empty buffer, with room where a
    // used one is at hand. Throws std::bad_alloc once the text is known not to fit in memory.
    std::string Add(std::string piece, std::size_t expectedBytes);
    // Waits until every piece is taken in: the document. Throws std::bad_alloc when the text
    // did not fit in memory.
    EditorDocument Finish();

private:
    void Fill();
    void Stop();

    const CodeEditor& Maker;
    const DocumentText Kind;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::string> Pieces;
    std::size_t BytesInFlight = 0;
    std::vector<std::string> UsedBuffers;
    bool PieceGiven = false;
    std::size_t ExpectedBytes = 0;
    bool NoMorePieces = false;
    bool OutOfMemory = false;
    // Made and filled by the filling thread; read by Finish once that thread has ended.
    DocumentLoader Loader;
    std::thread Filling;
};
