// The views of an answer's body by kind, each on its own: bytes in rows of hexadecimal, a
// picture with its caption, and the headers as a table.
#include "request/headerlist.h"
#include "window/headerstable.h"
#include "window/hexview.h"
#include "window/imageview.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// Shows the view at a fixed size, so that it has rows on screen.
void ShowAt(QWidget& view, int width, int height) {
    view.resize(width, height);
    view.show();
}

TEST(HexViewTest, ShowsRowsOfSixteenBytes) {
    HexView view;
    view.Show(std::make_shared<const std::string>("ABCDEFGHIJKLMNOP\0\x01\x7F\x80 z~"s));
    EXPECT_EQ(view.Caption(), "Binary \u00B7 23 B");
    EXPECT_EQ(view.RowCount(), 2);
    struct Row {
        std::int64_t row;
        std::string text;
    };
    for (const Row& row : {
             Row{0, "00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP"},
             // The last row is short: the ASCII stays in its column.
             Row{1, "00000010  00 01 7f 80 20 7a 7e" + std::string(30, ' ') + ".... z~"},
             Row{2, ""},
             Row{-1, ""},
         }) {
        EXPECT_EQ(view.RowText(row.row).toStdString(), row.text) << "row " << row.row;
    }
    view.Clear();
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(view.Caption(), "");
}

TEST(HexViewTest, ScrollsThroughOneHundredMegabytes) {
    constexpr std::size_t Size = std::size_t{100} << 20;
    auto body = std::make_shared<std::string>(Size, '\0');
    body->replace(Size - 16, 16, "last row: 0123!\n");
    HexView view;
    ShowAt(view, 700, 400);
    view.Show(std::shared_ptr<const std::string>(body));
    const std::int64_t rows = static_cast<std::int64_t>(Size / 16);
    ASSERT_EQ(view.RowCount(), rows);
    ASSERT_GT(view.RowsOnScreen(), 1);
    const std::int64_t lastTop = rows - view.RowsOnScreen();

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.FirstRow(), lastTop);
    EXPECT_EQ(view.RowText(rows - 1),
              "063ffff0  6c 61 73 74 20 72 6f 77  3a 20 30 31 32 33 21 0a  last row: 0123!.");
    EXPECT_TRUE(view.TextOnScreen().endsWith(view.RowText(rows - 1)));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // The scroll bar reaches every row: its steps are rows while they fit an int.
    view.verticalScrollBar()->setValue(3);
    EXPECT_EQ(view.FirstRow(), 3);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.FirstRow(), lastTop);

    // The wheel scrolls three rows a notch.
    view.ScrollToRow(0);
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(view.FirstRow(), 3);
}

TEST(HexViewTest, KeysMoveByRowPageAndToTheEnds) {
    HexView view;
    ShowAt(view, 700, 400);
    view.Show(std::make_shared<const std::string>(16 * 1000, 'x'));
    const std::int64_t page = view.RowsOnScreen();
    const std::int64_t last = 1000 - page;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t firstRow;
    };
    for (const Step& step : {
             Step{Qt::Key_Up, Qt::NoModifier, 0},
             Step{Qt::Key_Down, Qt::NoModifier, 1},
             Step{Qt::Key_Down, Qt::NoModifier, 2},
             Step{Qt::Key_PageDown, Qt::NoModifier, 2 + page},
             Step{Qt::Key_PageUp, Qt::NoModifier, 2},
             Step{Qt::Key_PageUp, Qt::NoModifier, 0},
             Step{Qt::Key_End, Qt::NoModifier, last},
             Step{Qt::Key_Down, Qt::NoModifier, last},
             Step{Qt::Key_PageDown, Qt::NoModifier, last},
             Step{Qt::Key_Up, Qt::NoModifier, last - 1},
             Step{Qt::Key_Home, Qt::NoModifier, 0},
             Step{Qt::Key_End, Qt::ControlModifier, last},
             Step{Qt::Key_Home, Qt::ControlModifier, 0},
         }) {
        QTest::keyClick(&view, step.key, step.modifiers);
        EXPECT_EQ(view.FirstRow(), step.firstRow) << "after key " << step.key;
    }

    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copied.size(), page);
    EXPECT_EQ(copied.front(), view.RowText(1));
    EXPECT_EQ(copied.back(), view.RowText(page));
}

