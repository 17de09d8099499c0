/*
 * Answers the DialogSeam calls for tests without showing anything. Each dialog is appended to Log
 * as a Shown record, and those that return a value take it from the front of their own queue
 * through Next. A test fills the queues before driving the window, then reads Log, Texts, Reviews,
 * OpenedInDesktop, Trashed and KillCount. Each kind consumes its own queue in order, so two
 * confirmations take the first two ConfirmAnswers whatever other dialogs come between them.
 */
#pragma once

#include "window/dialogseam.h"
#include "window/importreview.h"

#include <QString>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// A dialog seam for tests: it records every dialog the window shows and answers from
// scripted queues. A dialog with no scripted answer fails the test and is cancelled.
class ScriptedDialogs : public DialogSeam {
public:
    // One value for each logged dialog call. UncaughtError marks AskAbortAfterError.
    enum class Kind {
        Error,
        Message,
        Confirm,
        Choose,
        Input,
        Password,
        Folder,
        SaveFile,
        OpenFiles,
        ImportReview,
        UncaughtError
    };
    // What each field holds depends on the kind. Choose joins its two buttons with "|" in
    // initialText, SaveFile puts the proposed path there and OpenFiles the filters. ImportReview
    // stores source, format and destination in title, text and initialText.
    struct Shown {
        Kind kind;
        QString title;
        QString text;
        QString initialText;
    };

    // Every logged dialog in the order shown, including those answered by a fallback.
    // OpenInDesktop, MoveToTrash and KillProgram do not add to it.
    std::vector<Shown> Log;
    std::deque<bool> ConfirmAnswers;
    std::deque<Choice> ChooseAnswers;
    std::deque<std::optional<QString>> InputAnswers;
    std::deque<std::optional<QString>> PasswordAnswers;
    std::deque<std::optional<QString>> FolderAnswers;
    std::deque<std::optional<QString>> SaveFileAnswers;
    std::deque<QStringList> OpenFilesAnswers;
    // The folder to import into; each review shown is kept whole.
    std::deque<std::optional<QString>> ImportAnswers;
    // A copy of each review passed to ReviewImport, in order.
    std::vector<::ImportReview> Reviews;
    std::deque<bool> AbortAnswers;
    // Counts calls to KillProgram; nothing is actually killed.
    int KillCount = 0;
    // What was handed to the desktop, and whether the desktop takes it.
    std::vector<QUrl> OpenedInDesktop;
    bool DesktopOpens = true;
    // What was moved to the trash, and whether there is a trash: the stand-in takes a path
    // off the disk as a trash would.
    std::vector<QString> Trashed;
    bool HasTrash = true;

    void ShowError(const QString& text) override {
        // Error dialogs always carry the title "Error", while messages carry no title.
        Log.push_back({Kind::Error, "Error", text, {}});
    }
    void ShowMessage(const QString& text) override { Log.push_back({Kind::Message, {}, text, {}}); }
    bool Confirm(const QString& text) override {
        Log.push_back({Kind::Confirm, "Confirmation", text, {}});
        // An unscripted confirmation counts as declined.
        return Next(ConfirmAnswers, false);
    }
    Choice Choose(const QString& text, const QString& first, const QString& second) override {
        // Buttons "Keep" and "Replace", for example, are logged as "Keep|Replace". Without a
        // scripted answer the result is Choice::Cancel.
        Log.push_back({Kind::Choose, "Confirmation", text, first + "|" + second});
        return Next(ChooseAnswers, Choice::Cancel);
    }
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& initialText) override {
        Log.push_back({Kind::Input, caption, prompt, initialText});
        // An empty optional, the fallback, means the input was cancelled.
        return Next(InputAnswers, std::optional<QString>());
    }
    std::optional<QString> AskPassword(const QString& caption, const QString& prompt) override {
        Log.push_back({Kind::Password, caption, prompt, {}});
        return Next(PasswordAnswers, std::optional<QString>());
    }
    std::optional<QString> ChooseFolder(const QString& title) override {
        Log.push_back({Kind::Folder, title, {}, {}});
        return Next(FolderAnswers, std::optional<QString>());
    }
    std::optional<QString> ChooseFileToSave(const QString& title,
                                            const QString& proposedPath) override {
        Log.push_back({Kind::SaveFile, title, {}, proposedPath});
        return Next(SaveFileAnswers, std::optional<QString>());
    }
    QStringList ChooseFilesToOpen(const QString& title, const QString& filters) override {
        Log.push_back({Kind::OpenFiles, title, {}, filters});
        // Without a scripted answer this returns an empty list, as if no files were chosen.
        return Next(OpenFilesAnswers, QStringList());
    }
    std::optional<QString> ReviewImport(const ::ImportReview& review) override {
        Log.push_back({Kind::ImportReview, review.Source, review.Format, review.Destination});
        Reviews.push_back(review);
        return Next(ImportAnswers, std::optional<QString>());
    }
    bool AskAbortAfterError(const QString& title, const QString& text) override {
        Log.push_back({Kind::UncaughtError, title, text, {}});
        // Without a scripted answer the program is not aborted.
        return Next(AbortAnswers, false);
    }
    bool OpenInDesktop(const QUrl& url) override {
        OpenedInDesktop.push_back(url);
        // The URL is recorded whether or not DesktopOpens lets the call succeed.
        return DesktopOpens;
    }
    bool MoveToTrash(const QString& path) override {
        // Without a trash, nothing is recorded or removed.
        if (!HasTrash) {
            return false;
        }
        Trashed.push_back(path);
        std::error_code error;
        // Deletes the path from disk, folders recursively. The result is true only when something
        // was removed without error, so a path that does not exist is recorded but gives false.
        return std::filesystem::remove_all(path.toStdString(), error) > 0 && !error;
    }
    void KillProgram() override { ++KillCount; }

    // Texts of the dialogs of one kind, in the order shown.
    std::vector<QString> Texts(Kind kind) const {
        std::vector<QString> texts;
        for (const Shown& shown : Log) {
            if (shown.kind == kind) {
                // Only the text field is collected; titles and initial texts must be read from
                // Log.
                texts.push_back(shown.text);
            }
        }
        return texts;
    }

private:
    // Every answering dialog goes through here. It pops the front answer, or else records a
    // non-fatal gtest failure and returns `fallback`, so the test keeps running and is marked
    // failed.
    template <typename T> static T Next(std::deque<T>& answers, T fallback) {
        if (answers.empty()) {
            ADD_FAILURE() << "a dialog was shown that the test did not script an answer for";
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
