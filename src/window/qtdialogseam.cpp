#include "window/qtdialogseam.h"

#include "window/appinfo.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdlib>

void QtDialogSeam::ShowError(const QString& text) {
    QMessageBox::critical(Parent, QStringLiteral("Error"), text);
}

void QtDialogSeam::ShowMessage(const QString& text) {
    QMessageBox::information(Parent, ExecutableTitle(), text);
}

bool QtDialogSeam::Confirm(const QString& text) {
    return QMessageBox::question(Parent, QStringLiteral("Confirmation"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDialogSeam::InputQuery(const QString& caption, const QString& prompt,
                                                const QString& initialText) {
    bool accepted = false;
    QString text =
        QInputDialog::getText(Parent, caption, prompt, QLineEdit::Normal, initialText, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> QtDialogSeam::ChooseFolder(const QString& title) {
    QString folder = QFileDialog::getExistingDirectory(Parent, title);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

bool QtDialogSeam::AskAbortAfterError(const QString& title, const QString& text) {
    return QMessageBox::critical(Parent, title, text, QMessageBox::Ok | QMessageBox::Abort,
                                 QMessageBox::Ok) == QMessageBox::Abort;
}

void QtDialogSeam::KillProgram() {
    std::_Exit(EXIT_FAILURE);
}
