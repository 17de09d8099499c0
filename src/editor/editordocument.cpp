#include "editor/editordocument.h"

#include "editor/codeeditor.h"
#include "editor/linefoldlevels.h"

#include <utility>

EditorDocument::EditorDocument(EditorDocument&& other) noexcept
    : Maker(std::exchange(other.Maker, nullptr)), Document(std::exchange(other.Document, nullptr)),
      Bytes(std::exchange(other.Bytes, 0)), FoldLevels(std::move(other.FoldLevels)) {}

EditorDocument& EditorDocument::operator=(EditorDocument&& other) noexcept {
    if (this != &other) {
        Release();
        Maker = std::exchange(other.Maker, nullptr);
        Document = std::exchange(other.Document, nullptr);
        Bytes = std::exchange(other.Bytes, 0);
        FoldLevels = std::move(other.FoldLevels);
    }
    return *this;
}

EditorDocument::~EditorDocument() {
    Release();
}

void EditorDocument::Release() {
    if (Document != nullptr) {
        Maker->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, Document);
        Document = nullptr;
    }
    FoldLevels.reset();
}
