/*
 * Holds the request editor, reads request files into it and sends what it shows. Open saves the
 * file shown, reads the next and binds the editor to it; Save writes back only when the text was
 * edited, first checking whether the file changed on disk and asking the user when both sides
 * changed. Send chooses the job: a file read as an .http file gets a run of one or all of its
 * requests from HttpFileRuns, any other a single RequestJob with the script globals over the
 * environment's variables and the session's cookies. Job holds the one running job from Start
 * until Finished or StopRunningRequest, and the Send, Run All and Cancel commands follow it
 * through SetBusy. Client key passphrases are remembered per key file until a request reports one
 * wrong.
 */
#include "window/requestpane.h"

#include "curl/curlcommand.h"
#include "editor/codeeditor.h"
#include "editor/highlighterlexer.h"
#include "editor/requesthighlighter.h"
#include "environment/environments.h"
#include "environment/signintemplate.h"
#include "httpfile/httpfile.h"
#include "request/requestjob.h"
#include "request/requesttext.h"
#include "request/requestworker.h"
#include "request/tlscontextsettings.h"
#include "text/failure.h"
#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/environmentselector.h"
#include "window/eventhook.h"
#include "window/guard.h"
#include "window/httpfilejob.h"
#include "window/httpfileruns.h"
#include "window/nodepaths.h"
#include "window/placeholdermarks.h"
#include "window/projectsession.h"
#include "window/sendmarkers.h"

#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

