/*
 * Builds the About box with fixed pixel geometry and no layouts. An icon column 90 wide and a text
 * column 330 wide sit above a 40-high button strip, filling the 420 by 200 window.
 */
#include "window/aboutdialog.h"

#include "window/appinfo.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr char Copyright[] = "Copyright \u00A9 2026 The Korvane developers";

QLabel* NewLabel(QWidget* parent, const char* name, int top, int height, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Each label spans the whole text column it is placed in.
    label->setGeometry(0, top, 330, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About Korvane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The fixed size matches the parts below, 90 + 330 across and 160 + 40 down, so moving one
    // part means moving the others.
    setFixedSize(420, 200);

    auto* picture = new QWidget(this);
    picture->setGeometry(0, 0, 90, 160);
    auto* icon = new QLabel(picture);
    icon->setObjectName(QStringLiteral("about_icon"));
    icon->setGeometry(15, 15, 64, 64);
    icon->setAlignment(Qt::AlignCenter);
    // The window icon falls back to the owner's and then to the application's.
    icon->setPixmap(windowIcon().pixmap(QSize(64, 64), devicePixelRatioF()));

    auto* text = new QWidget(this);
    text->setGeometry(90, 0, 330, 160);
    QLabel* name = NewLabel(text, "about_name", 20, 26, QStringLiteral("Korvane"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(19);
    name->setFont(nameFont);
    NewLabel(text, "about_version", 50, 16,
             QStringLiteral("Version ") + QString::fromStdString(AppVersion()));
    NewLabel(text, "about_copyright", 72, 16, QString::fromUtf8(Copyright));
    // The project has no public web address yet, and the box shows none rather than a
    // made-up one.
    NewLabel(text, "about_web_address", 94, 16, QString())->hide();

    auto* buttons = new QWidget(this);
    buttons->setGeometry(0, 160, 420, 40);
    auto* close = new QPushButton(QStringLiteral("Close"), buttons);
    // x = 170 centres the 80-wide button in the 420-wide strip: 170 + 40 = 210.
    close->setGeometry(170, 8, 80, 25);
    close->setDefault(true);
    // The box has nothing to accept, so Close rejects, as Escape does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
