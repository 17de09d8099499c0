#include "editor/editoraccessible.h"

#include <QAccessible>
#include <Qsci/qsciscintillabase.h>
#include <algorithm>

namespace {

long Message(const QsciScintillaBase& editor, unsigned int message, unsigned long wParam = 0,
             long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Makes sure the document shown has its index of line starts in UTF-16 code units. A document
// keeps the index once it has it, and is read in full only when it is first made.
void NeedLineIndex(const QsciScintillaBase& editor) {
    if ((Message(editor, QsciScintillaBase::SCI_GETLINECHARACTERINDEX) &
         QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16) == 0) {
        Message(editor, QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
                QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    }
}

long LineStart(const QsciScintillaBase& editor, long line) {
    return Message(editor, QsciScintillaBase::SCI_POSITIONFROMLINE,
                   static_cast<unsigned long>(line));
}

// One line's text, for the text boundaries the toolkit finds within a text: words,
// sentences and characters never reach over a line of a request or an answer.
class LineText : public QAccessibleTextInterface {
public:
    explicit LineText(QString text) : Text(std::move(text)) {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return Text.mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QString Text;
};

const char* FactoryClassName = nullptr;

QAccessibleInterface* EditorFactory(const QString& className, QObject* object) {
    if (FactoryClassName == nullptr || className != QLatin1String(FactoryClassName)) {
        return nullptr;
    }
    auto* editor = qobject_cast<QsciScintillaBase*>(object);
    return editor == nullptr ? nullptr : new EditorAccessible(editor);
}

// Runs a text boundary search of the toolkit on the line that holds the offset, and gives
// the offsets back in the whole text.
template <typename Search>
QString OnLineOf(const EditorAccessible& whole, const QsciScintillaBase& editor, int offset,
                 int* startOffset, int* endOffset, Search search) {
    const long position = EditorAccessible::PositionOf(editor, offset);
    const long line = Message(editor, QsciScintillaBase::SCI_LINEFROMPOSITION,
                              static_cast<unsigned long>(position));
    const int lineOffset = EditorAccessible::OffsetOf(editor, LineStart(editor, line));
    const int nextLineOffset = EditorAccessible::OffsetOf(editor, LineStart(editor, line + 1));
    const LineText lineText(whole.text(lineOffset, nextLineOffset));
    const QString found = search(lineText, offset - lineOffset, startOffset, endOffset);
    if (*startOffset >= 0) {
        *startOffset += lineOffset;
        *endOffset += lineOffset;
    }
    return found;
}

} // namespace

EditorAccessible::EditorAccessible(QsciScintillaBase* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

void EditorAccessible::InstallFor(const char* className) {
    if (FactoryClassName == nullptr) {
        FactoryClassName = className;
        QAccessible::installFactory(EditorFactory);
    }
}

int EditorAccessible::OffsetOf(const QsciScintillaBase& editor, long position) {
    NeedLineIndex(editor);
    const long line = Message(editor, QsciScintillaBase::SCI_LINEFROMPOSITION,
                              static_cast<unsigned long>(position));
    const long lineStart = LineStart(editor, line);
    return static_cast<int>(Message(editor, QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                                    static_cast<unsigned long>(line),
                                    QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16) +
                            Message(editor, QsciScintillaBase::SCI_COUNTCODEUNITS,
                                    static_cast<unsigned long>(lineStart), position));
}

long EditorAccessible::PositionOf(const QsciScintillaBase& editor, int offset) {
    NeedLineIndex(editor);
    const long line = Message(editor, QsciScintillaBase::SCI_LINEFROMINDEXPOSITION,
                              static_cast<unsigned long>(std::max(offset, 0)),
                              QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    const long lineOffset =
        Message(editor, QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                static_cast<unsigned long>(line), QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    const long position = Message(editor, QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS,
                                  static_cast<unsigned long>(LineStart(editor, line)),
                                  std::max(offset, 0) - lineOffset);
    // Past the end of the text the relative position is 0.
    return position == 0 && offset > 0 ? Message(editor, QsciScintillaBase::SCI_GETLENGTH)
                                       : position;
}

QsciScintillaBase& EditorAccessible::Editor() const {
    return *static_cast<QsciScintillaBase*>(widget());
}

long EditorAccessible::Send(unsigned int message, unsigned long wParam, long lParam) const {
    return Message(Editor(), message, wParam, lParam);
}

void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = Send(QsciScintillaBase::SCI_GETREADONLY) == 0;
    state.readOnly = !state.editable;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = OffsetOf(Editor(), Send(QsciScintillaBase::SCI_GETSELECTIONSTART));
        *endOffset = OffsetOf(Editor(), Send(QsciScintillaBase::SCI_GETSELECTIONEND));
    }
}

int EditorAccessible::selectionCount() const {
    return Send(QsciScintillaBase::SCI_GETSELECTIONSTART) ==
                   Send(QsciScintillaBase::SCI_GETSELECTIONEND)
               ? 0
               : 1;
}

void EditorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        Send(QsciScintillaBase::SCI_SETEMPTYSELECTION,
             static_cast<unsigned long>(Send(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        Send(QsciScintillaBase::SCI_SETSEL,
             static_cast<unsigned long>(PositionOf(Editor(), startOffset)),
             PositionOf(Editor(), endOffset));
    }
}

int EditorAccessible::cursorPosition() const {
    return OffsetOf(Editor(), Send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void EditorAccessible::setCursorPosition(int position) {
    Send(QsciScintillaBase::SCI_GOTOPOS,
         static_cast<unsigned long>(PositionOf(Editor(), position)));
}

QString EditorAccessible::text(int startOffset, int endOffset) const {
    const long start = PositionOf(Editor(), startOffset);
    const long end =
        endOffset < 0 ? Send(QsciScintillaBase::SCI_GETLENGTH) : PositionOf(Editor(), endOffset);
    if (end <= start) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const char*>(Send(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return QString::fromUtf8(bytes, end - start);
}

QString EditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    return OnLineOf(*this, Editor(), offset, startOffset, endOffset,
                    [boundaryType](const LineText& line, int at, int* start, int* end) {
                        return line.textBeforeOffset(at, boundaryType, start, end);
                    });
}

QString EditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    return OnLineOf(*this, Editor(), offset, startOffset, endOffset,
                    [boundaryType](const LineText& line, int at, int* start, int* end) {
                        return line.textAfterOffset(at, boundaryType, start, end);
                    });
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
    return OnLineOf(*this, Editor(), offset, startOffset, endOffset,
                    [boundaryType](const LineText& line, int at, int* start, int* end) {
                        return line.textAtOffset(at, boundaryType, start, end);
                    });
}

int EditorAccessible::characterCount() const {
    return OffsetOf(Editor(), Send(QsciScintillaBase::SCI_GETLENGTH));
}

QRect EditorAccessible::characterRect(int offset) const {
    const long position = PositionOf(Editor(), offset);
    const long next =
        Send(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    const int x = static_cast<int>(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position));
    const int width =
        static_cast<int>(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next)) - x;
    const int height = static_cast<int>(
        Send(QsciScintillaBase::SCI_TEXTHEIGHT,
             static_cast<unsigned long>(Send(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                             static_cast<unsigned long>(position)))));
    const QPoint topLeft = Editor().viewport()->mapToGlobal(QPoint(x, y));
    return {topLeft, QSize(std::max(width, 1), height)};
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Editor().viewport()->mapFromGlobal(point);
    const long position = Send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                               static_cast<unsigned long>(local.x()), local.y());
    return position < 0 ? -1 : OffsetOf(Editor(), position);
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    Send(QsciScintillaBase::SCI_SCROLLRANGE,
         static_cast<unsigned long>(PositionOf(Editor(), endIndex)),
         PositionOf(Editor(), startIndex));
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}
