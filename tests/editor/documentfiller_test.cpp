#include "editor/codeeditor.h"
#include "editor/documentfiller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pieces of a megabyte of lines each, with a CR LF split between two pieces.
std::vector<std::string> Pieces(int count) {
    std::string piece = "\n";
    for (int line = 0; piece.size() < (std::size_t{1} << 20); ++line) {
        piece += "line " + std::to_string(line) + " of many\r\n";
    }
    piece.back() = 'x';
    piece += '\r';
    return std::vector<std::string>(static_cast<std::size_t>(count), piece);
}

struct FillCase {
    const char* name;
    int pieces;
    // What the first piece says the whole text comes to: a guess that may be short.
    std::size_t expectedBytes;
};

TEST(DocumentFiller, PiecesFromAnotherThreadMakeTheWholeText) {
    CodeEditor editor;
    editor.setReadOnly(true);
    const std::vector<FillCase> cases = {
        {"nothing", 0, 0},
        {"as expected", 3, 3 * (std::size_t{1} << 20) + 200},
        {"beyond what may wait at once, expected far shorter", 40, 4096},
    };
    for (const FillCase& fill : cases) {
        const std::vector<std::string> pieces = Pieces(fill.pieces);
        std::string whole;
        for (const std::string& piece : pieces) {
            whole += piece;
        }
        EditorDocument document;
        std::size_t largestBufferBack = 0;
        std::thread([&] {
            DocumentFiller filler(editor);
            for (const std::string& piece : pieces) {
                const std::string buffer = filler.Add(piece, fill.expectedBytes);
                EXPECT_TRUE(buffer.empty());
                largestBufferBack = std::max(largestBufferBack, buffer.capacity());
            }
            document = filler.Finish();
        }).join();
        ASSERT_TRUE(document.IsValid()) << fill.name;
        EXPECT_EQ(document.Size(), whole.size()) << fill.name;
        editor.ShowDocument(document);
        EXPECT_TRUE(editor.TextBytes() == whole) << fill.name;
        CodeEditor plain;
        plain.SetTextBytes(whole);
        EXPECT_EQ(editor.lines(), plain.lines()) << fill.name;
        if (fill.pieces > 1) {
            EXPECT_GE(largestBufferBack, std::size_t{1} << 20) << fill.name;
        }
    }
}

// A filler given up half-way (the request was cancelled) neither waits for ever nor
// leaves its thread running on a piece that is gone.
TEST(DocumentFiller, CanBeGivenUpHalfWay) {
    CodeEditor editor;
    const std::vector<std::string> pieces = Pieces(40);
    std::thread([&] {
        DocumentFiller filler(editor);
        for (const std::string& piece : pieces) {
            filler.Add(piece, 10);
        }
    }).join();
}

} // namespace