RequestPane::RequestPane(DialogSeam& dialogs, AppSettings& settings, QWidget* parent)
    : QWidget(parent), Dialogs(dialogs) {
    RequestEditor = new CodeEditor;
    RequestEditor->setObjectName(QStringLiteral("request_editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RequestEditor);
    Selector = new EnvironmentSelector(dialogs, settings, this);
    // Made before Runs, which keeps a reference to the session.
    KeptSession = new ProjectSession(dialogs, this);
    Runs = new HttpFileRuns(dialogs, *KeptSession, this);
    connect(Runs, &HttpFileRuns::StatusMessage, this, &RequestPane::StatusMessage);
    connect(Runs, &HttpFileRuns::RunReported, this, &RequestPane::RunReported);
    // BuildCommands comes before BuildEditor: the markers' Updated handler reads Command.RunAll,
    // and the placeholder marks need the Selector made above.
    BuildCommands();
    BuildEditor();
}

RequestPane::~RequestPane() {
    // A running job would otherwise report to a pane being destroyed; it is detached first.
    StopRunningRequest();
}

void RequestPane::Guarded(const std::function<void()>& handler) {
    // Runs the handler through RunGuarded with this pane's dialogs; every handler entered from a
    // signal goes through it.
    RunGuarded(Dialogs, handler);
}

void RequestPane::BuildCommands() {
    Command.Send = MakeCommand(
        this, {"request_send", "&Send", "Send request", QKeySequence(Qt::Key_F5), "send", false});
    Command.RunAll =
        MakeCommand(this, {"request_run_all", "Run A&ll",
                           "Send every request of the file in order and run their tests",
                           QKeySequence(QStringLiteral("Ctrl+Shift+F5")), nullptr, false});
    Command.Cancel = MakeCommand(this, {"request_cancel", "&Cancel", "Cancel the running request",
                                        QKeySequence(Qt::Key_Escape), "cancel", false});
    Command.CopyAsCurl = MakeCommand(
        this, {"request_copy_as_curl", "Copy as c&URL", "Copy the request as a curl command"});
    Command.PasteCurl =
        MakeCommand(this, {"request_paste_curl", "&Paste cURL",
                           "Turn a curl command from the clipboard into the request"});
    Command.EditEnvironments = MakeCommand(this, {"environments_edit", "Edit Envir&onments",
                                                  "Open the environment file of the project"});
    Command.EditPrivateEnvironments =
        MakeCommand(this, {"environments_edit_private", "Edit &Private Environments",
                           "Open the private environment file, kept out of version control"});

    Command.InsertSignInTemplate =
        MakeCommand(this, {"environments_insert_signin", "Add Sign-&in to Environment",
                           "Add an OAuth 2.0 sign-in to fill in to the chosen environment"});

    // Send and Run All share Send, told apart by its flag: false sends the request at the cursor,
    // true every request of the file.
    OnTriggered(Command.Send, Dialogs, [this] { Send(false); });
    OnTriggered(Command.RunAll, Dialogs, [this] { Send(true); });
    OnTriggered(Command.Cancel, Dialogs, [this] { Cancel(); });
    OnTriggered(Command.CopyAsCurl, Dialogs, [this] { CopyAsCurl(); });
    OnTriggered(Command.PasteCurl, Dialogs,
                [this] { PasteCurl(QGuiApplication::clipboard()->text()); });
    OnTriggered(Command.EditEnvironments, Dialogs, [this] { EditEnvironmentFile(false); });
    OnTriggered(Command.EditPrivateEnvironments, Dialogs, [this] { EditEnvironmentFile(true); });
    OnTriggered(Command.InsertSignInTemplate, Dialogs, [this] { InsertSignInTemplate(); });
}

void RequestPane::BuildEditor() {
    Highlighter = std::make_unique<RequestHighlighter>();
    Lexer = new HighlighterLexer(*Highlighter, this);
    Lexer->setMarksVariables(true);
    Lexer->setEditorFont(RequestEditor->font());
    RequestEditor->setLexer(Lexer);

    Markers = new SendMarkers(*RequestEditor);
    // Send(false) sends the request at the cursor, so the cursor is moved to the clicked marker's
    // line first.
    connect(Markers, &SendMarkers::SendClicked, this, [this](int line) {
        Guarded([this, line] {
            RequestEditor->setCursorPosition(line, 0);
            Send(false);
        });
    });
    connect(Markers, &SendMarkers::Updated, this, [this](bool severalRequests) {
        // Run All stays disabled while a job runs, even with several requests; SetBusy keeps the
        // same rule.
        Command.RunAll->setEnabled(severalRequests && Job == nullptr);
    });

    // Pasting a curl command into an empty request editor turns it into request text.
    new EventHook(RequestEditor, [this](QEvent* event) {
        // Only Paste pressed in an empty editor is considered; any other key, or a paste into
        // existing text, goes to the editor as usual.
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
            !RequestEditor->IsEmpty()) {
            return false;
        }
        const QString text = QGuiApplication::clipboard()->text();
        // Clipboard text that does not start with "curl " is pasted as plain text.
        if (!text.startsWith(QStringLiteral("curl "))) {
            return false;
        }
        // Returning true swallows the key event, so the editor does not paste the raw command as
        // well.
        Guarded([this, &text] { PasteCurl(text); });
        return true;
    });

    // Placeholders that would not resolve are underlined; each shows its value under the
    // pointer. The marks go with the editor they draw on.
    Marks = new PlaceholderMarks(*RequestEditor, *Selector, RequestEditor);
}

void RequestPane::SetProjectFolder(const QString& folder) {
    ProjectFolder = folder;
    // A new folder drops the previous project's cookies, open connections and globals.
    KeptSession->StartAfresh();
}

void RequestPane::ReloadEnvironments() {
    Selector->Load(ProjectFolder);
}

void RequestPane::ShowExample(const QString& text) {
    RequestEditor->SetTextBytes(text.toStdString());
    // An example can be sent although no file is bound.
    Command.Send->setEnabled(true);
}

void RequestPane::ShowLine(const QString& file, int line) {
    // Open returns without binding a file that does not exist, so the second test moves the cursor
    // only when the file is now shown.
    if (file != CurrentFile) {
        Open(file);
    }
    if (file == CurrentFile) {
        RequestEditor->setCursorPosition(line - 1, 0);
        RequestEditor->ensureLineVisible(line - 1);
        RequestEditor->setFocus(Qt::OtherFocusReason);
    }
}

void RequestPane::Send(bool allRequests) {
    // A send while a job runs is ignored: only one job at a time.
    if (Job != nullptr) {
        return;
    }
    // Judged by the file name alone, whatever the editor holds.
    if (IsEnvironmentFileName(FileNameOf(CurrentFile).toStdString())) {
        emit StatusMessage(QStringLiteral("Not sent: an environment file holds no request"));
        return;
    }
    const std::variant<EnvironmentForSending, std::string> environment = Selector->ReadForSending();
    // An environment that cannot be read still goes through a job whose outcome is the failure
    // text, so it is reported where any send's outcome is; no secrets are remembered for it.
    if (const auto* failure = std::get_if<std::string>(&environment)) {
        RememberSend(RequestEditor->LinesWithCrLf(), nullptr);
        Start(new RequestJob(RequestEditor->LinesWithCrLf(),
                             [failure = *failure](const auto&, const auto&) {
                                 RequestOutcomeParts failed;
                                 failed.ErrorText = failure;
                                 return failed;
                             }));
        return;
    }
    const EnvironmentForSending& sending = std::get<EnvironmentForSending>(environment);
    // Empty when the user declined the key's passphrase; SendConnection has reported it already.
    const std::optional<ConnectionSettings> connection = SendConnection(sending.Connection);
    if (!connection) {
        return;
    }
    // The job gets its own copy: edits made while it runs do not reach it.
    std::string text = RequestEditor->LinesWithCrLf();
    RememberSend(text, &sending);
    RequestJob* job = nullptr;
    // HttpFile was just set by RememberSend from the file name and the text being sent.
    if (LastSend.HttpFile) {
        int line = 0;
        int index = 0;
        RequestEditor->getCursorPosition(&line, &index);
        // With std::nullopt the run sends every request of the file; otherwise the one at the
        // cursor's line.
        job = Runs->MakeJob(CurrentFile, std::move(text),
                            allRequests ? std::nullopt : std::optional<int>(line),
                            sending.Variables(), sending.SignIns, *connection, HistoryBodyLimit);
    } else if (!allRequests) {
        // The globals are laid over the environment's named variables, and the merged set replaces
        // them in a copy of the context.
        const VariableSet named = KeptSession->WithScriptGlobals(sending.Variables().Named);
        VariableContext variables = sending.Variables();
        variables.Named = &named;
        job = new RequestJob(std::move(text), variables, *connection, KeptSession->Cookies());
    }
    // Run All on a file that does not read as an .http file makes no job, so nothing starts.
    if (job != nullptr) {
        Start(job);
    }
}

void RequestPane::RememberSend(const std::string& text, const EnvironmentForSending* sending) {
    // Reset first, so that no field or secret of an earlier send carries over.
    LastSend = SentRequest();
    LastSend.ProjectFolder = ProjectFolder.toStdString();
    LastSend.File = CurrentFile.toStdString();
    LastSend.Text = text;
    LastSend.HttpFile = ReadsAsHttpFile(LastSend.File, text);
    LastSend.SentAt = QDateTime::currentMSecsSinceEpoch();
    // The values of private variables are kept as secrets of the send; with no environment read,
    // the list stays empty.
    if (sending != nullptr && sending->Named) {
        for (const auto& [name, variable] : *sending->Named) {
            if (variable.Private) {
                LastSend.Secrets.push_back(variable.Value);
            }
        }
    }
}

void RequestPane::Start(RequestJob* job) {
    SetBusy(true);
    emit StatusMessage(QStringLiteral("Sending..."));
    // The outcome is reported for the file that was sent, even when another file has been opened
    // since.
    SendingFile = CurrentFile;
    // Emitted before Job is set and before the thread starts, so receivers see the job before it
    // can finish.
    emit SendStarting(*job);
    Job = job;
    // With this pane as context, the finished signal from the job's thread is delivered on the
    // pane's thread.
    connect(job, &QThread::finished, this,
            [this, job] { Guarded([this, job] { Finished(job); }); });
    job->start();
}

void RequestPane::SetBusy(bool busy) {
    Command.Send->setEnabled(!busy);
    Command.RunAll->setEnabled(!busy && Markers->SeveralRequests());
    Command.Cancel->setEnabled(busy);
    emit BusyChanged(busy);
}

void RequestPane::Finished(RequestJob* job) {
    // Cleared before SetBusy, so the Run All rule and any new Send see no job running.
    Job = nullptr;
    SetBusy(false);
    const RequestOutcome& outcome = job->Result();
    // A wrong passphrase is forgotten here, so the next send asks for it again.
    ForgetRefusedPassphrase(outcome);
    emit SendFinished(outcome, SendingFile);
    // Only .http runs have per-request outcomes for the runs and the send markers.
    if (const auto* run = qobject_cast<const HttpFileJob*>(job)) {
        Runs->Finish(*run);
        Markers->ShowOutcomes(run->Report(), run->RequestText());
    }
    // Deleted later, since this runs from the job's own finished signal.
    job->deleteLater();
}

void RequestPane::Cancel() {
    // An answer still arriving is ended and kept; a request not yet answered is cancelled.
    if (Job != nullptr) {
        Job->EndAnswer();
    }
}

void RequestPane::StopRunningRequest() {
    // The request's completion must not reach this pane any more.
    RequestJob* job = Job;
    if (job == nullptr) {
        return;
    }
    // Cleared and disconnected before cancelling, so Finished never runs for this job.
    Job = nullptr;
    disconnect(job, nullptr, this, nullptr);
    job->Cancel();
    // Waits at most 2 s; a thread still running then deletes itself when it finishes, rather than
    // being deleted while it runs.
    if (job->wait(QDeadlineTimer(2000))) {
        delete job;
    } else {
        connect(job, &QThread::finished, job, &QObject::deleteLater);
    }
}

std::optional<ConnectionSettings> RequestPane::SendConnection(ConnectionSettings settings) {
    // Without a client certificate, or with a key needing no passphrase, the settings go out
    // unchanged.
    if (settings.ClientCertificate.empty() || !settings.HasCertificatePassphrase) {
        return settings;
    }
    const std::string& keyFile = settings.KeyFile();
    // A key file asked about before takes its remembered passphrase without a prompt.
    if (const auto known = KeyPassphrases.find(keyFile); known != KeyPassphrases.end()) {
        settings.Passphrase = known->second;
        return settings;
    }
    const std::optional<QString> passphrase =
        Dialogs.AskPassword(QStringLiteral("Client certificate"),
                            QStringLiteral("Passphrase for the key %1:")
                                .arg(RelativePath(ProjectFolder, QString::fromStdString(keyFile))));
    // Cancelling the prompt stops the send, and nothing is remembered.
    if (!passphrase) {
        emit StatusMessage(QStringLiteral("Not sent: the client key's passphrase was not given"));
        return std::nullopt;
    }
    settings.Passphrase = passphrase->toStdString();
    KeyPassphrases[keyFile] = *settings.Passphrase;
    return settings;
}

void RequestPane::ForgetRefusedPassphrase(const RequestOutcome& outcome) {
    // Only an error carrying WrongPassphraseMessage makes anything be forgotten.
    if (outcome.ErrorText.find(WrongPassphraseMessage) == std::string::npos) {
        return;
    }
    std::erase_if(KeyPassphrases, [&outcome](const auto& entry) {
        // Each key file named in quotes in the error is forgotten: an error naming "keys/a.pem"
        // drops that entry and keeps any other.
        return outcome.ErrorText.find("\"" + entry.first + "\"") != std::string::npos;
    });
}

void RequestPane::Open(const QString& path) {
    // A path that no longer exists is ignored, and the current file stays shown.
    if (!RequestFileExists(path.toStdString())) {
        return;
    }
    // The file shown is saved before switching; if Save throws, no switch happens.
    Save();
    // Read before binding: a file that cannot be read leaves the editor on the previous one.
    const std::string bytes = ReadRequestFile(path.toStdString());
    BindEditor(path, bytes);
    emit StatusMessage(path);
    Command.Send->setEnabled(true);
    emit FileOpened(path);
}

void RequestPane::BindEditor(const QString& path, const std::string& bytes) {
    CurrentFile = path;
    // The lexer treats the text as several requests when it reads as an .http file.
    Lexer->setSeveralRequests(ReadsAsHttpFile(path.toStdString(), bytes));
    ShowFileBytes(bytes);
    Marks->SetFile(path);
    Markers->SetFile(path);
    emit FileBound(path);
}

void RequestPane::ShowFileBytes(const std::string& bytes) {
    // The stamp lets Save and TakeOutsideChange see a later change on disk; the layout keeps the
    // file's line break for writing back.
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    Layout = LayoutOf(bytes);
    RequestEditor->SetTextBytes(TextOf(bytes));
    // The baseline Save compares with to tell whether anything was edited.
    ShownText = RequestEditor->TextBytes();
}

void RequestPane::Save() {
    if (CurrentFile.isEmpty()) {
        return;
    }
    // Without a stamp, no outside change is assumed.
    const DiskChange change =
        CurrentFileStamp ? ChangeSince(ToPath(CurrentFile), *CurrentFileStamp) : DiskChange::None;
    // True only when the user keeps their text; otherwise the file's version has been taken or the
    // file unbound, and nothing is written.
    if (change != DiskChange::None && !ResolveOutsideChange(change)) {
        return;
    }
    // A file only looked at stays as it is, to the byte.
    if (change == DiskChange::None && RequestEditor->TextBytes() == ShownText) {
        return;
    }
    // Written with the line break of the file as read, so a file read with LF stays LF.
    const std::string bytes = FileBytes(Layout, RequestEditor->LinesWith(Layout.LineBreak));
    try {
        WriteRequestFile(ToPath(CurrentFile), bytes);
    } catch (const std::exception&) {
        // The offer is queued, then the failure goes on to the caller.
        OfferToDiscardUnsavedText();
        throw;
    }
    // Renewed from the bytes written, so this write is not later taken for an outside change.
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    ShownText = RequestEditor->TextBytes();
    RequestEditor->MarkLinesSaved();
}

bool RequestPane::ResolveOutsideChange(DiskChange change) {
    // With no unsaved edits, the disk's version wins without asking.
    if (!RequestEditor->HasModifiedLines()) {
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
    switch (Dialogs.Choose(
        question.arg(CurrentFile),
        deleted ? QStringLiteral("Write It Back") : QStringLiteral("Keep My Text"),
        deleted ? QStringLiteral("Discard My Text") : QStringLiteral("Take the File's Version"))) {
    case DialogSeam::Choice::First:
        return true;
    case DialogSeam::Choice::Second:
        TakeDiskVersion(change);
        return false;
    case DialogSeam::Choice::Cancel:
        break;
    }
    // Cancel throws StepCancelled, so the command that was saving stops without writing.
    throw StepCancelled();
}

void RequestPane::TakeOutsideChange() {
    // Only an editor without edits, on a file with a stamp, follows the disk silently; with edits,
    // Save asks later.
    if (CurrentFile.isEmpty() || !CurrentFileStamp || RequestEditor->HasModifiedLines()) {
        return;
    }
    // A deleted file is left for Save to handle; only a change is taken here.
    if (ChangeSince(ToPath(CurrentFile), *CurrentFileStamp) == DiskChange::Changed) {
        TakeDiskVersion(DiskChange::Changed);
    }
}

void RequestPane::TakeDiskVersion(DiskChange change) {
    if (change == DiskChange::Deleted) {
        // Emitted before Unbind, while CurrentFile still names the deleted file.
        emit OpenFileDeletedOutside(CurrentFile);
        Unbind();
        Command.Send->setEnabled(false);
        return;
    }
    ShowFileBytes(ReadRequestFile(ToPath(CurrentFile)));
}

void RequestPane::OfferToDiscardUnsavedText() {
    // Every command that saves first fails while the file cannot be written; once the
    // failure has been reported, the user may let go of the text and carry on.
    if (DiscardOfferPending) {
        return;
    }
    DiscardOfferPending = true;
    // Queued, so the question comes after the caller has reported the failure.
    QMetaObject::invokeMethod(
        this,
        [this, file = CurrentFile] {
            DiscardOfferPending = false;
            Guarded([this, &file] { AskToDiscardUnsavedText(file); });
        },
        Qt::QueuedConnection);
}

void RequestPane::AskToDiscardUnsavedText(const QString& file) {
    // If another file is shown by then, the offer lapses.
    if (CurrentFile != file) {
        return;
    }
    if (!Dialogs.Confirm(QStringLiteral("The request could not be saved to:\r\n%1\r\n"
                                        "Discard the unsaved text and close the file?")
                             .arg(file))) {
        return;
    }
    Unbind();
    // The file whose opening failed may still be selected in the tree.
    emit FileDiscarded();
}

void RequestPane::Unbind() {
    // With no current file, Save does nothing until a file is bound again.
    CurrentFile.clear();
    CurrentFileStamp.reset();
    ShownText.clear();
    Lexer->setSeveralRequests(false);
    RequestEditor->SetTextBytes({});
    Marks->SetFile({});
    Markers->SetFile({});
    emit FileUnbound();
}

void RequestPane::Moved(const QString& from, const QString& to) {
    // The file shown and the file of a running send both follow a move, so the outcome is reported
    // under the new path.
    CurrentFile = MovedPath(CurrentFile, from, to);
    SendingFile = MovedPath(SendingFile, from, to);
    Markers->SetFile(CurrentFile);
}

void RequestPane::Deleted(const QString& path) {
    // Deleting a folder that holds the open file unbinds it too.
    if (!CurrentFile.isEmpty() && IsAtOrBelow(CurrentFile, path)) {
        Unbind();
        Command.Send->setEnabled(false);
    }
}

bool RequestPane::EditEnvironmentFile(bool isPrivate) {
    if (ProjectFolder.isEmpty()) {
        return false;
    }
    const QString path = ChildPath(
        ProjectFolder, QLatin1String(isPrivate ? PrivateEnvironmentFile : PublicEnvironmentFile));
    // A missing environment file is first written from the example; a private one is also kept out
    // of version control.
    if (!RequestFileExists(ToPath(path))) {
        WriteRequestFile(ToPath(path), ExampleEnvironmentFile(isPrivate));
        if (isPrivate) {
            KeepPrivateEnvironmentFileOutOfGit(ToPath(ProjectFolder));
        }
        // Reloaded so the selector sees the file just written.
        ReloadEnvironments();
    }
    Open(path);
    // True only when the environment file is now shown.
    return CurrentFile == path;
}

void RequestPane::InsertSignInTemplate() {
    const QString environment = Selector->Selected();
    if (ProjectFolder.isEmpty() || environment.isEmpty()) {
        Dialogs.ShowMessage(QStringLiteral("Choose the environment the sign-in is for."));
        return;
    }
    // The template goes into the environment file only, never into another file left open.
    if (!EditEnvironmentFile(false)) {
        return;
    }
    const std::variant<TextInsertion, std::string> insertion =
        SignInTemplateFor(RequestEditor->TextBytes(), environment.toStdString());
    if (const auto* problem = std::get_if<std::string>(&insertion)) {
        Dialogs.ShowMessage(QString::fromStdString(*problem));
        return;
    }
    const TextInsertion& added = std::get<TextInsertion>(insertion);
    // At counts bytes of the editor's text, as Scintilla positions do: At 120 with a 300-byte
    // template leaves the caret at 420.
    RequestEditor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, added.At, added.Text.c_str());
    RequestEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, added.At + added.Text.size());
    emit StatusMessage(QStringLiteral("Sign-in \"auth-id\" added to \"") + environment +
                       QStringLiteral("\": fill in its settings and rename it"));
}

