#pragma once

#include "compare/linediff.h"

#include <QThreadPool>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CodeEditor;
class QAction;
class QLabel;

// Two answers side by side, row for row: lines only one side has face an empty line on the
// other, and changed, removed and added lines are coloured. The two sides scroll together,
// and the commands go from one difference to the next. The comparison runs on another
// thread, so that two large answers never hold up the window.
class CompareView : public QWidget {
    Q_OBJECT
public:
    explicit CompareView(QWidget* parent = nullptr);
    ~CompareView() override;

    // The commands this view brings, for a menu or tool bar of the window that holds it.
    struct Commands {
        QAction* NextDifference;
        QAction* PreviousDifference;
    };
    const Commands& Actions() const { return Command; }
    CodeEditor* LeftView() const { return Left; }
    CodeEditor* RightView() const { return Right; }
    QLabel* Summary() const { return SummaryLabel; }

    // Compares the two texts (as TextForComparison makes them of two answers), each shown
    // under its title ("GET /users · 200 · 2026-12-17 21:40"); says "Comparing..." meanwhile.
    // A comparison still running for earlier texts is not shown.
    void Compare(const QString& leftTitle, std::string leftText, const QString& rightTitle,
                 std::string rightText);
    // The rows shown; empty while comparing.
    const std::vector<DiffRow>& Rows() const { return ShownRows; }

    // Line backgrounds, apart from the editor's change bar markers.
    static constexpr int ChangedMarker = 5;
    static constexpr int RemovedMarker = 6;
    static constexpr int AddedMarker = 7;
    static constexpr int GapMarker = 8;

signals:
    // The rows of the last texts given are shown.
    void Compared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Comparison;

    void BuildCommands();
    void SetUpSide(CodeEditor& editor);
    void ScrollTogether();
    // On the window's thread, once the comparison of the texts given as `generation` is done.
    void Show(std::uint64_t generation, const std::shared_ptr<Comparison>& comparison);
    void MarkRows();
    // Numbers each side's lines in the rows on screen.
    void NumberRowsOnScreen();
    // The first row of each run of rows that are not the same.
    void FindDifferences();
    void GoToDifference(bool next);
    void GoToRow(std::size_t row);

    Commands Command{};
    QLabel* LeftTitle = nullptr;
    QLabel* RightTitle = nullptr;
    CodeEditor* Left = nullptr;
    CodeEditor* Right = nullptr;
    QLabel* SummaryLabel = nullptr;
    std::vector<DiffRow> ShownRows;
    std::vector<std::size_t> DifferenceStarts;
    // Counts the texts given, so that only the last comparison is shown.
    std::uint64_t Generation = 0;
    QThreadPool Workers;
};
