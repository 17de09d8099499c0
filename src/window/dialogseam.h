#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct ImportReview;

// Every message box, question, input dialog and file or folder chooser of the window goes
// through this interface, and so does what it hands to the desktop, so that tests can answer
// them without a screen. Texts are shown as plain text, never as markup.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;

    // Error box: title "Error", one OK button.
    virtual void ShowError(const QString& text) = 0;
    // Plain message box titled with the executable's name, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // Confirmation box with Yes and No; true only for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // Confirmation box with two choices and Cancel.
    enum class Choice { First, Second, Cancel };
    virtual Choice Choose(const QString& text, const QString& first, const QString& second) = 0;
    // One-line input dialog; empty when the user cancels.
    virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                              const QString& initialText) = 0;
    // One-line input dialog whose typing is hidden; empty when the user cancels.
    virtual std::optional<QString> AskPassword(const QString& caption, const QString& prompt) = 0;
    // File chooser for saving, starting at the proposed path; empty when the user cancels.
    virtual std::optional<QString> ChooseFileToSave(const QString& title,
                                                    const QString& proposedPath) = 0;
    // Folder chooser; empty when the user cancels.
    virtual std::optional<QString> ChooseFolder(const QString& title) = 0;
    // File chooser for opening one file or several, offering the given name filters ("JSON
    // (*.json);;All files (*)"); empty when the user cancels.
    virtual QStringList ChooseFilesToOpen(const QString& title, const QString& filters) = 0;
    // Shows what an import will write and what it could not convert; gives the folder to
    // write into, or nothing when the user cancels.
    virtual std::optional<QString> ReviewImport(const ImportReview& review) = 0;
    // The box of the general error handler with OK and Abort; true when the user chose Abort.
    virtual bool AskAbortAfterError(const QString& title, const QString& text) = 0;
    // Hands a folder or a page to the desktop (file manager, browser); false when that failed.
    virtual bool OpenInDesktop(const QUrl& url) = 0;
    // Moves a file or folder to the desktop's trash; false when it has none for the path.
    virtual bool MoveToTrash(const QString& path) = 0;
    // Ends the program at once, without closing the window.
    virtual void KillProgram() = 0;
};
