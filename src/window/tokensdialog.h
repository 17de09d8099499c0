#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class QTreeWidget;
class TokenStore;

// Lists the tokens the sign-ins of the session fetched, by sign-in and environment, with their
// grant and expiry, never the tokens themselves; forgets the chosen ones or all, so that the
// next request signs in anew. Goes away when closed.
class TokensDialog : public QDialog {
    Q_OBJECT
public:
    TokensDialog(std::shared_ptr<TokenStore> store, QWidget* parent);

    // Lists what the store holds now.
    void ShowTokens();
    QTreeWidget* List() const { return Rows; }

private:
    void ForgetSelected();

    std::shared_ptr<TokenStore> Store;
    QTreeWidget* Rows = nullptr;
    QPushButton* ForgetButton = nullptr;
    QPushButton* ForgetAllButton = nullptr;
};
