#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <string_view>

class QLabel;
class QScrollArea;
class QSvgRenderer;
class QToolButton;

// A picture body (PNG, JPEG, GIF's first frame, WebP, BMP, ICO, SVG and whatever else the
// toolkit's image plugins read) under a caption "PNG · 640 × 480 · 12.4 KB": at 100 %, or
// scaled down to fit the view when it is larger and "Fit" is on. A picture that cannot be
// read, or whose declared size is too large to decode, shows only a caption saying why.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // `declaredFormat` ("PNG", as ClassifyBody names it) names a picture whose bytes do not
    // show their format. The bytes are not kept.
    void Show(std::string_view bytes, const QString& declaredFormat);
    void Clear();

    QString Caption() const;
    // The size of the picture shown; empty when none is.
    QSize PictureSize() const { return Natural; }
    bool FitsToView() const;
    void SetFitToView(bool fit);

    // A picture of more pixels is refused before it is decoded: 256 MB at 4 bytes a pixel.
    static constexpr qint64 MaxPixels = qint64{64} << 20;

private:
    void ShowRaster(std::string_view bytes, const QString& format);
    void ShowSvg(std::string_view bytes);
    // Whether a picture of this size may be drawn; when not, the caption says why.
    bool AcceptSize(QSize size, const QString& format);
    // Draws the picture at the size the view and "Fit" give it.
    void ShowPicture();

    QLabel* CaptionLabel = nullptr;
    QToolButton* FitButton = nullptr;
    QScrollArea* Area = nullptr;
    QLabel* Picture = nullptr;
    QImage Image;
    std::unique_ptr<QSvgRenderer> Svg;
    QSize Natural;
};
