#include "window/headerstable.h"

#include "request/headerlist.h"
#include "text/asciitext.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

namespace {

// A name column wider than this would squeeze the values: a longer name is cut short.
constexpr int MaxNameWidth = 320;

QTableWidgetItem* Cell(const std::string& text) {
    auto* cell = new QTableWidgetItem(QString::fromStdString(text));
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setToolTip(cell->text());
    return cell;
}

} // namespace

HeadersTable::HeadersTable(QWidget* parent) : QTableWidget(0, 2, parent) {
    setObjectName(QStringLiteral("headers_table"));
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);

    CopyRows = new QAction(QStringLiteral("Copy"), this);
    CopyRows->setObjectName(QStringLiteral("headers_copy"));
    CopyValue = new QAction(QStringLiteral("Copy Value"), this);
    CopyValue->setObjectName(QStringLiteral("headers_copy_value"));
    connect(CopyRows, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(SelectedText()); });
    connect(CopyValue, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(CurrentValue()); });
    addAction(CopyRows);
    addAction(CopyValue);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void HeadersTable::Show(const std::vector<Header>& headers) {
    Clear();
    setRowCount(static_cast<int>(headers.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const Header& header = headers[static_cast<std::size_t>(row)];
        setItem(row, NameColumn, Cell(header.first));
        setItem(row, ValueColumn, Cell(header.second));
    }
    resizeColumnToContents(NameColumn);
    setColumnWidth(NameColumn, std::min(columnWidth(NameColumn), MaxNameWidth));
}

void HeadersTable::Show(const HeaderList& headers) {
    std::vector<Header> pairs;
    pairs.reserve(headers.size());
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            pairs.emplace_back(std::string(), std::string(TrimControls(line)));
        } else {
            pairs.emplace_back(std::string(TrimControls(std::string_view(line).substr(0, colon))),
                               std::string(TrimControls(std::string_view(line).substr(colon + 1))));
        }
    }
    Show(pairs);
}

void HeadersTable::Clear() {
    clearContents();
    setRowCount(0);
}

QString HeadersTable::SelectedText() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    std::ranges::sort(rows, {}, &QModelIndex::row);
    QStringList lines;
    for (const QModelIndex& row : rows) {
        const QString name = item(row.row(), NameColumn)->text();
        const QString value = item(row.row(), ValueColumn)->text();
        lines.append(name.isEmpty() ? value : name + QStringLiteral(": ") + value);
    }
    return lines.join(QLatin1Char('\n'));
}

QString HeadersTable::CurrentValue() const {
    const int row = currentRow();
    return row < 0 ? QString() : item(row, ValueColumn)->text();
}

void HeadersTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopyRows->trigger();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
