/*
 * Sends the request in the editor on a worker thread and shows the answer when the worker
 * finishes. SendRequest builds a TRequestThread from the whole editor text, or for http files from
 * the request under the caret with a session kept for that file. It attaches a PreparedResult that
 * builds the result document on the worker. OnRequestDone reads the outcome, files the answer
 * under the file that was sent, and passes the returned answers to DisposeOf. RequestThread is set
 * from the start of a send until OnRequestDone or DetachRunningRequest clears it, and it gates new
 * sends and Cancel. The rest serves the exchange view, saving answers, find, curl import and
 * export, and the margin send markers.
 */
#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "httpfile/httpfile.h"
#include "httpfile/httpfilesession.h"
#include "request/curlcommand.h"
#include "request/exchangetext.h"
#include "request/requesttext.h"
#include "request/requestthread.h"
#include "request/requestworker.h"
#include "text/failure.h"
#include "window/eventhook.h"
#include "window/nodepaths.h"
#include "window/preparedresult.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

void TForm1::actSendExecute() {
    SendRequest();
}

void TForm1::SendRequest() {
    // Only one request runs at a time.
    if (RequestThread != nullptr) {
        return;
    }
    const std::optional<ConnectionSettings> connection = SendConnection();
    // An empty connection stops the send with no message here.
    if (!connection) {
        return;
    }
    // The worker gets its own copy: edits made while it runs do not reach it.
    auto* worker =
        IsHttpFileName(CurrentFile.toStdString())
            ? HttpFileRequestThread(*connection)
            : new TRequestThread(SynEditSend->LinesWithCrLf(), SendVariables(), *connection);
    // Only the http-file route returns null, when the caret is on no request.
    if (worker == nullptr) {
        SetStatusText(QStringLiteral("No request under the caret"));
        return;
    }
    SetBusy(true);
    SetStatusText(QStringLiteral("Sending..."));
    // SendingFile records which file was sent, so the answer is filed there even if another file
    // is opened meanwhile. SendingSince times a failed send for ShowOutcome.
    SendingFile = CurrentFile;
    SendingSince.start();
    // The finish callback holds its own shared pointer, so the PreparedResult outlives the
    // window's reference if DetachRunningRequest drops it.
    SendingResult = std::make_shared<PreparedResult>(*SynEditResult);
    worker->SetFinish(
        [prepared = SendingResult](RequestOutcomeParts parts, const CancelSignal& cancel) {
            return prepared->Prepare(std::move(parts), cancel);
        });
    RequestThread = worker;
    // The finished signal is delivered to this window's thread, so OnRequestDone runs there after
    // the worker has ended.
    connect(worker, &QThread::finished, this,
            [this, worker] { Guarded([this, worker] { OnRequestDone(worker); }); });
    worker->start();
}

TRequestThread* TForm1::HttpFileRequestThread(const ConnectionSettings& connection) {
    const std::string text = SynEditSend->LinesWithCrLf();
    auto file = std::make_shared<HttpFile>(ParseHttpFile(text));
    int line = 0;
    int index = 0;
    SynEditSend->getCursorPosition(&line, &index);
    // Editor lines count from 0, so the line is raised by one before RequestAtLine looks up the
    // request.
    const std::optional<std::size_t> request = RequestAtLine(*file, line + 1);
    if (!request) {
        return nullptr;
    }
    // Sessions are kept per file path and reused by later sends from the same file. operator[]
    // creates an empty entry the first time, and it is filled just below.
    std::shared_ptr<HttpFileSession>& session = HttpSessions[CurrentFile];
    if (!session) {
        session = std::make_shared<HttpFileSession>();
    }
    // The job owns copies of what it reads, so that the window may change them meanwhile.
    const VariableContext variables = SendVariables();
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    // Environment and Cancel stay null here and are filled in on the worker, where the job's own
    // copies live.
    const HttpFileSendContext context{ToPath(CurrentFile).parent_path(),
                                      nullptr,
                                      variables.EnvironmentName,
                                      variables.ProjectFolder,
                                      nullptr,
                                      DefaultConnectTimeout,
                                      connection};
    return new TRequestThread(
        text, [file, index = *request, session, named, context](const CancelSignal& cancel) {
            // The context is copied on each run, so filling in Environment and Cancel never
            // changes the captured one.
            HttpFileSendContext sending = context;
            sending.Environment = named.get();
            sending.Cancel = &cancel;
            HttpFileOutcome outcome = SendHttpFileRequest(*file, index, *session, sending);
            // The status bar names the request of the file that answered.
            if (outcome.Parts.ErrorText.empty()) {
                // Only successful answers get the label prefixed before "  |  ". OnRequestDone
                // keeps the text before that separator when it reports an answer for a file that
                // is no longer shown.
                outcome.Parts.StatusText = outcome.Label + "  |  " + outcome.Parts.StatusText;
            }
            return std::move(outcome.Parts);
        });
}

