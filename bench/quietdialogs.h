#pragma once

#include "window/dialogseam.h"

// Answers every dialog with No or Cancel, so that start-up runs without a screen.
class QuietDialogs : public DialogSeam {
public:
    void ShowError(const QString&) override {}
    void ShowMessage(const QString&) override {}
    bool Confirm(const QString&) override { return false; }
    Choice Choose(const QString&, const QString&, const QString&) override {
        return Choice::Cancel;
    }
    std::optional<QString> InputQuery(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> AskPassword(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseFileToSave(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseFolder(const QString&) override { return std::nullopt; }
    QStringList ChooseFilesToOpen(const QString&, const QString&) override { return {}; }
    std::optional<QString> ReviewImport(const ImportReview&) override { return std::nullopt; }
    bool AskAbortAfterError(const QString&, const QString&) override { return false; }
    bool OpenInDesktop(const QUrl&) override { return false; }
    bool MoveToTrash(const QString&) override { return false; }
    void KillProgram() override {}
};
