#pragma once

#include "editor/documentloader.h"
#include "editor/editordocument.h"

#include <Qsci/qsciscintilla.h>
#include <string>
#include <string_view>

class FoldLevelSetter;

// The editor used for both the request and the result pane: fixed-width font, line
// numbers, a change bar, bracket highlight, spaces for tabs, a right margin after
// column 80. Text goes in and out as UTF-8 bytes so that large texts never pass
// through per-line Qt strings. With a lexer that shows answers, the body of an answer folds.
class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget* parent = nullptr);

    // Replaces the whole text; the change bar and the undo history start afresh and the
    // caret goes to line 1, column 1. Works on a read-only editor too.
    void SetTextBytes(std::string_view text);
    // Adds the text at the end, for a text that grows as it arrives; past `keepAtMost` bytes
    // the lines at the front go. The view follows the end. Works on a read-only editor too.
    void AppendTextBytes(std::string_view text, std::size_t keepAtMost);
    // A document holding `text`, to be shown with ShowDocument; a text longer than
    // `styledUpTo` bytes gets a document without a style per byte, which would double its
    // memory: its lexer colours only the lines on screen instead.
    // Safe to call from any thread: it makes and fills a new document of its own and touches
    // nothing of this editor. Throws std::bad_alloc when the text does not fit in memory.
    // An answer's document without styles gets its fold levels found as it is filled, since
    // its lexer, which gives a styled document its levels, never styles it.
    static constexpr std::size_t StyledTextLimit = std::size_t{16} << 20;
    EditorDocument MakeDocument(std::string_view text, std::size_t styledUpTo = StyledTextLimit,
                                DocumentText kind = DocumentText::Plain) const;
    // An empty document to be filled piece by piece and then shown, as MakeDocument's, sized
    // for a text of `expectedBytes` (a longer one costs the document a copy as it grows).
    DocumentLoader StartDocument(std::size_t expectedBytes,
                                 std::size_t styledUpTo = StyledTextLimit,
                                 DocumentText kind = DocumentText::Plain) const;
    // Shows the document in place of the current text, in one step whatever its size; the
    // caret goes to line 1, column 1. The editor keeps its own reference to it, and a later
    // SetTextBytes changes a document of its own, never this one. Fold levels found as the
    // document was made are set into it over the next turns of the event loop.
    void ShowDocument(const EditorDocument& document);
    // Whether the document shown still waits for fold levels; FoldingReady follows once it
    // has them all.
    bool FoldLevelsPending() const;
    // Whether the editor shows that document now.
    bool Shows(const EditorDocument& document) const;
    // The text as the editor holds it; valid until the next change.
    std::string_view TextBytes() const;
    // Every line followed by CR LF; blanks left at the end of an edited caret line are
    // not part of it.
    std::string LinesWithCrLf() const;
    // The same with another line break, as a file that keeps its own writes it.
    std::string LinesWith(std::string_view lineBreak) const;
    bool IsEmpty() const;

    // Turns the change bar's marks of modified lines into marks of saved lines.
    void MarkLinesSaved();
    bool HasModifiedLines() const;

    static constexpr int ModifiedMarker = 0;
    static constexpr int SavedMarker = 1;

signals:
    void FoldingReady();

private:
    void ApplyFixedSettings();
    // The settings the editor component keeps per document, applied to the one shown.
    void ApplyDocumentSettings(bool readOnly);
    // What the lexer knows of the document shown goes whenever another one is shown.
    void DocumentSwitched();
    void OnTextModified(int position, int modificationType, int linesAdded);
    void OnCursorMoved(int line);
    void TrimTrailingBlanks(int line);
    void UpdateLineNumberWidth();
    // After a new text: its start in view, caret at the start, scroll bars fitted to it.
    void ShowFromTheTop();
    bool IsLineModified(int line) const;

    int CaretLine = 0;
    // Whether the document shown came from ShowDocument and may be held elsewhere too.
    bool ShowsSharedDocument = false;
    FoldLevelSetter* FoldLevels = nullptr;
};
