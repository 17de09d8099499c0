#pragma once

#include <QByteArray>
#include <QWidget>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

class CodeEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// The find bar of an editor: searches as the user types, highlights every match, says
// "3 of 120" and steps through the matches. Searching and counting run in short slices
// between events, so typing over a 100 MB result never waits for them.
//
// They run on the GUI thread rather than a worker's: a worker would read the editor's bytes
// while a new answer replaces the document or SetTextBytes rewrites it without a notification,
// unless each search copied 100 MB first. Plain patterns are searched by their bytes, fast
// enough that slices of a few milliseconds get through 100 MB in a fraction of a second.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar for the editor and puts the keyboard into the search field.
    void OpenFor(CodeEditor* editor);
    void Close();
    CodeEditor* Editor() const { return Target; }

    // A new pattern or option drops the search before it. The first match from the caret on
    // (wrapping around) is selected once found: at once when it lies close by.
    void SetPattern(const QString& pattern);
    void SetMatchCase(bool on);
    void SetRegularExpression(bool on);
    // Selects the next or the previous match from the caret on, wrapping around.
    void FindNext();
    void FindPrevious();

    // What the bar says: "3 of 120", "No matches", "Counting... 12" or an empty text.
    QString CountText() const;
    // Whether the search for the first match or the count is still going on.
    bool Counting() const;
    // Searches and counts to the end at once; for callers that cannot wait for the event loop.
    void FinishCounting();

    // Indicator number used for the highlighted matches.
    static constexpr int MatchIndicator = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Match {
        long Start = -1;
        long End = -1;
        bool Found() const { return Start >= 0; }
    };
    // First the way from the caret to the first match, then the count from the top.
    enum class Stage { Done, Seeking, Counting };

    void Restart();
    void PreparePattern();
    void RunSlice();
    void SeekStep();
    void CountStep();
    void Record(const Match& match);
    void ShowCount();
    // The first match starting at or after `from` in the next stretch of text; when there is
    // none, `next` says where the stretch after it starts.
    Match FindInWindow(long from, long& next);
    // The first match at or after `from` up to the end, searched at once.
    Match FindForward(long from);
    Match FindBytesInWindow(long from, long& next) const;
    Match FindExpressionInWindow(long from, long& next) const;
    void AdaptWindow(qint64 nanoseconds, bool found);
    // The editor's own search: at or after `from` up to `to`, or backwards when `to` < `from`.
    Match Search(long from, long to) const;
    int Flags() const;
    long Length() const;
    void SelectMatch(const Match& match);
    void ClearHighlights();
    // Where F3 and Shift+F3 go from the caret, when the matches counted so far tell.
    const Match* NextKnown(long caret) const;
    const Match* PreviousKnown(long caret) const;
    // The number of the match that starts at `start`, counted from 1; -1 when not counted.
    long MatchNumberAt(long start) const;

    CodeEditor* Target = nullptr;
    QLineEdit* Pattern = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* Regex = nullptr;
    QLabel* Count = nullptr;
    QTimer* Slicer = nullptr;
    // The pattern as the editor's bytes search for it, taken once per search.
    QByteArray PatternBytes;
    // Not empty, and a valid expression when one is asked for.
    bool Searchable = false;
    // Plain patterns are found by their bytes, folded when case does not matter: the bytes
    // to look for and how far each text byte lets the search skip. Expressions go the
    // editor's way.
    bool SearchesBytes = false;
    std::string FoldedPattern;
    std::array<std::size_t, 256> Skips{};
    // How much text one search call looks at; it follows the speed of the search.
    long WindowBytes = 0;
    Stage Step = Stage::Done;
    // The caret the search started from, and how far on from it no match starts.
    long SeekStart = 0;
    long SeekFrom = 0;
    // The count: matches so far and where the next search goes on.
    std::size_t Found = 0;
    long CountedTo = 0;
    // The first matches in order, for "n of m" and stepping; every match starting before
    // KnownTo is among them.
    std::vector<Match> Matches;
    long KnownTo = 0;
    long SelectedStart = -1;
};
