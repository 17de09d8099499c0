#pragma once

#include <QByteArray>
#include <QWidget>
#include <vector>

class CodeEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// The find bar of an editor: searches as the user types, highlights every match, says
// "3 of 120" and steps through the matches. Matches are counted in slices between events,
// so a search through a 100 MB result never freezes the window.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar for the editor and puts the keyboard into the search field.
    void OpenFor(CodeEditor* editor);
    void Close();
    CodeEditor* Editor() const { return Target; }

    void SetPattern(const QString& pattern);
    void SetMatchCase(bool on);
    void SetRegularExpression(bool on);
    // Selects the next or the previous match from the caret on, wrapping around.
    void FindNext();
    void FindPrevious();

    // What the bar says: "3 of 120", "No matches", "Counting... 12" or an empty text.
    QString CountText() const;
    bool Counting() const;
    // Counts to the end at once; for callers that cannot wait for the event loop.
    void FinishCounting();

    // Indicator number used for the highlighted matches.
    static constexpr int MatchIndicator = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restart();
    void CountSlice();
    void ShowCount();
    // Finds the next match at or after `from`, or before `from` backwards; -1 when none.
    long Search(long from, long to, long& matchEnd) const;
    int Flags() const;
    void SelectMatch(long start, long end);
    // The number of the match that starts at `start`, counted from 1.
    long MatchNumberAt(long start) const;

    CodeEditor* Target = nullptr;
    QLineEdit* Pattern = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* Regex = nullptr;
    QLabel* Count = nullptr;
    QTimer* Slicer = nullptr;
    // The pattern as the editor's bytes search for it, taken once per search.
    QByteArray PatternBytes;
    // Counting state: matches found so far, where the next slice goes on, whether done.
    long Found = 0;
    long CountedTo = 0;
    bool Done = true;
    // Starts of the matches found so far, for "n of m".
    std::vector<long> MatchStarts;
    long CurrentMatch = -1;
};
