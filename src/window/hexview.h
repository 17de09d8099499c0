#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QLabel;

// A body shown as bytes, under a caption "Binary · 12.4 KB": rows of 16, each its offset (8
// hexadecimal digits, more for a body beyond 4 GB), the bytes in hexadecimal in two groups of
// 8 and as ASCII, '.' for a byte that is not printable. Only the rows on screen are drawn,
// straight from the bytes, so that a body of any size scrolls at once; the scroll bar, the
// wheel and the keys (arrows, Page Up/Down, Home/End, Ctrl+Home/End) move it, and Ctrl+C
// copies the rows on screen.
class HexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HexView(QWidget* parent = nullptr);

    // Shows `bytes`, which `owner` keeps alive for as long as they are shown.
    void Show(std::string_view bytes, std::shared_ptr<const void> owner);
    void Show(std::shared_ptr<const std::string> body);
    void Clear();

    QString Caption() const;
    std::int64_t RowCount() const;
    // The row at the top of the view, and how many whole rows it has room for.
    std::int64_t FirstRow() const { return TopRow; }
    std::int64_t RowsOnScreen() const;
    // A row as it is shown and copied: "00000010  41 42 ... 47  48 49 ... 4f  ABCDEFGHIJKLMNO".
    QString RowText(std::int64_t row) const;
    // The rows on screen, one a line, as Ctrl+C copies them.
    QString TextOnScreen() const;
    void ScrollToRow(std::int64_t row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();
    int RowHeight() const;
    std::int64_t LastFirstRow() const;

    std::shared_ptr<const void> Owner;
    std::string_view Bytes;
    int OffsetDigits = 8;
    std::int64_t TopRow = 0;
    // Rows per step of the vertical scroll bar: above 1 only where the rows outnumber an int.
    std::int64_t RowsPerStep = 1;
    QLabel* CaptionLabel = nullptr;
};