void TForm1::SetBusy(bool busy) {
    actSend->setEnabled(!busy);
    actCancel->setEnabled(busy);
    ProgressBar->setVisible(busy);
    if (busy) {
        // SendingClock ticks only while busy, and PlaceProgressBar positions the bar that has just
        // been made visible.
        SendingClock->start();
        PlaceProgressBar();
    } else {
        SendingClock->stop();
    }
}

void TForm1::OnRequestDone(TRequestThread* worker) {
    SetBusy(false);
    // Read after finished, when the worker no longer writes the result.
    const RequestOutcome& result = worker->Result();
    ShowOutcome(result);
    LastHops = result.Hops;
    LastTotal = result.Total;
    LastFailureReason = result.FailureReason;
    ForgetRefusedPassphrase(result);
    ShowExchange();
    RequestThread = nullptr;
    // deleteLater, because this runs from the worker's own finished signal.
    worker->deleteLater();
    const bool failed = !result.ErrorText.empty();
    // Take hands over the document built on the worker. When none was built, a document holding
    // the error text replaces it.
    EditorDocument shown = SendingResult->Take();
    SendingResult.reset();
    if (!shown.IsValid()) {
        shown = SynEditResult->MakeDocument(result.ErrorText);
    }
    auto kept = std::make_shared<AnswerDocument>(std::move(shown));
    // A failed answer uses its error text as its status.
    AnswerStore::Answer answer{kept,
                               failed ? result.ErrorText : result.StatusText,
                               failed,
                               result.HeadBytes,
                               result.BodyBytes,
                               result.BodyReformatted,
                               result.OriginalBody,
                               SuggestedFileName(result.Hops)};
    // The answer belongs to the file whose request was sent, whatever is open now.
    if (SendingFile == CurrentFile) {
        // Shown only while the sent file is still open. Otherwise the status names that file
        // relative to the root, or calls it an unsaved request if it had no path.
        SynEditResult->ShowDocument(kept->Document);
        SetStatusText(QString::fromStdString(answer.StatusText));
    } else {
        const QString status = QString::fromStdString(answer.StatusText);
        SetStatusText(QStringLiteral("Answer for %1: %2")
                          .arg(SendingFile.isEmpty() ? QStringLiteral("an unsaved request")
                                                     : RelativePath(RootFolder, SendingFile),
                               status.left(status.indexOf(QStringLiteral("  |  ")))));
    }
    // An answer to a request of no file is kept under no file, so that it can be saved.
    DisposeOf(Answers.Put(ToPath(SendingFile), std::move(answer)));
}

void TForm1::ShowAnswerOf(const QString& path) {
    const AnswerStore::Answer* answer = Answers.Find(ToPath(path));
    if (answer == nullptr) {
        SynEditResult->SetTextBytes({});
        return;
    }
    // Every answer this window keeps is held in a document of its result editor.
    SynEditResult->ShowDocument(static_cast<const AnswerDocument&>(*answer->Result).Document);
}

void TForm1::DisposeOf(std::list<AnswerStore::Answer> answers) {
    // Freeing a large document takes tens of milliseconds. One that no editor shows is
    // reachable from nowhere else, so another thread may free it; one still shown only loses
    // a reference here, and goes when the result pane shows something else.
    auto unseen = std::make_shared<std::list<AnswerStore::Answer>>();
    for (AnswerStore::Answer& answer : answers) {
        const auto& document = static_cast<const AnswerDocument&>(*answer.Result).Document;
        if (!SynEditResult->Shows(document)) {
            unseen->push_back(std::move(answer));
        }
    }
    // Releases the shown answers' references here. The unseen ones are freed by AnswerDisposal off
    // the main thread.
    answers.clear();
    if (!unseen->empty()) {
        AnswerDisposal.start([unseen] { unseen->clear(); });
    }
}

void TForm1::actCancelExecute() {
    if (RequestThread != nullptr) {
        // Cancel only signals the worker, and its finished signal still leads to OnRequestDone.
        RequestThread->Cancel();
    }
}

