#pragma once

#include "history/historyentry.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// The history list's rows: one entry each, newest first, as the store listed them. Files are
// shown relative to the project folder.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, MethodColumn, UrlColumn, StatusColumn, OutcomeColumn, FileColumn };

    explicit HistoryModel(QObject* parent = nullptr);

    void SetRows(std::vector<HistorySummary> rows, const QString& projectFolder);
    const HistorySummary& Row(int row) const { return Rows[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<HistorySummary> Rows;
    QString ProjectFolder;
};
