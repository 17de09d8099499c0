/*
 * Builds a fixed-size dialog from hand-placed panels and labels, then fills in the parts known
 * only at run time. The constructor runs CreateLayout before FormCreate, because FormCreate writes
 * into labels that CreateLayout makes; in the other order their pointers would still be null. The
 * Close button rejects the dialog.
 */
#include "window/aboutdlg.h"

#include "window/appinfo.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr char Copyright[] = "Copyright \u00A9 2026 The Korvane developers";

// Every label sits in the 330-pixel-wide right panel and spans all of it, so only its top and
// height vary; the parent takes ownership of the label.
QLabel* NewLabel(QWidget* parent, int top, int height, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(0, top, 330, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    CreateLayout();
    FormCreate();
}

void TAboutForm::CreateLayout() {
    setWindowTitle(QStringLiteral("About Korvane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The fixed size and the fixed-size hint keep the absolute geometry below valid: the 160-pixel
    // main panel and the 40-pixel bottom panel fill the 200-pixel height exactly.
    setFixedSize(420, 200);

    PanelMain = new QWidget(this);
    PanelMain->setGeometry(0, 0, 420, 160);
    PanelLeft = new QWidget(PanelMain);
    PanelLeft->setGeometry(0, 0, 90, 160);
    ImageIcon = new QLabel(PanelLeft);
    ImageIcon->setGeometry(15, 15, 64, 64);
    ImageIcon->setAlignment(Qt::AlignCenter);
    PanelRight = new QWidget(PanelMain);
    PanelRight->setGeometry(90, 0, 330, 160);

    LabelAppName = NewLabel(PanelRight, 20, 26, QStringLiteral("Korvane"));
    QFont nameFont = LabelAppName->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(19);
    LabelAppName->setFont(nameFont);
    LabelVersion = NewLabel(PanelRight, 50, 16, QString());
    LabelCopyright = NewLabel(PanelRight, 72, 16, QString::fromUtf8(Copyright));
    // The project has no public web address yet, and the box shows none rather than a
    // made-up one.
    LabelURL = NewLabel(PanelRight, 94, 16, QString());
    LabelURL->hide();

    PanelBottom = new QWidget(this);
    PanelBottom->setGeometry(0, 160, 420, 40);
    ButtonClose = new QPushButton(QStringLiteral("Close"), PanelBottom);
    ButtonClose->setGeometry(170, 8, 80, 25);
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &TAboutForm::ButtonCloseClick);
}

void TAboutForm::FormCreate() {
    // The window icon falls back to the owner's and then to the application's.
    ImageIcon->setPixmap(windowIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    // The version comes from FileVersion() at run time, which is why the label is made empty in
    // CreateLayout.
    LabelVersion->setText(QStringLiteral("Version ") + QString::fromStdString(FileVersion()));
}

void TAboutForm::ButtonCloseClick() {
    // Rejecting gives the same result as closing from the title bar, so the caller cannot tell the
    // two apart.
    reject();
}