// Bytes far beyond what an int counts in rows, mapped without memory behind them until a row
// is read: the offsets grow to nine digits and a step of the scroll bar stands for two rows.
TEST(HexViewTest, ReachesTheEndOfABodyBeyondAnIntOfRows) {
    constexpr std::size_t Size = std::size_t{40} << 30;
    void* mapped =
        mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        GTEST_SKIP() << "no room for a mapping of 40 GB";
    }
    const std::shared_ptr<void> owner(mapped, [](void* bytes) { munmap(bytes, Size); });
    HexView view;
    ShowAt(view, 700, 400);
    view.Show(std::string_view(static_cast<const char*>(mapped), Size), owner);
    EXPECT_EQ(view.Caption(), "Binary \u00B7 40960.0 MB");
    const std::int64_t rows = static_cast<std::int64_t>(Size / 16);
    EXPECT_EQ(view.RowText(rows - 1),
              "9fffffff0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.FirstRow(), rows - view.RowsOnScreen());
    view.verticalScrollBar()->setValue(1);
    EXPECT_EQ(view.FirstRow(), 2);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.FirstRow(), 3);
}

QByteArray Saved(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString SizeOf(const QByteArray& bytes) {
    return bytes.size() < 1024 ? QStringLiteral("%1 B").arg(bytes.size())
                               : QStringLiteral("%1 KB").arg(bytes.size() / 1024.0, 0, 'f', 1);
}

QSize ShownSize(const ImageView& view) {
    return view.findChild<QLabel*>("image_picture")->pixmap().size();
}

// The toolkit writes no GIF: a picture of 3 x 2 pixels in two colours, written by hand.
const QByteArray Gif = QByteArray::fromHex("47494638396103000200800000000000ffffff"
                                           "2c0000000003000200000203446c05003b");

TEST(ImageViewTest, ShowsEachFormatWithItsSize) {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200, 160));
    ImageView view;
    ShowAt(view, 400, 300);
    struct Case {
        QByteArray bytes;
        QString caption;
        QSize size;
    };
    for (const Case& picture : {
             Case{Saved(image, "png"), "PNG", {64, 48}},
             Case{Gif, "GIF", {3, 2}},
             Case{Saved(image, "bmp"), "BMP", {64, 48}},
             Case{Saved(image, "webp"), "WebP", {64, 48}},
             Case{Saved(image, "jpeg"), "JPEG", {64, 48}},
             Case{Saved(image, "ico"), "ICO", {64, 48}},
         }) {
        // The bytes tell the format whatever the answer declared.
        view.Show(View(picture.bytes), QStringLiteral("TIFF"));
        EXPECT_EQ(view.Caption().toStdString(), QStringLiteral("%1 \u00B7 %2 \u00D7 %3 \u00B7 %4")
                                                    .arg(picture.caption)
                                                    .arg(picture.size.width())
                                                    .arg(picture.size.height())
                                                    .arg(SizeOf(picture.bytes))
                                                    .toStdString());
        EXPECT_EQ(view.PictureSize(), picture.size) << picture.caption.toStdString();
        EXPECT_EQ(ShownSize(view), picture.size) << picture.caption.toStdString();
    }
}

TEST(ImageViewTest, ShowsSvgAtItsSize) {
    const std::string svg = R"(<?xml version="1.0"?>)"
                            R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
                            R"(<rect width="60" height="40" fill="red"/></svg>)";
    ImageView view;
    ShowAt(view, 400, 300);
    view.Show(svg, QStringLiteral("SVG"));
    EXPECT_EQ(view.Caption(),
              QStringLiteral("SVG \u00B7 120 \u00D7 80 \u00B7 %1 B").arg(svg.size()));
    EXPECT_EQ(ShownSize(view), QSize(120, 80));
}

