#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "workspace/requestfile.h"
#include "window/treenodes.h"

#include <QTreeWidget>

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
    if (node != nullptr && IsFileNode(node)) {
        LoadRequestFile(NodePath(node));
    }
}

void TForm1::LoadRequestFile(const QString& path) {
    if (!RequestFileExists(path.toStdString())) {
        return;
    }
    SaveCurrentFile();
    // Read before binding: a file that cannot be read leaves the editor on the previous one.
    std::string bytes = ReadRequestFile(path.toStdString());
    CurrentFile = path;
    SynEditSend->SetTextBytes(bytes);
    SynEditResult->SetTextBytes({});
    SetStatusText(path);
    actSend->setEnabled(true);
}

void TForm1::SaveCurrentFile() {
    if (CurrentFile.isEmpty()) {
        return;
    }
    try {
        WriteRequestFile(CurrentFile.toStdString(), SynEditSend->LinesWithCrLf());
    } catch (const std::exception&) {
        OfferToDiscardUnsavedText();
        throw;
    }
    SynEditSend->MarkLinesSaved();
}

void TForm1::OfferToDiscardUnsavedText() {
    // Every command that saves first fails while the file cannot be written; once the
    // failure has been reported, the user may let go of the text and carry on.
    if (DiscardOfferPending) {
        return;
    }
    DiscardOfferPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, file = CurrentFile] {
            DiscardOfferPending = false;
            Guarded([this, &file] { AskToDiscardUnsavedText(file); });
        },
        Qt::QueuedConnection);
}

void TForm1::AskToDiscardUnsavedText(const QString& file) {
    if (CurrentFile != file) {
        return;
    }
    if (!Dialogs->Confirm(QStringLiteral("The request could not be saved to:\r\n%1\r\n"
                                         "Discard the unsaved text and close the file?")
                              .arg(file))) {
        return;
    }
    UnbindRequestEditor();
    // The node whose loading failed may still be selected; with none selected, a click on
    // any node loads it.
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();
}

void TForm1::UnbindRequestEditor() {
    CurrentFile.clear();
    SynEditSend->SetTextBytes({});
    SynEditResult->SetTextBytes({});
}
