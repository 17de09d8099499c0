#include "window/testsview.h"

#include "request/exchangetext.h"
#include "window/runreport.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor PassedColour(46, 125, 50);
const QColor FailedColour(204, 0, 0);
const QString PassedMark = QStringLiteral("\u2713 ");
const QString FailedMark = QStringLiteral("\u2717 ");
// The line of the file a row stands for.
constexpr int LineRole = Qt::UserRole;

QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& name, const QString& outcome,
                        const QString& time, int line) {
    auto* row = new QTreeWidgetItem(parent, {name, outcome, time});
    row->setData(TestsView::NameColumn, LineRole, line);
    return row;
}

QString TimeText(std::chrono::microseconds time) {
    return QString::fromStdString(DurationText(time));
}

void Colour(QTreeWidgetItem* row, bool passed) {
    row->setForeground(TestsView::NameColumn, passed ? PassedColour : FailedColour);
}

// The first line of an error: the rest tells more than a row has room for.
QString FirstLine(const std::string& text) {
    return QString::fromStdString(text.substr(0, text.find_first_of("\r\n")));
}

} // namespace

TestsView::TestsView(QWidget* parent) : QWidget(parent) {
    Heading = new QLabel;
    Heading->setObjectName(QStringLiteral("tests_heading"));
    Heading->setContentsMargins(4, 2, 4, 2);
    Tree = new QTreeWidget;
    Tree->setObjectName(QStringLiteral("tests_tree"));
    Tree->setHeaderLabels(
        {QStringLiteral("Request / test"), QStringLiteral("Outcome"), QStringLiteral("Time")});
    Tree->setRootIsDecorated(true);
    Tree->setUniformRowHeights(true);
    Tree->header()->setStretchLastSection(false);
    Tree->header()->setSectionResizeMode(OutcomeColumn, QHeaderView::Stretch);
    Tree->setColumnWidth(NameColumn, 320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Heading);
    layout->addWidget(Tree);
    // Activation is a double-click, or Enter on the current row.
    connect(Tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
        emit LineChosen(File, row->data(NameColumn, LineRole).toInt());
    });
    Clear();
}

void TestsView::Clear() {
    File.clear();
    Tree->clear();
    Heading->setText(QStringLiteral("No tests yet: send a request of a .http file."));
}

void TestsView::Show(const RunReport& report, const QString& shownName) {
    File = report.File;
    Tree->clear();
    const QString tally = TestTally(report.Requests);
    Heading->setText(QStringLiteral("%1 \u00B7 %2 \u00B7 %3")
                         .arg(shownName,
                              report.AllRequests
                                  ? QStringLiteral("Run All")
                                  : QString::fromStdString(report.Requests.front().Label),
                              tally.isEmpty() ? QStringLiteral("no tests") : tally));
    for (const RequestRun& request : report.Requests) {
        const bool passed = Passed(request);
        QTreeWidgetItem* row = AddRow(
            nullptr, (passed ? PassedMark : FailedMark) + QString::fromStdString(request.Label),
            request.Error.empty() ? QStringLiteral("HTTP %1").arg(request.StatusCode)
                                  : FirstLine(request.Error),
            TimeText(request.Time), request.Line);
        Colour(row, passed);
        Tree->addTopLevelItem(row);
        for (const TestResult& test : request.Tests) {
            QTreeWidgetItem* testRow = AddRow(
                row, (test.Passed ? PassedMark : FailedMark) + QString::fromStdString(test.Name),
                FirstLine(test.Message), TimeText(test.Time),
                test.Line > 0 ? test.Line : request.Line);
            testRow->setToolTip(OutcomeColumn, QString::fromStdString(test.Message));
            Colour(testRow, test.Passed);
        }
        for (const std::string& line : request.Log) {
            AddRow(row, QStringLiteral("log"), QString::fromStdString(line), {}, request.Line);
        }
        row->setExpanded(true);
    }
}
