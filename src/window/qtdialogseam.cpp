/*
 * Implements the dialog seam with the toolkit's message boxes, input dialogs and file dialogs,
 * each shown over the parent widget given at construction. Every method that shows a dialog first
 * takes a scope guard from RestoreFocusAfterDialog, which notes the focused widget before the
 * dialog opens and, once the method returns, activates the parent window again and refocuses that
 * widget. A dialog the user dismisses comes back as std::nullopt, an empty list, false or
 * Choice::Cancel rather than as an error. ShowError, ShowMessage, Confirm and AskAbortAfterError
 * all go through Ask, which shows its text as plain text, so markup inside a path or a server
 * message is shown as typed.
 */
#include "window/qtdialogseam.h"

#include "window/appinfo.h"
#include "window/importdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cstdlib>

namespace {

// Gives the keyboard back to the window and the widget that had it once a dialog closes,
// so that the window's shortcuts work at once, without a click into the window.
auto RestoreFocusAfterDialog(QWidget* parent) {
    // Read before the dialog exists: while it is shown, focusWidget would name a widget of the
    // dialog.
    QWidget* focused = QApplication::focusWidget();
    return qScopeGuard([parent, focused] {
        // With no parent window there is nothing to activate, and the guard does nothing.
        if (parent == nullptr) {
            return;
        }
        parent->activateWindow();
        // A widget outside the parent window is not refocused; only the window is activated.
        if (focused != nullptr && parent->isAncestorOf(focused)) {
            focused->setFocus(Qt::OtherFocusReason);
        }
    });
}

} // namespace

QMessageBox::StandardButton QtDialogSeam::Ask(QMessageBox::Icon icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
    // Declared before the box, so it is destroyed after it: the focus goes back once the box is
    // gone.
    const auto restore = RestoreFocusAfterDialog(Parent);
    QMessageBox box(icon, title, text, buttons, Parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // exec gives the value of the standard button pressed, which the cast turns back into the
    // enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtDialogSeam::ShowError(const QString& text) {
    Ask(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogSeam::ShowMessage(const QString& text) {
    Ask(QMessageBox::Information, ExecutableTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogSeam::Confirm(const QString& text) {
    // Only Yes returns true; No or closing the box counts as a refusal.
    return Ask(QMessageBox::Question, QStringLiteral("Confirmation"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

DialogSeam::Choice QtDialogSeam::Choose(const QString& text, const QString& first,
                                        const QString& second) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), text,
                    QMessageBox::NoButton, Parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* secondButton = box.addButton(second, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(firstButton);
    box.exec();
    // Escape or closing the box leaves clickedButton as neither named button, which the last line
    // maps to Cancel.
    if (box.clickedButton() == firstButton) {
        return Choice::First;
    }
    return box.clickedButton() == secondButton ? Choice::Second : Choice::Cancel;
}

std::optional<QString> QtDialogSeam::InputQuery(const QString& caption, const QString& prompt,
                                                const QString& initialText) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    bool accepted = false;
    // Acceptance comes back through the flag, so an accepted empty text is returned as an empty
    // string, unlike a cancel.
    QString text =
        QInputDialog::getText(Parent, caption, prompt, QLineEdit::Normal, initialText, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> QtDialogSeam::AskPassword(const QString& caption, const QString& prompt) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    bool accepted = false;
    // Password mode masks what is typed and starts with no text; the text is returned as typed.
    QString text =
        QInputDialog::getText(Parent, caption, prompt, QLineEdit::Password, QString(), &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> QtDialogSeam::ChooseFolder(const QString& title) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    QString folder = QFileDialog::getExistingDirectory(Parent, title);
    // A cancelled folder dialog gives an empty string, which becomes std::nullopt.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> QtDialogSeam::ChooseFileToSave(const QString& title,
                                                      const QString& proposedPath) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    QString file = QFileDialog::getSaveFileName(Parent, title, proposedPath);
    // As for folders: an empty file name means the user cancelled.
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

QStringList QtDialogSeam::ChooseFilesToOpen(const QString& title, const QString& filters) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    // Cancelling gives an empty list; filters use the toolkit's "Description (*.ext)" form,
    // separated by ";;".
    return QFileDialog::getOpenFileNames(Parent, title, QString(), filters);
}

std::optional<QString> QtDialogSeam::ReviewImport(const ImportReview& review) {
    const auto restore = RestoreFocusAfterDialog(Parent);
    ImportDialog dialog(review, Parent);
    // Only an accepted review yields a destination; the dialog lives until Destination has been
    // read.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Destination();
}

bool QtDialogSeam::AskAbortAfterError(const QString& title, const QString& text) {
    // True only when Abort is pressed; Ok is the default, so Enter carries on.
    return Ask(QMessageBox::Critical, title, text, QMessageBox::Ok | QMessageBox::Abort,
               QMessageBox::Ok) == QMessageBox::Abort;
}

bool QtDialogSeam::OpenInDesktop(const QUrl& url) {
    // The toolkit's result passes through: false when nothing on the desktop could open the URL.
    return QDesktopServices::openUrl(url);
}

bool QtDialogSeam::MoveToTrash(const QString& path) {
    // Without the user's data folder the toolkit makes the trash's folders in the working
    // folder instead of failing.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds when the folder exists already; on failure the file stays where it is.
    if (data.isEmpty() || !QDir().mkpath(data)) {
        return false;
    }
    // False when the platform has no trash or the move fails; the file then stays in place.
    return QFile::moveToTrash(path);
}

void QtDialogSeam::KillProgram() {
    // std::_Exit ends the process at once with a failure code: no destructors, atexit handlers or
    // stream flushes run.
    std::_Exit(EXIT_FAILURE);
}
