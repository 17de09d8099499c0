#pragma once

#include "window/dialogseam.h"

class QWidget;

// The dialog seam shown with the toolkit's standard dialogs.
class QtDialogSeam : public DialogSeam {
public:
    explicit QtDialogSeam(QWidget* parent) : Parent(parent) {}

    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& initialText) override;
    std::optional<QString> ChooseFolder(const QString& title) override;
    bool AskAbortAfterError(const QString& title, const QString& text) override;
    void KillProgram() override;

private:
    QWidget* Parent;
};
