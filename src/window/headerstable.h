#pragma once

#include <QString>
#include <QTableWidget>
#include <string>
#include <utility>
#include <vector>

class HeaderList;
class QAction;

// An answer's headers in the order received, a row each: the name, fitted to the longest one,
// and the value in the rest of the width. Read-only; rows are selected whole. Ctrl+C and the
// menu's "Copy" copy the selected rows as "Name: value" lines, "Copy Value" the value of the
// current row.
class HeadersTable : public QTableWidget {
    Q_OBJECT
public:
    explicit HeadersTable(QWidget* parent = nullptr);

    using Header = std::pair<std::string, std::string>;
    void Show(const std::vector<Header>& headers);
    // The lines as received: the name before the first colon, the value after it, both
    // trimmed; a line without a colon shows as a value.
    void Show(const HeaderList& headers);
    void Clear();

    // The selected rows, top to bottom, one "Name: value" line each.
    QString SelectedText() const;
    // The value of the current row; empty when there is none.
    QString CurrentValue() const;
    QAction* CopyAction() const { return CopyRows; }
    QAction* CopyValueAction() const { return CopyValue; }

    enum Column { NameColumn, ValueColumn };

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* CopyRows = nullptr;
    QAction* CopyValue = nullptr;
};
