#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;
struct RunReport;

// The tests of the last send or Run All of a .http file, in the order they ran: each request
// (label, status, time) with its tests (passed or failed, name, message, time) and the lines
// its scripts logged. Double-click or Enter on a row asks for its line of the file.
class TestsView : public QWidget {
    Q_OBJECT
public:
    explicit TestsView(QWidget* parent = nullptr);

    // `shownName` names the report's file in the heading.
    void Show(const RunReport& report, const QString& shownName);
    void Clear();
    QTreeWidget* Rows() const { return Tree; }

    // The columns of the rows.
    enum Column { NameColumn, OutcomeColumn, TimeColumn };

signals:
    // `line` of `file` counted from 1.
    void LineChosen(const QString& file, int line);

private:
    QLabel* Heading = nullptr;
    QTreeWidget* Tree = nullptr;
    QString File;
};
