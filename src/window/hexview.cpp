#include "window/hexview.h"

#include "request/exchangetext.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t BytesPerRow = 16;
// The same, for the arithmetic of rows, which counts in 64 bits.
constexpr std::int64_t RowBytes = BytesPerRow;
// The characters of a row after its offset: a blank, 16 bytes of three characters, the blank
// between the groups, two blanks and the ASCII.
constexpr int RowCharsAfterOffset = 1 + 16 * 3 + 1 + 2 + 16;
// Room at the left of the rows, in pixels.
constexpr int Margin = 4;

int HexDigitCount(std::uint64_t value) {
    int digits = 1;
    while (value >>= 4) {
        ++digits;
    }
    return digits;
}

char HexDigit(std::uint64_t value) {
    return "0123456789abcdef"[value & 15];
}

bool IsPrintable(char c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("hex_view"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("hex_caption"));
    CaptionLabel->setContentsMargins(4, 2, 4, 2);
    setViewportMargins(0, CaptionLabel->sizeHint().height(), 0, 0);
    Clear();
}

void HexView::Show(std::string_view bytes, std::shared_ptr<const void> owner) {
    Owner = std::move(owner);
    Bytes = bytes;
    OffsetDigits = std::max(8, HexDigitCount(Bytes.empty() ? 0 : Bytes.size() - 1));
    CaptionLabel->setText(
        QStringLiteral("Binary \u00B7 %1").arg(QString::fromStdString(SizeText(Bytes.size()))));
    TopRow = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void HexView::Show(std::shared_ptr<const std::string> body) {
    const std::string_view bytes = body ? std::string_view(*body) : std::string_view();
    Show(bytes, std::move(body));
}

void HexView::Clear() {
    Show(std::string_view(), nullptr);
    CaptionLabel->clear();
}

QString HexView::Caption() const {
    return CaptionLabel->text();
}

std::int64_t HexView::RowCount() const {
    return (static_cast<std::int64_t>(Bytes.size()) + RowBytes - 1) / RowBytes;
}

std::int64_t HexView::RowsOnScreen() const {
    return std::max(1, viewport()->height() / RowHeight());
}

QString HexView::RowText(std::int64_t row) const {
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const auto start = static_cast<std::uint64_t>(row * RowBytes);
    const std::string_view bytes = Bytes.substr(start, BytesPerRow);
    std::string text;
    text.reserve(static_cast<std::size_t>(OffsetDigits + RowCharsAfterOffset));
    for (int shift = (OffsetDigits - 1) * 4; shift >= 0; shift -= 4) {
        text += HexDigit(start >> shift);
    }
    text += ' ';
    for (std::size_t i = 0; i < BytesPerRow; ++i) {
        text += i == BytesPerRow / 2 ? "  " : " ";
        if (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            text += HexDigit(byte >> 4);
            text += HexDigit(byte);
        } else {
            text += "  ";
        }
    }
    text += "  ";
    for (char c : bytes) {
        text += IsPrintable(c) ? c : '.';
    }
    return QString::fromLatin1(text);
}

QString HexView::TextOnScreen() const {
    QStringList rows;
    const std::int64_t end = std::min(RowCount(), TopRow + RowsOnScreen());
    for (std::int64_t row = TopRow; row < end; ++row) {
        rows.append(RowText(row));
    }
    return rows.join(QLatin1Char('\n'));
}

void HexView::ScrollToRow(std::int64_t row) {
    TopRow = std::clamp<std::int64_t>(row, 0, LastFirstRow());
    verticalScrollBar()->setValue(static_cast<int>(TopRow / RowsPerStep));
    viewport()->update();
}

void HexView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const QFontMetrics metrics(viewport()->font());
    const int height = RowHeight();
    const int left = Margin - horizontalScrollBar()->value();
    // The offsets are drawn apart, dimmed, so that the bytes stand out.
    const int bytesLeft = left + metrics.horizontalAdvance(QString(OffsetDigits, QLatin1Char('0')));
    const QColor offsetColour = palette().color(QPalette::PlaceholderText);
    const QColor bytesColour = palette().color(QPalette::Text);
    const std::int64_t end = std::min(RowCount(), TopRow + viewport()->height() / height + 1);
    for (std::int64_t row = TopRow; row < end; ++row) {
        const int baseline = static_cast<int>(row - TopRow) * height + metrics.ascent();
        const QString text = RowText(row);
        painter.setPen(offsetColour);
        painter.drawText(left, baseline, text.left(OffsetDigits));
        painter.setPen(bytesColour);
        painter.drawText(bytesLeft, baseline, text.mid(OffsetDigits));
    }
}

void HexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect inside = contentsRect();
    CaptionLabel->setGeometry(inside.left(), inside.top(), inside.width(),
                              CaptionLabel->sizeHint().height());
    UpdateScrollBars();
}

void HexView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(TextOnScreen());
        return;
    }
    // Without a cursor, Home and End go to the start and the end with Ctrl or without.
    switch (event->key()) {
    case Qt::Key_Up:
        ScrollToRow(TopRow - 1);
        break;
    case Qt::Key_Down:
        ScrollToRow(TopRow + 1);
        break;
    case Qt::Key_PageUp:
        ScrollToRow(TopRow - RowsOnScreen());
        break;
    case Qt::Key_PageDown:
        ScrollToRow(TopRow + RowsOnScreen());
        break;
    case Qt::Key_Home:
        ScrollToRow(0);
        break;
    case Qt::Key_End:
        ScrollToRow(LastFirstRow());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void HexView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The scroll bar moved by itself (wheel, drag, its arrows): the top row follows it. The
    // last step stands for the last rows, which a step of several rows would skip.
    const QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() != TopRow / RowsPerStep) {
        TopRow = vertical->value() == vertical->maximum()
                     ? LastFirstRow()
                     : std::min(LastFirstRow(), vertical->value() * RowsPerStep);
    }
    viewport()->update();
}

void HexView::UpdateScrollBars() {
    const std::int64_t last = LastFirstRow();
    RowsPerStep = last / std::numeric_limits<int>::max() + 1;
    TopRow = std::min(TopRow, last);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(last / RowsPerStep));
    vertical->setPageStep(
        static_cast<int>(std::max<std::int64_t>(1, RowsOnScreen() / RowsPerStep)));
    vertical->setValue(static_cast<int>(TopRow / RowsPerStep));
    const QFontMetrics metrics(viewport()->font());
    const int rowWidth =
        2 * Margin +
        metrics.horizontalAdvance(QString(OffsetDigits + RowCharsAfterOffset, QLatin1Char('0')));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, rowWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(metrics.horizontalAdvance(QLatin1Char('0')));
}

int HexView::RowHeight() const {
    return std::max(1, QFontMetrics(viewport()->font()).lineSpacing());
}

std::int64_t HexView::LastFirstRow() const {
    return std::max<std::int64_t>(0, RowCount() - RowsOnScreen());
}
