/*
 * Loads request files picked in the project tree into the request editor and writes the editor
 * back to disk, watching for changes made to the file elsewhere. Each load saves the current file
 * first, then binds the editor to the new path and stamps the bytes read. On the next save
 * ChangeSince compares the disk with that stamp. A changed or deleted file is then resolved by
 * keeping the editor text, taking the disk version, or cancelling with StepCancelled. A failed
 * write is rethrown after queueing a single offer to discard the unsaved text.
 */
#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "editor/highlighterlexer.h"
#include "httpfile/httpfile.h"
#include "window/nodepaths.h"
#include "window/treenodes.h"
#include "workspace/requestfile.h"

#include <QTreeWidget>

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
    // Folder nodes and a cleared selection load nothing.
    if (node == nullptr || !IsFileNode(node)) {
        return;
    }
    try {
        // Cancelling the outside-change question in SaveCurrentFile throws StepCancelled through
        // LoadRequestFile. Other exceptions pass on to the caller.
        LoadRequestFile(NodePath(node));
    } catch (const StepCancelled&) {
        // The user kept the open file: the selection goes back to it.
        SelectCurrentFileNode();
    }
}

void TForm1::LoadRequestFile(const QString& path) {
    // A path that no longer exists is ignored, and the editor stays bound to the current file.
    if (!RequestFileExists(path.toStdString())) {
        return;
    }
    // Can throw StepCancelled or a write error. In either case nothing below runs and the old file
    // stays open.
    SaveCurrentFile();
    // Read before binding: a file that cannot be read leaves the editor on the previous one.
    const std::string bytes = ReadRequestFile(path.toStdString());
    BindRequestEditor(path, bytes);
    SetStatusText(path);
    actSend->setEnabled(true);
}

void TForm1::BindRequestEditor(const QString& path, const std::string& bytes) {
    CurrentFile = path;
    // The stamp is taken from the bytes being shown, so the next save notices any disk change made
    // after this load.
    CurrentFileStamp = StampOf(ToPath(path), bytes);
    // The lexer is told whether this file holds several requests, judged by its name.
    SendLexer->setSeveralRequests(IsHttpFileName(path.toStdString()));
    SynEditSend->SetTextBytes(bytes);
    // Shows the answer kept for this path, or an empty result pane.
    ShowAnswerOf(path);
    UpdateSendMarkers();
}

void TForm1::SaveCurrentFile() {
    if (CurrentFile.isEmpty()) {
        return;
    }
    // Without a stamp there is nothing to compare, so the file is written without asking.
    const DiskChange change =
        CurrentFileStamp ? ChangeSince(ToPath(CurrentFile), *CurrentFileStamp) : DiskChange::None;
    // ResolveOutsideChange returns false once the disk version has been taken. The editor then
    // matches the disk and nothing is written. It throws on cancel.
    if (change != DiskChange::None && !ResolveOutsideChange(change)) {
        return;
    }
    // Lines are written with CRLF endings.
    const std::string bytes = SynEditSend->LinesWithCrLf();
    try {
        WriteRequestFile(ToPath(CurrentFile), bytes);
    } catch (const std::exception&) {
        // The offer is only queued here; the exception still propagates, so the caller's step
        // stops.
        OfferToDiscardUnsavedText();
        throw;
    }
    // Restamping with the bytes just written keeps this program's own write from counting as an
    // outside change.
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    SynEditSend->MarkLinesSaved();
}

bool TForm1::ResolveOutsideChange(DiskChange change) {
    // Unmodified text has nothing to lose, so the disk version is taken without asking.
    if (!SynEditSend->HasModifiedLines()) {
        TakeDiskVersion(change);
        return false;
    }
    const bool deleted = change == DiskChange::Deleted;
    const QString question =
        deleted ? QStringLiteral("The file was deleted outside Korvane:\r\n%1\r\n"
                                 "Write your text back to it, or discard your text?")
                : QStringLiteral("The file was changed outside Korvane:\r\n%1\r\n"
                                 "Keep your text and write it over the file, or take the "
                                 "file's version and discard your text?");
    switch (Dialogs->Choose(
        question.arg(CurrentFile),
        deleted ? QStringLiteral("Write It Back") : QStringLiteral("Keep My Text"),
        deleted ? QStringLiteral("Discard My Text") : QStringLiteral("Take the File's Version"))) {
    // Keeps the editor text, which SaveCurrentFile then writes; for a deleted file this writes the
    // file again.
    case DialogSeam::Choice::First:
        return true;
    case DialogSeam::Choice::Second:
        TakeDiskVersion(change);
        return false;
    case DialogSeam::Choice::Cancel:
        break;
    }
    // Cancelling aborts the whole step that asked for the save, such as switching to another file.
    throw StepCancelled();
}

void TForm1::TakeDiskVersion(DiskChange change) {
    // A deleted file leaves no current file: the editor is unbound and sending is disabled.
    if (change == DiskChange::Deleted) {
        StatusFollowsDelete(CurrentFile);
        UnbindRequestEditor();
        actSend->setEnabled(false);
        return;
    }
    // Rereads the changed file, and restamping makes the disk version the new baseline.
    const std::string bytes = ReadRequestFile(ToPath(CurrentFile));
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    SynEditSend->SetTextBytes(bytes);
}

void TForm1::OfferToDiscardUnsavedText() {
    // Every command that saves first fails while the file cannot be written; once the
    // failure has been reported, the user may let go of the text and carry on.
    if (DiscardOfferPending) {
        return;
    }
    // The flag stays set until the queued call runs, so repeated failures before then queue only
    // one question. The file is captured as it was at the failure.
    DiscardOfferPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, file = CurrentFile] {
            // Cleared before asking, so a later failure can queue a new offer.
            DiscardOfferPending = false;
            Guarded([this, &file] { AskToDiscardUnsavedText(file); });
        },
        Qt::QueuedConnection);
}

void TForm1::AskToDiscardUnsavedText(const QString& file) {
    // The editor has moved to another file since the failure, so the offer no longer applies.
    if (CurrentFile != file) {
        return;
    }
    if (!Dialogs->Confirm(QStringLiteral("The request could not be saved to:\r\n%1\r\n"
                                         "Discard the unsaved text and close the file?")
                              .arg(file))) {
        return;
    }
    // The text is dropped without being written, which ends the save failures for this file.
    UnbindRequestEditor();
    // The node whose loading failed may still be selected; with none selected, a click on
    // any node loads it.
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();
}

// Clearing the path and stamp makes SaveCurrentFile return early. Both editors are emptied.
void TForm1::UnbindRequestEditor() {
    CurrentFile.clear();
    CurrentFileStamp.reset();
    SendLexer->setSeveralRequests(false);
    SynEditSend->SetTextBytes({});
    SynEditResult->SetTextBytes({});
}