void TForm1::ShowOutcome(const RequestOutcome& outcome) {
    QString text;
    QString colour = QStringLiteral("#cc0000");
    if (!outcome.ErrorText.empty()) {
        text =
            QStringLiteral("failed \u00B7 ") +
            QString::fromStdString(DurationText(std::chrono::milliseconds(SendingSince.elapsed())));
    } else {
        // "HTTP/1.1 200 OK" shows as "200 OK".
        const QString statusLine = QString::fromStdString(
            outcome.Hops.empty() ? std::string() : outcome.Hops.back().StatusLine);
        // With no hops the status line is empty: indexOf gives -1, so mid(0) stays empty.
        const QString status = statusLine.mid(statusLine.indexOf(QLatin1Char(' ')) + 1);
        text = status + QStringLiteral(" \u00B7 ") +
               QString::fromStdString(DurationText(outcome.Total)) + QStringLiteral(" \u00B7 ") +
               QString::fromStdString(SizeText(outcome.BodyBytes));
        // The first three characters give the code, and text that is not a number gives 0, which
        // falls in the first band. For example, 404 is below 500 and takes the third colour.
        const int code = status.left(3).toInt();
        colour = code < 300   ? QStringLiteral("#2e7d32")
                 : code < 400 ? QStringLiteral("#1565c0")
                 : code < 500 ? QStringLiteral("#e65100")
                              : QStringLiteral("#cc0000");
    }
    AddTlsNote(outcome, text, colour);
    OutcomeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    OutcomeLabel->setText(text);
}

void TForm1::ShowExchange() {
    // The exchange text follows the reveal-secrets toggle, and the failure reason is appended even
    // when there were no hops.
    SynEditExchange->SetTextBytes(
        (LastHops.empty() ? std::string()
                          : ExchangeText(LastHops, LastTotal, actRevealSecrets->isChecked())) +
        FailureReasonText(LastFailureReason));
    MarkTlsLines();
}

void TForm1::actShowExchangeExecute() {
    ResultTabs->setCurrentWidget(SynEditExchange);
}

void TForm1::actSaveAnswerExecute() {
    const AnswerStore::Answer* answer = Answers.Find(ToPath(CurrentFile));
    // A failed answer holds only error text, so there is nothing to save.
    if (answer == nullptr || answer->Failed) {
        Dialogs->ShowMessage(QStringLiteral("There is no answer to save yet."));
        return;
    }
    // Empty when the body was re-indented and no copy as received was kept.
    const std::optional<std::string_view> body = answer->BodyAsReceived(SynEditResult->TextBytes());
    if (!body) {
        Dialogs->ShowMessage(QStringLiteral(
            "This answer was re-indented and is too large to keep as received as well; "
            "korvane-send writes its body exactly."));
        return;
    }
    // The dialog starts in the request file's folder, or in the home folder for a request of no
    // file.
    const QString folder = CurrentFile.isEmpty() ? QDir::homePath() : ParentFolderOf(CurrentFile);
    const std::optional<QString> file =
        Dialogs->ChooseFileToSave(QStringLiteral("Save Answer As"),
                                  ChildPath(folder, QString::fromStdString(answer->SuggestedName)));
    if (!file) {
        return;
    }
    // WriteFileSafely reports failure through an error code rather than an exception.
    if (const std::error_code error = WriteFileSafely(ToPath(*file), *body)) {
        Dialogs->ShowError(QStringLiteral("Could not save the answer:\r\n%1: %2")
                               .arg(*file, QString::fromStdString(error.message())));
        return;
    }
    SetStatusText(QStringLiteral("Answer saved to ") + *file);
}

void TForm1::actFindExecute() {
    // Searches the request editor when it has focus, and the result editor otherwise.
    FindBar1->OpenFor(SynEditSend->hasFocus() ? SynEditSend : SynEditResult);
}

void TForm1::actFindNextExecute() {
    // Next and previous act only while the find bar is open.
    if (FindBar1->isVisible()) {
        FindBar1->FindNext();
    }
}

void TForm1::actFindPreviousExecute() {
    if (FindBar1->isVisible()) {
        FindBar1->FindPrevious();
    }
}

void TForm1::actCopyResultExecute() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(SynEditResult->LinesWithCrLf()));
    SetStatusText(QStringLiteral("Result copied to clipboard"));
}

void TForm1::DetachRunningRequest() {
    // A request still running when the window goes away is cancelled; its completion
    // must not reach this window any more.
    TRequestThread* worker = RequestThread;
    if (worker == nullptr) {
        return;
    }
    RequestThread = nullptr;
    // Disconnecting the finished signal keeps OnRequestDone from ever running for this worker.
    disconnect(worker, nullptr, this, nullptr);
    SendingResult->Abandon();
    SendingResult.reset();
    worker->Cancel();
    // Waits at most two seconds; a worker still running then deletes itself when it finishes, so
    // the window does not block on it.
    if (worker->wait(QDeadlineTimer(2000))) {
        delete worker;
    } else {
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    }
}