TEST(ImageViewTest, ALargePictureFitsTheViewOrShowsAtFullSize) {
    QImage image(1600, 800, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QByteArray bytes = Saved(image, "png");
    ImageView view;
    ShowAt(view, 400, 300);
    view.Show(View(bytes), {});
    ASSERT_TRUE(view.FitsToView());
    const QSize fitted = ShownSize(view);
    EXPECT_LE(fitted.width(), 400);
    EXPECT_NEAR(fitted.width(), fitted.height() * 2, 2) << "the sides keep their ratio";
    view.SetFitToView(false);
    EXPECT_EQ(ShownSize(view), QSize(1600, 800));
}

// A PNG that declares its size and nothing else: enough for a reader to tell the size.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const std::string chunk = "IHDR" + bigEndian(width) + bigEndian(height) + "\x08\x06\0\0\0"s;
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : chunk) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
        }
    }
    // The reader looks for the first data chunk before it tells the size: an empty one.
    return "\x89PNG\r\n\x1A\n"s + bigEndian(13) + chunk + bigEndian(~crc) + bigEndian(0) +
           "IDAT\x35\xAF\x06\x1E"s;
}

TEST(ImageViewTest, APictureThatCannotBeShownShowsOnlyWhy) {
    struct Case {
        const char* name;
        std::string bytes;
        QString declared;
        QString caption;
    };
    for (const Case& failure : {
             Case{"garbage declared as PNG", "garbage, not a picture", "PNG",
                  "This PNG picture could not be read: "},
             Case{"huge PNG", PngHeader(100000, 100000), "PNG",
                  "This PNG picture is too large to show: 100000 \u00D7 100000 pixels."},
             Case{"huge GIF",
                  // The screen and the picture of the GIF above at 65535 x 65535.
                  Gif.left(6).toStdString() + "\xFF\xFF\xFF\xFF"s + Gif.mid(10, 14).toStdString() +
                      "\xFF\xFF\xFF\xFF"s + Gif.mid(28).toStdString(),
                  "", "This GIF picture is too large to show: 65535 \u00D7 65535 pixels."},
             Case{"huge SVG",
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)",
                  "SVG", "This SVG picture is too large to show: 100000 \u00D7 100000 pixels."},
             Case{"broken SVG", "<svg><rect", "SVG",
                  "This SVG picture could not be read: it is not valid SVG."},
         }) {
        ImageView view;
        ShowAt(view, 400, 300);
        view.Show(failure.bytes, failure.declared);
        EXPECT_TRUE(view.Caption().startsWith(failure.caption))
            << failure.name << ": " << view.Caption().toStdString();
        EXPECT_TRUE(view.PictureSize().isEmpty()) << failure.name;
        EXPECT_TRUE(ShownSize(view).isEmpty()) << failure.name;
    }
}

TEST(HeadersTableTest, ShowsTheHeadersInOrderAndCopiesThem) {
    const HeaderList headers{"Content-Type: text/html; charset=utf-8", "Set-Cookie: a=1",
                             "set-cookie:b=2 ", "X-Empty:", "no colon"};
    HeadersTable table;
    ShowAt(table, 500, 300);
    table.Show(headers);
    ASSERT_EQ(table.rowCount(), 5);
    const std::vector<std::pair<QString, QString>> expected = {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Set-Cookie", "a=1"},
        {"set-cookie", "b=2"},
        {"X-Empty", ""},
        {"", "no colon"},
    };
    for (int row = 0; row < table.rowCount(); ++row) {
        EXPECT_EQ(table.item(row, HeadersTable::NameColumn)->text(), expected[row].first);
        EXPECT_EQ(table.item(row, HeadersTable::ValueColumn)->text(), expected[row].second);
    }

    table.setFocus();
    table.selectRow(2);
    table.selectionModel()->select(table.model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Content-Type: text/html; charset=utf-8\nset-cookie: b=2");
    table.CopyValueAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "b=2");
    table.selectAll();
    table.CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Content-Type: text/html; charset=utf-8\nSet-Cookie: a=1\nset-cookie: b=2\n"
              "X-Empty: \nno colon");

    table.Show(std::vector<HeadersTable::Header>{});
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.CurrentValue(), "");
}

} // namespace
