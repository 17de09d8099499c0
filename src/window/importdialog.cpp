#include "window/importdialog.h"

#include "window/importreview.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// A list with a caption above it that counts its rows.
QWidget* CaptionedList(const QString& caption, QListWidget* list, const QStringList& rows) {
    list->addItems(rows);
    list->setUniformItemSizes(true);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption.arg(rows.size()));
    label->setBuddy(list);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    return box;
}

} // namespace

ImportDialog::ImportDialog(const ImportReview& review, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("import_dialog"));
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);

    auto* source =
        new QLabel(review.Source + QStringLiteral(" (") + review.Format + QStringLiteral(")"));
    source->setTextFormat(Qt::PlainText);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(source);

    auto* destinationRow = new QHBoxLayout;
    DestinationEdit = new QLineEdit(review.Destination);
    DestinationEdit->setObjectName(QStringLiteral("import_destination"));
    auto* destinationLabel = new QLabel(QStringLiteral("Into fol&der:"));
    destinationLabel->setBuddy(DestinationEdit);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    // Enter imports, wherever the keyboard is.
    browse->setAutoDefault(false);
    destinationRow->addWidget(destinationLabel);
    destinationRow->addWidget(DestinationEdit, 1);
    destinationRow->addWidget(browse);
    layout->addLayout(destinationRow);

    FileList = new QListWidget;
    FileList->setObjectName(QStringLiteral("import_files"));
    NoteList = new QListWidget;
    NoteList->setObjectName(QStringLiteral("import_notes"));
    auto* lists = new QSplitter(Qt::Vertical);
    lists->setChildrenCollapsible(false);
    lists->addWidget(
        CaptionedList(QStringLiteral("&Files to write (%1):"), FileList, review.Files));
    lists->addWidget(
        CaptionedList(QStringLiteral("&Not converted or changed (%1):"), NoteList, review.Notes));
    layout->addWidget(lists, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    Import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    Import->setDefault(true);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &ImportDialog::ChooseDestination);
    connect(DestinationEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Import->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Import->setEnabled(!review.Destination.trimmed().isEmpty());
    resize(720, 520);
}

QString ImportDialog::Destination() const {
    return DestinationEdit->text().trimmed();
}

void ImportDialog::ChooseDestination() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Import into"), Destination());
    if (!folder.isEmpty()) {
        DestinationEdit->setText(folder);
    }
}
