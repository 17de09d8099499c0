#include "window/imageview.h"

#include "format/bodykind.h"
#include "request/exchangetext.h"
#include "window/eventhook.h"

#include <QBuffer>
#include <QByteArray>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The bytes as a byte array that does not copy them; it must not outlive them.
QByteArray RawBytes(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString SizeCaption(std::size_t bytes) {
    return QString::fromStdString(SizeText(bytes));
}

// "PNG picture", or "picture" when the format is not known.
QString PictureName(const QString& format) {
    return format.isEmpty() ? QStringLiteral("picture") : format + QStringLiteral(" picture");
}

// Grey squares behind the picture, so that its transparent parts show as such.
QBrush Checkerboard() {
    constexpr int Square = 8;
    QPixmap tile(2 * Square, 2 * Square);
    tile.fill(QColor(204, 204, 204));
    QPainter painter(&tile);
    painter.fillRect(0, 0, Square, Square, QColor(240, 240, 240));
    painter.fillRect(Square, Square, Square, Square, QColor(240, 240, 240));
    return QBrush(tile);
}

} // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    CaptionLabel = new QLabel;
    CaptionLabel->setObjectName(QStringLiteral("image_caption"));
    CaptionLabel->setContentsMargins(4, 2, 4, 2);
    CaptionLabel->setWordWrap(true);
    FitButton = new QToolButton;
    FitButton->setObjectName(QStringLiteral("image_fit"));
    FitButton->setText(QStringLiteral("Fit"));
    FitButton->setToolTip(QStringLiteral("Scale a large picture down to fit, or show it at 100 %"));
    FitButton->setCheckable(true);
    FitButton->setChecked(true);
    FitButton->setAutoRaise(true);
    Picture = new QLabel;
    Picture->setObjectName(QStringLiteral("image_picture"));
    Picture->setAlignment(Qt::AlignCenter);
    Area = new QScrollArea;
    Area->setWidget(Picture);
    Area->setWidgetResizable(true);
    Area->setAlignment(Qt::AlignCenter);

    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(CaptionLabel, 1);
    captionRow->addWidget(FitButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(captionRow);
    layout->addWidget(Area, 1);

    connect(FitButton, &QToolButton::toggled, this, [this] { ShowPicture(); });
    // A fitted picture follows the size of the view.
    new EventHook(Area->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::Resize && FitsToView()) {
            ShowPicture();
        }
        return false;
    });
    Clear();
}

ImageView::~ImageView() = default;

void ImageView::Show(std::string_view bytes, const QString& declaredFormat) {
    Clear();
    const std::string_view format = ImageFormatOfBytes(bytes);
    const QString name = format.empty() ? declaredFormat : QString::fromUtf8(format);
    if (name == QStringLiteral("SVG")) {
        ShowSvg(bytes);
    } else {
        ShowRaster(bytes, name);
    }
    FitButton->setVisible(!Natural.isEmpty());
    ShowPicture();
}

void ImageView::Clear() {
    Image = QImage();
    Svg.reset();
    Natural = QSize();
    CaptionLabel->clear();
    FitButton->hide();
    Picture->clear();
}

QString ImageView::Caption() const {
    return CaptionLabel->text();
}

bool ImageView::FitsToView() const {
    return FitButton->isChecked();
}

void ImageView::SetFitToView(bool fit) {
    FitButton->setChecked(fit);
}

void ImageView::ShowRaster(std::string_view bytes, const QString& format) {
    QByteArray data = RawBytes(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format from the bytes, or the declared one, is tried first; the reader still looks
    // at the content when it is wrong.
    QImageReader reader(&buffer, format.toLower().toLatin1());
    // The declared size is read from the header: a huge one is refused before any decoding,
    // and the allocation limit stops a format that tells its size only while decoding.
    reader.setAllocationLimit(static_cast<int>(MaxPixels * 4 >> 20));
    const QString shownFormat =
        format.isEmpty() ? QString::fromLatin1(reader.format()).toUpper() : format;
    if (reader.canRead() && !AcceptSize(reader.size(), shownFormat)) {
        return;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        CaptionLabel->setText(QStringLiteral("This %1 could not be read: %2")
                                  .arg(PictureName(shownFormat), reader.errorString()));
        return;
    }
    Image = std::move(image);
    Natural = Image.size();
    CaptionLabel->setText(QStringLiteral("%1 \u00B7 %2 \u00D7 %3 \u00B7 %4")
                              .arg(shownFormat)
                              .arg(Natural.width())
                              .arg(Natural.height())
                              .arg(SizeCaption(bytes.size())));
}

void ImageView::ShowSvg(std::string_view bytes) {
    // A copy: the renderer may keep what it is given, and the bytes are not kept.
    auto renderer = std::make_unique<QSvgRenderer>(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!renderer->isValid()) {
        CaptionLabel->setText(
            QStringLiteral("This SVG picture could not be read: it is not valid SVG."));
        return;
    }
    const QSize size = renderer->defaultSize();
    if (!AcceptSize(size, QStringLiteral("SVG"))) {
        return;
    }
    Svg = std::move(renderer);
    Natural = size;
    CaptionLabel->setText(QStringLiteral("SVG \u00B7 %1 \u00D7 %2 \u00B7 %3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(SizeCaption(bytes.size())));
}

bool ImageView::AcceptSize(QSize size, const QString& format) {
    // A size the reader cannot tell before decoding is left to its allocation limit.
    if (!size.isValid()) {
        return true;
    }
    if (size.isEmpty()) {
        CaptionLabel->setText(
            QStringLiteral("This %1 has no size to show.").arg(PictureName(format)));
        return false;
    }
    if (qint64{size.width()} * size.height() <= MaxPixels) {
        return true;
    }
    CaptionLabel->setText(QStringLiteral("This %1 is too large to show: %2 \u00D7 %3 pixels.")
                              .arg(PictureName(format))
                              .arg(size.width())
                              .arg(size.height()));
    return false;
}

void ImageView::ShowPicture() {
    if (Natural.isEmpty()) {
        Picture->clear();
        return;
    }
    QSize size = Natural;
    const QSize room = Area->viewport()->size();
    if (FitsToView() && (size.width() > room.width() || size.height() > room.height())) {
        size.scale(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        size = size.expandedTo(QSize(1, 1));
    }
    QPixmap shown(size);
    QPainter painter(&shown);
    painter.fillRect(shown.rect(), Checkerboard());
    if (Svg) {
        Svg->render(&painter);
    } else if (size == Natural) {
        painter.drawImage(0, 0, Image);
    } else {
        painter.drawImage(0, 0, Image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    painter.end();
    Picture->setPixmap(shown);
}
