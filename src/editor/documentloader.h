#pragma once

#include "editor/answerfoldlevels.h"
#include "editor/editordocument.h"

#include <cstddef>
#include <memory>
#include <string_view>

class CodeEditor;
class ILoader;

// What a document's text is: an answer's result text (see HighlighterLexer::setShowsAnswer)
// folds by its body's structure.
enum class DocumentText { Plain, Answer };

// A document of the editor component being filled, on any thread, before anything shows it:
// made by CodeEditor::StartDocument, filled piece by piece, then finished into an
// EditorDocument. One that is never finished is dropped with its text.
class DocumentLoader {
public:
    DocumentLoader() = default;
    DocumentLoader(const DocumentLoader&) = delete;
    DocumentLoader& operator=(const DocumentLoader&) = delete;
    DocumentLoader(DocumentLoader&& other) noexcept;
    DocumentLoader& operator=(DocumentLoader&& other) noexcept;
    ~DocumentLoader();

    bool IsValid() const { return Loader != nullptr; }
    // Appends text; throws std::bad_alloc when it does not fit in memory.
    void Add(std::string_view text);
    // The document with all the text added; the loader is left empty.
    EditorDocument Finish();

private:
    friend class CodeEditor;
    // With foldLevels, the text's fold levels are found as it is added, for a document that
    // the lexer does not style and so cannot give levels to as it styles it.
    DocumentLoader(const CodeEditor* maker, ILoader* loader, bool foldLevels);
    void Release();

    const CodeEditor* Maker = nullptr;
    ILoader* Loader = nullptr;
    std::size_t Bytes = 0;
    std::unique_ptr<AnswerFoldLevels> FoldLevels;
};
