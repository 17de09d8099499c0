#pragma once

#include "editor/editordocument.h"

#include <cstddef>
#include <string_view>

class CodeEditor;
class ILoader;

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
    DocumentLoader(const CodeEditor* maker, ILoader* loader) : Maker(maker), Loader(loader) {}
    void Release();

    const CodeEditor* Maker = nullptr;
    ILoader* Loader = nullptr;
    std::size_t Bytes = 0;
};
