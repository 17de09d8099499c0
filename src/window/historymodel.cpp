#include "window/historymodel.h"

#include "window/nodepaths.h"
#include "window/statuscolour.h"

#include <QColor>
#include <QDateTime>

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryModel::SetRows(std::vector<HistorySummary> rows, const QString& projectFolder) {
    beginResetModel();
    Rows = std::move(rows);
    ProjectFolder = projectFolder;
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FileColumn + 1;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const HistorySummary& row = Rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::ForegroundRole && index.column() == StatusColumn) {
        return QColor(StatusColour(row.StatusCode));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(row.SentAt)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case MethodColumn:
        return QString::fromStdString(row.Method);
    case UrlColumn:
        return QString::fromStdString(row.Url);
    case StatusColumn:
        return row.StatusCode == 0 ? QStringLiteral("failed") : QString::number(row.StatusCode);
    case OutcomeColumn:
        return QString::fromStdString(row.Outcome);
    case FileColumn:
        return row.File.empty() ? QString()
                                : RelativePath(ProjectFolder, QString::fromStdString(row.File));
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const QString captions[] = {QStringLiteral("Sent"),   QStringLiteral("Method"),
                                       QStringLiteral("URL"),    QStringLiteral("Status"),
                                       QStringLiteral("Answer"), QStringLiteral("File")};
    return section >= 0 && section <= FileColumn ? captions[section] : QVariant();
}
