#include "window/tokensdialog.h"

#include "oauth/tokenstore.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { SignIn, Environment, Grant, Expires, Refresh };

QString ExpiryText(const HeldTokens& held) {
    if (!held.Expiry) {
        return QStringLiteral("until forgotten");
    }
    return QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(*held.Expiry))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TokensDialog::TokensDialog(std::shared_ptr<TokenStore> store, QWidget* parent)
    : QDialog(parent), Store(std::move(store)) {
    setObjectName(QStringLiteral("tokens_dialog"));
    setWindowTitle(QStringLiteral("Sign-in Tokens"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* note = new QLabel(QStringLiteral(
        "Tokens fetched for {{$auth.token(\"id\")}} in this window, kept in memory only. A "
        "forgotten sign-in signs in anew at its next request."));
    note->setWordWrap(true);
    Rows = new QTreeWidget;
    Rows->setObjectName(QStringLiteral("tokens_list"));
    Rows->setRootIsDecorated(false);
    Rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Rows->setHeaderLabels({QStringLiteral("Sign-in"), QStringLiteral("Environment"),
                           QStringLiteral("Grant"), QStringLiteral("Expires"),
                           QStringLiteral("Refresh token")});
    Rows->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    ForgetButton = buttons->addButton(QStringLiteral("&Forget"), QDialogButtonBox::ActionRole);
    ForgetButton->setObjectName(QStringLiteral("tokens_forget"));
    ForgetAllButton =
        buttons->addButton(QStringLiteral("Forget &All"), QDialogButtonBox::ActionRole);
    ForgetAllButton->setObjectName(QStringLiteral("tokens_forget_all"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(Rows);
    layout->addWidget(buttons);
    resize(600, 300);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(ForgetButton, &QPushButton::clicked, this, &TokensDialog::ForgetSelected);
    connect(ForgetAllButton, &QPushButton::clicked, this, [this] {
        Store->ForgetAll();
        ShowTokens();
    });
    connect(Rows, &QTreeWidget::itemSelectionChanged, this,
            [this] { ForgetButton->setEnabled(!Rows->selectedItems().isEmpty()); });
    ShowTokens();
}

void TokensDialog::ShowTokens() {
    Rows->clear();
    for (const HeldTokens& held : Store->List()) {
        auto* row = new QTreeWidgetItem(Rows);
        row->setText(SignIn, QString::fromStdString(held.Id));
        row->setText(Environment, QString::fromStdString(held.Environment));
        row->setText(Grant, QString::fromStdString(held.Grant));
        row->setText(Expires, ExpiryText(held));
        row->setText(Refresh, held.HasRefreshToken ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    ForgetButton->setEnabled(false);
    ForgetAllButton->setEnabled(Rows->topLevelItemCount() > 0);
}

void TokensDialog::ForgetSelected() {
    for (const QTreeWidgetItem* row : Rows->selectedItems()) {
        Store->Forget(row->text(Environment).toStdString(), row->text(SignIn).toStdString());
    }
    ShowTokens();
}
