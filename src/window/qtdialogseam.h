/*
 * Declares the DialogSeam that uses the toolkit's standard dialogs: every override shows its
 * dialog over the one parent widget passed to the constructor, and the private Ask is the shared
 * message box behind the simple questions and notices.
 */
#pragma once

#include "window/dialogseam.h"

#include <QMessageBox>

class QWidget;

// The dialog seam shown with the toolkit's standard dialogs.
class QtDialogSeam : public DialogSeam {
public:
    // The parent is held, not owned; with a null parent the dialogs stand alone and no window is
    // activated after them.
    explicit QtDialogSeam(QWidget* parent) : Parent(parent) {}

    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
    Choice Choose(const QString& text, const QString& first, const QString& second) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& initialText) override;
    std::optional<QString> AskPassword(const QString& caption, const QString& prompt) override;
    std::optional<QString> ChooseFolder(const QString& title) override;
    QStringList ChooseFilesToOpen(const QString& title, const QString& filters) override;
    std::optional<QString> ReviewImport(const ImportReview& review) override;
    std::optional<QString> ChooseFileToSave(const QString& title,
                                            const QString& proposedPath) override;
    bool AskAbortAfterError(const QString& title, const QString& text) override;
    bool OpenInDesktop(const QUrl& url) override;
    bool MoveToTrash(const QString& path) override;
    void KillProgram() override;

private:
    // Runs a message box with its text as plain text and gives the button chosen.
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton);
    // Parent of every dialog and the window that gets the keyboard back; a non-null parent must
    // outlive this seam.
    QWidget* Parent;
};
