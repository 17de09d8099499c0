#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class CodeEditor;
struct LineFoldLevels;

// A document of the editor component holding one text, made and filled on any thread
// (CodeEditor::MakeDocument) and shown in one step (CodeEditor::ShowDocument), so that a large
// text never holds up the window. Several editors and holders may share one document; each
// holder keeps one reference and gives it back when destroyed, so a holder must not outlive
// the editor that made the document.
class EditorDocument {
public:
    EditorDocument() = default;
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;
    EditorDocument(EditorDocument&& other) noexcept;
    EditorDocument& operator=(EditorDocument&& other) noexcept;
    ~EditorDocument();

    bool IsValid() const { return Document != nullptr; }
    // The text's length in bytes.
    std::size_t Size() const { return Bytes; }

private:
    friend class CodeEditor;
    friend class DocumentLoader;
    EditorDocument(const CodeEditor* maker, void* document, std::size_t bytes,
                   std::shared_ptr<LineFoldLevels> foldLevels)
        : Maker(maker), Document(document), Bytes(bytes), FoldLevels(std::move(foldLevels)) {}
    void Release();

    const CodeEditor* Maker = nullptr;
    void* Document = nullptr;
    std::size_t Bytes = 0;
    // The fold levels still to be set into the document, shared with the editor setting them.
    std::shared_ptr<LineFoldLevels> FoldLevels;
};