void RequestPane::CopyAsCurl() {
    const std::variant<ParsedRequest, RequestTextError> parsed =
        ParseRequestText(RequestEditor->LinesWithCrLf());
    // Text that does not parse is reported, and nothing is copied.
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        Dialogs.ShowMessage(QString::fromStdString(error->Text));
        return;
    }
    try {
        // Only the selected environment's variables fill the placeholders; unlike Send, no script
        // globals are laid over them.
        const ParsedRequest request =
            ResolveRequestVariables(std::get<ParsedRequest>(parsed), Selector->Variables());
        QGuiApplication::clipboard()->setText(QString::fromStdString(CurlCommandFor(request)));
        emit StatusMessage(QStringLiteral("curl command copied to clipboard"));
    } catch (const Failure& failure) {
        Dialogs.ShowMessage(QStringLiteral("Error: ") + QString::fromStdString(failure.Message()));
    }
}

void RequestPane::PasteCurl(const QString& command) {
    const std::variant<CurlImport, CurlImportError> imported =
        RequestTextFromCurl(command.toStdString());
    if (const auto* error = std::get_if<CurlImportError>(&imported)) {
        Dialogs.ShowMessage(QString::fromStdString(error->Text));
        return;
    }
    const CurlImport& request = std::get<CurlImport>(imported);
    // An edit like any other, so that Ctrl+Z brings the text before it back.
    RequestEditor->selectAll();
    RequestEditor->replaceSelectedText(QString::fromStdString(request.RequestText));
    // Options the import left out are listed one per line, after the new text is in place.
    if (!request.Ignored.empty()) {
        QStringList ignored;
        for (const std::string& option : request.Ignored) {
            ignored << QString::fromStdString(option);
        }
        Dialogs.ShowMessage(
            QStringLiteral("Left out of the request (not part of what is sent):\r\n") +
            ignored.join(QStringLiteral("\r\n")));
    }
}
