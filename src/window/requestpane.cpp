#include "window/requestpane.h"

#include "curl/curlcommand.h"
#include "editor/codeeditor.h"
#include "editor/highlighterlexer.h"
#include "editor/requesthighlighter.h"
#include "environment/environments.h"
#include "httpfile/httpfile.h"
#include "httpfile/httpfilesession.h"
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
#include "window/nodepaths.h"
#include "window/placeholdermarks.h"
#include "window/projectsession.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

RequestPane::RequestPane(DialogSeam& dialogs, AppSettings& settings, QWidget* parent)
    : QWidget(parent), Dialogs(dialogs) {
    RequestEditor = new CodeEditor;
    RequestEditor->setObjectName(QStringLiteral("request_editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RequestEditor);
    Selector = new EnvironmentSelector(dialogs, settings, this);
    KeptSession = new ProjectSession(dialogs, this);
    BuildCommands();
    BuildEditor();
}

RequestPane::~RequestPane() {
    StopRunningRequest();
}

void RequestPane::Guarded(const std::function<void()>& handler) {
    RunGuarded(Dialogs, handler);
}

void RequestPane::BuildCommands() {
    Command.Send = MakeCommand(
        this, {"request_send", "&Send", "Send request", QKeySequence(Qt::Key_F5), "send", false});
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

    OnTriggered(Command.Send, Dialogs, [this] { Send(); });
    OnTriggered(Command.Cancel, Dialogs, [this] { Cancel(); });
    OnTriggered(Command.CopyAsCurl, Dialogs, [this] { CopyAsCurl(); });
    OnTriggered(Command.PasteCurl, Dialogs,
                [this] { PasteCurl(QGuiApplication::clipboard()->text()); });
    OnTriggered(Command.EditEnvironments, Dialogs, [this] { EditEnvironmentFile(false); });
    OnTriggered(Command.EditPrivateEnvironments, Dialogs, [this] { EditEnvironmentFile(true); });
}

void RequestPane::BuildEditor() {
    Highlighter = std::make_unique<RequestHighlighter>();
    Lexer = new HighlighterLexer(*Highlighter, this);
    Lexer->setMarksVariables(true);
    Lexer->setEditorFont(RequestEditor->font());
    RequestEditor->setLexer(Lexer);

    RequestEditor->setMarginType(SendMargin, QsciScintilla::SymbolMargin);
    RequestEditor->setMarginMarkerMask(SendMargin, 1 << SendMarker);
    RequestEditor->setMarginSensitivity(SendMargin, true);
    RequestEditor->markerDefine(QsciScintilla::RightTriangle, SendMarker);
    RequestEditor->setMarkerBackgroundColor(QColor(49, 106, 197), SendMarker);
    connect(RequestEditor, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                Guarded([this, margin, line] { SendMarkerClicked(margin, line); });
            });
    // The markers follow edits once typing pauses.
    SendMarkerTimer = new QTimer(this);
    SendMarkerTimer->setSingleShot(true);
    SendMarkerTimer->setInterval(300);
    connect(SendMarkerTimer, &QTimer::timeout, this, [this] { UpdateSendMarkers(); });
    connect(RequestEditor, &QsciScintilla::textChanged, SendMarkerTimer,
            qOverload<>(&QTimer::start));

    // Pasting a curl command into an empty request editor turns it into request text.
    new EventHook(RequestEditor, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
            !RequestEditor->IsEmpty()) {
            return false;
        }
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.startsWith(QStringLiteral("curl "))) {
            return false;
        }
        Guarded([this, &text] { PasteCurl(text); });
        return true;
    });

    // Placeholders that would not resolve are underlined; each shows its value under the
    // pointer. The marks go with the editor they draw on.
    Marks = new PlaceholderMarks(*RequestEditor, *Selector, RequestEditor);
}

void RequestPane::SetProjectFolder(const QString& folder) {
    ProjectFolder = folder;
    KeptSession->StartAfresh();
}

void RequestPane::ReloadEnvironments() {
    Selector->Load(ProjectFolder);
}

void RequestPane::ShowExample(const QString& text) {
    RequestEditor->SetTextBytes(text.toStdString());
    Command.Send->setEnabled(true);
}

