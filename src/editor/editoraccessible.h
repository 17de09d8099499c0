#pragma once

#include <QAccessibleWidget>
#include <QString>

class QsciScintillaBase;

// What assistive technology reads of an editor: its text, caret and selection, in UTF-16
// offsets from the start of the text. The editor component's own interface counts the
// characters from the start of the text at every caret move, which takes seconds deep in a
// large answer; this one finds an offset from the component's index of line starts, in time
// that grows with the length of the line, not of the text.
class EditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit EditorAccessible(QsciScintillaBase* editor);

    // Makes editors of the given class get this interface; once is enough.
    static void InstallFor(const char* className);
    // The offset of a byte position of the editor's text, and back.
    static int OffsetOf(const QsciScintillaBase& editor, long position);
    static long PositionOf(const QsciScintillaBase& editor, int offset);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QsciScintillaBase& Editor() const;
    long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
};