void TForm1::actCopyAsCurlExecute() {
    const std::variant<ParsedRequest, RequestTextError> parsed =
        ParseRequestText(SynEditSend->LinesWithCrLf());
    // Parse errors are shown as messages, and variables are resolved with the selected environment
    // as a send would resolve them.
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        Dialogs->ShowMessage(QString::fromStdString(error->Text));
        return;
    }
    try {
        const ParsedRequest request =
            ResolveRequestVariables(std::get<ParsedRequest>(parsed), SendVariables());
        QGuiApplication::clipboard()->setText(QString::fromStdString(CurlCommandFor(request)));
        SetStatusText(QStringLiteral("curl command copied to clipboard"));
    } catch (const Failure& failure) {
        Dialogs->ShowMessage(QStringLiteral("Error: ") + QString::fromStdString(failure.Message()));
    }
}

void TForm1::UpdateSendMarkers() {
    SynEditSend->markerDeleteAll(SendMarker);
    // Markers and their margin exist only for http files; for other files the margin is hidden by
    // giving it zero width.
    if (!IsHttpFileName(CurrentFile.toStdString())) {
        SynEditSend->setMarginWidth(SendMarginNumber, 0);
        return;
    }
    SynEditSend->setMarginWidth(SendMarginNumber, 14);
    for (const HttpFileRequest& request : ParseHttpFile(SynEditSend->TextBytes()).Requests) {
        // RequestLine counts from 1, while marker lines count from 0.
        SynEditSend->markerAdd(request.RequestLine - 1, SendMarker);
    }
}

void TForm1::SendMarkerClicked(int margin, int line) {
    // Sends only for a click in the send margin on a line that carries the send marker, which is
    // the bit set in the margin mask.
    if (margin != SendMarginNumber || (SynEditSend->markersAtLine(line) & (1 << SendMarker)) == 0) {
        return;
    }
    // Moving the caret to the clicked line makes HttpFileRequestThread pick that line's request.
    SynEditSend->setCursorPosition(line, 0);
    SendRequest();
}

void TForm1::ConnectRequestEditor() {
    SynEditSend->setMarginType(SendMarginNumber, QsciScintilla::SymbolMargin);
    // The mask lets this margin show only the send marker.
    SynEditSend->setMarginMarkerMask(SendMarginNumber, 1 << SendMarker);
    SynEditSend->setMarginSensitivity(SendMarginNumber, true);
    SynEditSend->markerDefine(QsciScintilla::RightTriangle, SendMarker);
    SynEditSend->setMarkerBackgroundColor(QColor(49, 106, 197), SendMarker);
    connect(SynEditSend, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                Guarded([this, margin, line] { SendMarkerClicked(margin, line); });
            });
    // The markers follow edits once typing pauses.
    SendMarkerTimer = new QTimer(this);
    SendMarkerTimer->setSingleShot(true);
    SendMarkerTimer->setInterval(300);
    connect(SendMarkerTimer, &QTimer::timeout, this, [this] { UpdateSendMarkers(); });
    // Each text change restarts the single-shot timer, so the file is parsed once, 300 ms after
    // the last edit.
    connect(SynEditSend, &QsciScintilla::textChanged, SendMarkerTimer, qOverload<>(&QTimer::start));
    // Pasting a curl command into an empty request editor turns it into request text.
    new EventHook(SynEditSend, [this](QEvent* event) {
        // Only a paste into an empty editor, with clipboard text that starts with "curl ", is
        // taken. Returning true swallows that paste; everything else reaches the editor.
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
            !SynEditSend->IsEmpty()) {
            return false;
        }
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.startsWith(QStringLiteral("curl "))) {
            return false;
        }
        Guarded([this, &text] { PasteCurl(text); });
        return true;
    });
}

void TForm1::actPasteCurlExecute() {
    PasteCurl(QGuiApplication::clipboard()->text());
}

void TForm1::PasteCurl(const QString& command) {
    const std::variant<CurlImport, CurlImportError> imported =
        RequestTextFromCurl(command.toStdString());
    if (const auto* error = std::get_if<CurlImportError>(&imported)) {
        Dialogs->ShowMessage(QString::fromStdString(error->Text));
        return;
    }
    const CurlImport& request = std::get<CurlImport>(imported);
    // An edit like any other, so that Ctrl+Z brings the text before it back.
    SynEditSend->selectAll();
    SynEditSend->replaceSelectedText(QString::fromStdString(request.RequestText));
    // Options the import did not turn into request text are listed, so the user knows they were
    // dropped.
    if (!request.Ignored.empty()) {
        QStringList ignored;
        for (const std::string& option : request.Ignored) {
            ignored << QString::fromStdString(option);
        }
        Dialogs->ShowMessage(
            QStringLiteral("Left out of the request (not part of what is sent):\r\n") +
            ignored.join(QStringLiteral("\r\n")));
    }
}