void RequestPane::Send() {
    if (Job != nullptr) {
        return;
    }
    if (IsEnvironmentFileName(FileNameOf(CurrentFile).toStdString())) {
        emit StatusMessage(QStringLiteral("Not sent: an environment file holds no request"));
        return;
    }
    const std::variant<EnvironmentForSending, std::string> environment = Selector->ReadForSending();
    if (const auto* failure = std::get_if<std::string>(&environment)) {
        Start(new RequestJob(RequestEditor->LinesWithCrLf(), [failure = *failure](const auto&) {
            RequestOutcomeParts failed;
            failed.ErrorText = failure;
            return failed;
        }));
        return;
    }
    const EnvironmentForSending& sending = std::get<EnvironmentForSending>(environment);
    const std::optional<ConnectionSettings> connection = SendConnection(sending.Connection);
    if (!connection) {
        return;
    }
    // The job gets its own copy: edits made while it runs do not reach it.
    std::string text = RequestEditor->LinesWithCrLf();
    RequestJob* job = ReadsAsHttpFile(CurrentFile.toStdString(), text)
                          ? HttpFileJob(std::move(text), sending.Variables(), *connection)
                          : new RequestJob(std::move(text), sending.Variables(), *connection,
                                           KeptSession->Cookies());
    if (job != nullptr) {
        Start(job);
    }
}

void RequestPane::Start(RequestJob* job) {
    SetBusy(true);
    emit StatusMessage(QStringLiteral("Sending..."));
    SendingFile = CurrentFile;
    emit SendStarting(*job);
    Job = job;
    connect(job, &QThread::finished, this,
            [this, job] { Guarded([this, job] { Finished(job); }); });
    job->start();
}

RequestJob* RequestPane::HttpFileJob(std::string text, const VariableContext& variables,
                                     const ConnectionSettings& connection) {
    int line = 0;
    int index = 0;
    RequestEditor->getCursorPosition(&line, &index);
    auto file = std::make_shared<const HttpFile>(ParseHttpFile(text));
    const std::optional<std::size_t> request = RequestAtLine(*file, line + 1);
    if (!request) {
        emit StatusMessage(QStringLiteral("No request under the caret"));
        return nullptr;
    }
    std::shared_ptr<HttpFileSession>& session = HttpSessions[CurrentFile];
    if (!session) {
        session = std::make_shared<HttpFileSession>();
    }
    std::optional<VariableSet> given =
        AskPromptValues(PromptsFor(*file, *request, *session), Dialogs);
    if (!given) {
        emit StatusMessage(QStringLiteral("Not sent: a value the request asks for was not given"));
        return nullptr;
    }
    return MakeHttpFileJob(std::move(text), std::move(file), *request, session,
                           ToPath(CurrentFile).parent_path(), variables, std::move(*given),
                           connection, KeptSession->Cookies(), KeptSession->Connections());
}

void RequestPane::SetBusy(bool busy) {
    Command.Send->setEnabled(!busy);
    Command.Cancel->setEnabled(busy);
    emit BusyChanged(busy);
}

void RequestPane::Finished(RequestJob* job) {
    Job = nullptr;
    SetBusy(false);
    const RequestOutcome& outcome = job->Result();
    ForgetRefusedPassphrase(outcome);
    emit SendFinished(outcome, SendingFile);
    job->deleteLater();
}

void RequestPane::Cancel() {
    if (Job != nullptr) {
        Job->Cancel();
    }
}

void RequestPane::StopRunningRequest() {
    // The request's completion must not reach this pane any more.
    RequestJob* job = Job;
    if (job == nullptr) {
        return;
    }
    Job = nullptr;
    disconnect(job, nullptr, this, nullptr);
    job->Cancel();
    if (job->wait(QDeadlineTimer(2000))) {
        delete job;
    } else {
        connect(job, &QThread::finished, job, &QObject::deleteLater);
    }
}

std::optional<ConnectionSettings> RequestPane::SendConnection(ConnectionSettings settings) {
    if (settings.ClientCertificate.empty() || !settings.HasCertificatePassphrase) {
        return settings;
    }
    const std::string& keyFile = settings.KeyFile();
    if (const auto known = KeyPassphrases.find(keyFile); known != KeyPassphrases.end()) {
        settings.Passphrase = known->second;
        return settings;
    }
    const std::optional<QString> passphrase =
        Dialogs.AskPassword(QStringLiteral("Client certificate"),
                            QStringLiteral("Passphrase for the key %1:")
                                .arg(RelativePath(ProjectFolder, QString::fromStdString(keyFile))));
    if (!passphrase) {
        emit StatusMessage(QStringLiteral("Not sent: the client key's passphrase was not given"));
        return std::nullopt;
    }
    settings.Passphrase = passphrase->toStdString();
    KeyPassphrases[keyFile] = *settings.Passphrase;
    return settings;
}

void RequestPane::ForgetRefusedPassphrase(const RequestOutcome& outcome) {
    if (outcome.ErrorText.find(WrongPassphraseMessage) == std::string::npos) {
        return;
    }
    std::erase_if(KeyPassphrases, [&outcome](const auto& entry) {
        return outcome.ErrorText.find("\"" + entry.first + "\"") != std::string::npos;
    });
}

void RequestPane::UpdateSendMarkers() {
    RequestEditor->markerDeleteAll(SendMarker);
    const std::string_view text = RequestEditor->TextBytes();
    if (!ReadsAsHttpFile(CurrentFile.toStdString(), text)) {
        RequestEditor->setMarginWidth(SendMargin, 0);
        return;
    }
    RequestEditor->setMarginWidth(SendMargin, 14);
    for (const HttpFileRequest& request : ParseHttpFile(text).Requests) {
        RequestEditor->markerAdd(request.RequestLine - 1, SendMarker);
    }
}

void RequestPane::SendMarkerClicked(int margin, int line) {
    if (margin != SendMargin || (RequestEditor->markersAtLine(line) & (1 << SendMarker)) == 0) {
        return;
    }
    RequestEditor->setCursorPosition(line, 0);
    Send();
}

void RequestPane::Open(const QString& path) {
    if (!RequestFileExists(path.toStdString())) {
        return;
    }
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
    Lexer->setSeveralRequests(ReadsAsHttpFile(path.toStdString(), bytes));
    ShowFileBytes(bytes);
    Marks->SetFile(path);
    emit FileBound(path);
    UpdateSendMarkers();
}

void RequestPane::ShowFileBytes(const std::string& bytes) {
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    Layout = LayoutOf(bytes);
    RequestEditor->SetTextBytes(TextOf(bytes));
    ShownText = RequestEditor->TextBytes();
}

void RequestPane::Save() {
    if (CurrentFile.isEmpty()) {
        return;
    }
    const DiskChange change =
        CurrentFileStamp ? ChangeSince(ToPath(CurrentFile), *CurrentFileStamp) : DiskChange::None;
    if (change != DiskChange::None && !ResolveOutsideChange(change)) {
        return;
    }
    // A file only looked at stays as it is, to the byte.
    if (change == DiskChange::None && RequestEditor->TextBytes() == ShownText) {
        return;
    }
    const std::string bytes = FileBytes(Layout, RequestEditor->LinesWith(Layout.LineBreak));
    try {
        WriteRequestFile(ToPath(CurrentFile), bytes);
    } catch (const std::exception&) {
        OfferToDiscardUnsavedText();
        throw;
    }
    CurrentFileStamp = StampOf(ToPath(CurrentFile), bytes);
    ShownText = RequestEditor->TextBytes();
    RequestEditor->MarkLinesSaved();
}

bool RequestPane::ResolveOutsideChange(DiskChange change) {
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
    throw StepCancelled();
}

void RequestPane::TakeOutsideChange() {
    if (CurrentFile.isEmpty() || !CurrentFileStamp || RequestEditor->HasModifiedLines()) {
        return;
    }
    if (ChangeSince(ToPath(CurrentFile), *CurrentFileStamp) == DiskChange::Changed) {
        TakeDiskVersion(DiskChange::Changed);
    }
}

void RequestPane::TakeDiskVersion(DiskChange change) {
    if (change == DiskChange::Deleted) {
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
    QMetaObject::invokeMethod(
        this,
        [this, file = CurrentFile] {
            DiscardOfferPending = false;
            Guarded([this, &file] { AskToDiscardUnsavedText(file); });
        },
        Qt::QueuedConnection);
}

void RequestPane::AskToDiscardUnsavedText(const QString& file) {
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
    CurrentFile.clear();
    CurrentFileStamp.reset();
    ShownText.clear();
    Lexer->setSeveralRequests(false);
    RequestEditor->SetTextBytes({});
    Marks->SetFile({});
    emit FileUnbound();
}

void RequestPane::Moved(const QString& from, const QString& to) {
    CurrentFile = MovedPath(CurrentFile, from, to);
    SendingFile = MovedPath(SendingFile, from, to);
}

void RequestPane::Deleted(const QString& path) {
    if (!CurrentFile.isEmpty() && IsAtOrBelow(CurrentFile, path)) {
        Unbind();
        Command.Send->setEnabled(false);
    }
}

void RequestPane::EditEnvironmentFile(bool isPrivate) {
    if (ProjectFolder.isEmpty()) {
        return;
    }
    const QString path = ChildPath(
        ProjectFolder, QLatin1String(isPrivate ? PrivateEnvironmentFile : PublicEnvironmentFile));
    if (!RequestFileExists(ToPath(path))) {
        WriteRequestFile(ToPath(path), ExampleEnvironmentFile(isPrivate));
        if (isPrivate) {
            KeepPrivateEnvironmentFileOutOfGit(ToPath(ProjectFolder));
        }
        ReloadEnvironments();
    }
    Open(path);
}

void RequestPane::CopyAsCurl() {
    const std::variant<ParsedRequest, RequestTextError> parsed =
        ParseRequestText(RequestEditor->LinesWithCrLf());
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        Dialogs.ShowMessage(QString::fromStdString(error->Text));
        return;
    }
    try {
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
