/*
 * Shows request answers in result, headers, exchange and tests tabs and keeps each file's last
 * answer in an AnswerStore for the session. A send runs PrepareFor, ShowArriving on each
 * BodyArrived signal, then TakeAnswer: PrepareFor gives the job a finish callback that captures
 * the answer and builds the result document on the request's thread, ShowArriving paints a bounded
 * live view while the sending file is shown, and TakeAnswer stores that document as a KeptAnswer
 * under the sending file. A history entry shown by ShowHistoryEntry overrides the file's answer
 * until LeaveHistory. Dropped answers no editor shows are freed on the Disposal pool.
 */
#include "window/answerpane.h"

#include "editor/codeeditor.h"
#include "editor/highlighterlexer.h"
#include "editor/requesthighlighter.h"
#include "request/exchangetext.h"
#include "request/requestjob.h"
#include "request/requestworker.h"
#include "window/capturedanswer.h"
#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/headerstable.h"
#include "window/historyrecord.h"
#include "window/keptanswer.h"
#include "window/nodepaths.h"
#include "window/preparedresult.h"
#include "window/resultstack.h"
#include "window/runreport.h"
#include "window/statuscolour.h"
#include "window/testsview.h"
#include "workspace/requestfile.h"

#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// How much of an answer that is still arriving the result view keeps, its last part: enough
// to read, little enough that a fast download of a large answer costs the window nothing.
constexpr std::size_t LiveViewLimit = std::size_t{1} << 20;

// "TLS not verified" or the reason of a failure added to the outcome field's text.
void AddTlsNote(const RequestOutcome& outcome, QString& text, QString& colour) {
    // A failure reason takes the place of the TLS note: only the reason is added, and the colour
    // stays the one the caller chose.
    if (!outcome.FailureReason.empty()) {
        text += QStringLiteral(" \u00B7 ") + QString::fromStdString(outcome.FailureReason);
        return;
    }
    // The note applies if any hop of a redirect chain went unverified, not only the last one.
    const bool notVerified = std::any_of(outcome.Hops.begin(), outcome.Hops.end(),
                                         [](const ExchangeHop& hop) { return hop.TlsNotVerified; });
    // Only a request without an error gets the note and the warning colour; a failed one keeps its
    // failure colour.
    if (outcome.ErrorText.empty() && notVerified) {
        text += QStringLiteral(" \u00B7 ") + QLatin1String(TlsNotVerifiedText);
        colour = WarningColour;
    }
}

} // namespace

AnswerPane::AnswerPane(DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), Dialogs(dialogs), SendingSince(std::make_unique<QElapsedTimer>()) {
    Result = new CodeEditor;
    Result->setObjectName(QStringLiteral("result_view"));
    Result->setReadOnly(true);
    Exchange = new CodeEditor;
    Exchange->setObjectName(QStringLiteral("exchange_view"));
    Exchange->setReadOnly(true);
    TestList = new TestsView;
    // The Result tab holds the stack that wraps the result editor, not the editor itself, which is
    // why the Ctrl+E toggle and FocusView switch to Stack.
    Stack = new ResultStack(Result);
    HeaderRows = new HeadersTable;
    HeaderRows->setObjectName(QStringLiteral("headers_table"));
    Tabs = new QTabWidget;
    Tabs->setObjectName(QStringLiteral("answer_tabs"));
    Tabs->setDocumentMode(true);
    Tabs->addTab(Stack, QStringLiteral("Result"));
    Tabs->addTab(HeaderRows, QStringLiteral("Headers"));
    Tabs->addTab(Exchange, QStringLiteral("Exchange"));
    Tabs->addTab(TestList, QStringLiteral("Tests"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tabs);

    Highlighter = std::make_unique<RequestHighlighter>();
    Lexer = new HighlighterLexer(*Highlighter, this);
    Lexer->setShowsAnswer(true);
    Lexer->setEditorFont(Result->font());
    Result->setLexer(Lexer);
    BuildCommands();
    // Like the commands' handlers, this runs through Guarded, so OpenInBrowser runs under
    // RunGuarded with this pane's dialogs.
    connect(Stack, &ResultStack::OpenInBrowserRequested, this,
            [this] { Guarded([this] { OpenInBrowser(); }); });
}

AnswerPane::~AnswerPane() {
    // The running request is abandoned first, which by its declaration means nothing more is made
    // for the result view while the pane goes.
    AbandonPendingAnswer();
    Stack->StopFiltering();
}

void AnswerPane::Guarded(const std::function<void()>& handler) {
    RunGuarded(Dialogs, handler);
}

void AnswerPane::BuildCommands() {
    Command.CopyResult =
        MakeCommand(this, {"answer_copy_result", "Copy &Result", "Copy result to clipboard",
                           QKeySequence(QStringLiteral("Ctrl+Shift+C")), "copy"});
    Command.ShowExchange =
        MakeCommand(this, {"answer_show_exchange", "&Exchange",
                           "Show the last request and answer as they went over the wire",
                           QKeySequence(QStringLiteral("Ctrl+E"))});
    Command.RevealSecrets =
        MakeCommand(this, {"answer_reveal_secrets", "Show &Credentials in Exchange",
                           "Show Authorization values in the exchange unmasked"});
    // Its checked state is what ShowExchange reads to unmask credentials, and each toggle redraws
    // the exchange.
    Command.RevealSecrets->setCheckable(true);
    Command.SaveAnswer = MakeCommand(this, {"answer_save_as", "Save &Answer As...",
                                            "Save the answer's body exactly as received",
                                            QKeySequence(QStringLiteral("Ctrl+Shift+S"))});

    OnTriggered(Command.CopyResult, Dialogs, [this] { CopyResult(); });
    // Ctrl+E goes back and forth between the exchange and the result.
    OnTriggered(Command.ShowExchange, Dialogs, [this] {
        // The cast gives both branches of the conditional one pointer type, as CodeEditor and
        // ResultStack differ.
        Tabs->setCurrentWidget(Tabs->currentWidget() == Exchange ? static_cast<QWidget*>(Stack)
                                                                 : Exchange);
    });
    OnTriggered(Command.RevealSecrets, Dialogs, [this] { ShowExchange(); });
    OnTriggered(Command.SaveAnswer, Dialogs, [this] { SaveAnswerAs(); });
}

void AnswerPane::SetProjectFolder(const QString& folder) {
    ProjectFolder = folder;
}

void AnswerPane::ShowAnswerOf(const QString& file) {
    ShownFile = file;
    // A request still arriving starts its view afresh when its file shows again.
    Arriving.reset();
    const AnswerStore::Answer* answer = Answers.Find(ToPath(file));
    ShowOutcomeOf(answer);
    if (answer == nullptr) {
        Result->SetTextBytes({});
        Stack->ShowText();
        HeaderRows->Clear();
    } else {
        // Every answer this pane keeps is held in a document of its result view.
        ShowKept(std::static_pointer_cast<const KeptAnswer>(answer->Result), *answer);
    }
    // Called last so that, if a history entry was on show, the exchange view goes back from the
    // entry's sent request to the last exchange.
    LeaveHistory();
}

void AnswerPane::ShowKept(const std::shared_ptr<const KeptAnswer>& kept,
                          const AnswerStore::Answer& answer) {
    Result->ShowDocument(kept->Document);
    // The stack picks text, picture or bytes from the body type; the document itself is always
    // given to the result editor.
    Stack->ShowAnswer(kept->Type, kept->RawBody);
    HeaderRows->Show(kept->Headers);
    // The filter is offered only for a JSON answer that did not fail.
    if (kept->Type.Kind != BodyKind::Json || answer.Failed) {
        return;
    }
    const std::string_view text = Result->TextBytes();
    // The result text starts with HeadBytes of head before the body; the min keeps substr in
    // range: HeadBytes 120 against 100 bytes of text gives an empty body instead of a throw.
    std::string_view body = text.substr(std::min(answer.HeadBytes, text.size()));
    // A chunked answer's trailer lines follow its body.
    if (kept->HasTrailers) {
        // rfind takes the last marker, so a body that itself contains the marker text is kept
        // whole; with no marker, npos makes substr keep the whole body.
        body = body.substr(0, body.rfind("\r\n--- Trailers ---\r\n"));
    }
    Stack->SetFilterSource(body, kept);
}

void AnswerPane::ShowHistoryEntry(const HistoryEntry& entry) {
    HistoryAnswer shown = ShowableAnswer(entry);
    // History entries are not in the store, so a fresh document is made here; HasTrailers is
    // false, leaving the filter source untrimmed.
    auto kept = std::make_shared<const KeptAnswer>(Result->MakeDocument(shown.ResultText),
                                                   shown.Type, std::move(shown.RawBody),
                                                   std::move(shown.Headers), false);
    // An entry without a result head counts as failed, which keeps the JSON filter and Save Answer
    // off for it.
    AnswerStore::Answer answer{kept,
                               entry.StatusText,
                               entry.ResultHead.empty(),
                               shown.HeadBytes,
                               entry.BodyBytes,
                               shown.BodyReformatted};
    answer.SuggestedName = "answer";
    // The send time is added to the stored outcome, as local time from the milliseconds since the
    // epoch.
    answer.Outcome = entry.Outcome + " \u00B7 sent " +
                     QDateTime::fromMSecsSinceEpoch(entry.SentAt)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         .toStdString();
    answer.OutcomeColour = StatusColour(entry.StatusCode).toStdString();
    ShowKept(kept, answer);
    ShowOutcomeOf(&answer);
    // The exchange view shows what this entry sent instead of LastHops until LeaveHistory redraws
    // it.
    Exchange->SetTextBytes(entry.SentRequest);
    // A non-null HistoryShown marks history mode: ShowArriving stops painting and ShownAnswer
    // returns HistoryEntryShown.
    HistoryShown = kept;
    HistoryEntryShown = std::move(answer);
    emit StatusMessage(QStringLiteral("Answer from the history, read-only"));
}

void AnswerPane::LeaveHistory() {
    // Without a history entry on show, the exchange view is left as it is.
    if (!HistoryShown) {
        return;
    }
    HistoryEntryShown.reset();
    HistoryShown.reset();
    ShowExchange();
}

const AnswerStore::Answer* AnswerPane::ShownAnswer() const {
    return HistoryEntryShown ? &*HistoryEntryShown : Answers.Find(ToPath(ShownFile));
}

void AnswerPane::OpenInBrowser() {
    const AnswerStore::Answer* answer = ShownAnswer();
    const std::optional<std::string_view> body =
        answer != nullptr ? answer->BodyAsReceived(Result->TextBytes()) : std::nullopt;
    if (!body) {
        Dialogs.ShowMessage(QStringLiteral("There is no HTML answer to open."));
        return;
    }
    // The folder is made once and kept with the pane, so files written for earlier answers stay;
    // QTemporaryDir removes it when destroyed.
    if (!BrowserFiles) {
        BrowserFiles = std::make_unique<QTemporaryDir>();
    }
    // The counter gives each write a new name, answer-1.html, then answer-2.html, so a file a
    // browser already shows is never overwritten.
    const QString file =
        BrowserFiles->filePath(QStringLiteral("answer-%1.html").arg(++BrowserFileCount));
    if (const std::error_code error = WriteFileSafely(ToPath(file), *body)) {
        Dialogs.ShowError(QStringLiteral("Could not write the answer for the browser:\r\n%1: %2")
                              .arg(file, QString::fromStdString(error.message())));
        return;
    }
    if (!Dialogs.OpenInDesktop(QUrl::fromLocalFile(file))) {
        Dialogs.ShowError(QStringLiteral("No browser could be started for %1").arg(file));
    }
}

void AnswerPane::FocusView(bool exchange) {
    // For the result, focus goes to whatever the stack currently shows, while the tab switched to
    // is the stack itself.
    QWidget* view = exchange ? static_cast<QWidget*>(Exchange) : Stack->Shown();
    Tabs->setCurrentWidget(exchange ? static_cast<QWidget*>(Exchange) : Stack);
    view->setFocus(Qt::ShortcutFocusReason);
}

void AnswerPane::ClearExchange() {
    // All three fields are reset before ShowExchange, because it builds the view from them alone.
    LastHops.clear();
    LastTotal = {};
    LastFailureReason.clear();
    ShowExchange();
    TestList->Clear();
}

void AnswerPane::ShowTests(const RunReport& report) {
    TestList->Show(report, RelativePath(ProjectFolder, report.File));
}

void AnswerPane::Clear() {
    // The stored answers stay; only the shown file becomes empty, the key under which an answer to
    // a request of no file is kept.
    ShownFile.clear();
    Result->SetTextBytes({});
    Stack->ShowText();
    HeaderRows->Clear();
    LeaveHistory();
    ShowOutcomeOf(nullptr);
}

void AnswerPane::PrepareFor(RequestJob& job, std::size_t historyBodyLimit) {
    // OutcomeSummary reads this timer to say how long a failed request took.
    SendingSince->start();
    Arriving.reset();
    // Taken now, so switching to another file while the request runs stops its live view.
    ArrivingFile = ShownFile;
    // The connection goes with the job when the job is destroyed, so the job reference in the
    // lambda is used only while the job exists.
    connect(&job, &RequestJob::BodyArrived, this,
            [this, &job] { Guarded([this, &job] { ShowArriving(job); }); });
    PendingResult = std::make_shared<PreparedResult>(*Result);
    PendingCapture = std::make_shared<CapturedAnswer>();
    // The callback holds its own references, so the prepared result and capture outlive the
    // members being reset by TakeAnswer or AbandonPendingAnswer.
    job.SetFinish([prepared = PendingResult, captured = PendingCapture,
                   historyBodyLimit](RequestOutcomeParts parts, const CancelSignal& cancel) {
        *captured = CaptureAnswer(parts, historyBodyLimit);
        return prepared->Prepare(std::move(parts), cancel);
    });
}

void AnswerPane::ShowArriving(RequestJob& job) {
    // The live view shows only while the request runs, in the view of the file that sent it;
    // its answer replaces it.
    if (!PendingResult || ShownFile != ArrivingFile || HistoryShown) {
        return;
    }
    const ArrivingBody::Piece piece = job.Arriving().Take();
    if (!Arriving) {
        Arriving.emplace();
        // Whether the body is an event stream is judged once, from the first piece.
        Arriving->Events = LooksLikeEventStream(piece.Bytes);
        Stack->ShowText();
        Result->SetTextBytes({});
    }
    // An event stream shows as long as it runs; any other answer its first megabyte, after
    // which only the count goes on: a large download is shown whole once it is there.
    if (Arriving->Events || piece.Total - piece.Bytes.size() < LiveViewLimit) {
        ShowArrivingText(piece);
    }
    const double seconds = std::chrono::duration<double>(piece.Elapsed).count();
    const auto rate =
        static_cast<std::size_t>(seconds > 0 ? static_cast<double>(piece.Total) / seconds : 0.0);
    emit Receiving(QString::fromStdString("received " + SizeText(piece.Total) + " \u00B7 " +
                                          SizeText(rate) + "/s"));
}

void AnswerPane::ShowArrivingText(const ArrivingBody::Piece& piece) {
    std::string text;
    // Bytes that came faster than the view could show them: the view starts again from the
    // tail, saying how much it passed over.
    if (piece.Skipped > 0) {
        // The view is emptied so the note about skipped bytes starts it, followed by the newest
        // bytes.
        Result->SetTextBytes({});
        text.append("[").append(SizeText(piece.Skipped)).append(" not shown]\n");
    }
    if (Arriving->Events) {
        const std::string time =
            QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
        // Place lives in Arriving across pieces and is reset only with it.
        text.append(WithEventTimes(piece.Bytes, time, Arriving->Place));
    } else {
        text.append(piece.Bytes);
    }
    // The view keeps the last megabyte of an answer that may never end.
    Result->AppendTextBytes(text, LiveViewLimit);
}

void AnswerPane::AbandonPendingAnswer() {
    // Reset after Abandon; the finish callback still holds its own reference until the request
    // ends.
    if (PendingResult) {
        PendingResult->Abandon();
        PendingResult.reset();
    }
}

std::shared_ptr<const CapturedAnswer> AnswerPane::TakeAnswer(const RequestOutcome& outcome,
                                                             const QString& file) {
    // The last exchange is updated for every finished request, whichever file is shown.
    LastHops = outcome.Hops;
    LastTotal = outcome.Total;
    LastFailureReason = outcome.FailureReason;
    ShowExchange();
    const bool failed = !outcome.ErrorText.empty();
    // There is no document when the request was abandoned or none was prepared; an invalid one is
    // then replaced by a document of the error text.
    EditorDocument shown = PendingResult ? PendingResult->Take() : EditorDocument();
    PendingResult.reset();
    if (!shown.IsValid()) {
        shown = Result->MakeDocument(outcome.ErrorText);
    }
    std::shared_ptr<const CapturedAnswer> captured = std::move(PendingCapture);
    // A failed answer, or one with nothing captured, is kept as plain text with no raw body, so
    // the stack shows text and no JSON filter is set.
    const bool shownAsText = failed || !captured;
    auto kept = std::make_shared<const KeptAnswer>(
        std::move(shown), shownAsText ? BodyType{BodyKind::Text, {}} : captured->Type,
        shownAsText ? nullptr : captured->Bytes,
        outcome.Hops.empty() ? HeaderList() : outcome.Hops.back().ResponseHeaders,
        !outcome.Hops.empty() && !outcome.Hops.back().ResponseTrailers.empty());
    AnswerStore::Answer answer{kept,
                               failed ? outcome.ErrorText : outcome.StatusText,
                               failed,
                               outcome.HeadBytes,
                               outcome.BodyBytes,
                               outcome.BodyReformatted,
                               outcome.OriginalBody,
                               SuggestedFileName(outcome.Hops)};
    if (!outcome.Hops.empty()) {
        // ChooseBodyToSave offers decoded saving only when this is not empty.
        answer.DecodedFrom = outcome.Hops.back().Decoding.From;
    }
    answer.DecodedBody = outcome.DecodedBody;
    const auto [summary, colour] = OutcomeSummary(outcome);
    answer.Outcome = summary.toStdString();
    answer.OutcomeColour = colour.toStdString();
    // The answer belongs to the file whose request was sent, whatever is shown now.
    const QString status = QString::fromStdString(answer.StatusText);
    if (file == ShownFile) {
        ShowKept(kept, answer);
        LeaveHistory();
        ShowOutcomeOf(&answer);
        emit StatusMessage(status);
    } else {
        emit StatusMessage(QStringLiteral("Answer for %1: %2")
                               .arg(file.isEmpty() ? QStringLiteral("an unsaved request")
                                                   : RelativePath(ProjectFolder, file),
                                    status.left(status.indexOf(QStringLiteral("  |  ")))));
    }
    // An answer to a request of no file is kept under no file, so that it can be saved.
    DisposeOf(Answers.Put(ToPath(file), std::move(answer)));
    // The caller always gets an object, empty when nothing was captured.
    return captured ? captured : std::make_shared<const CapturedAnswer>();
}

void AnswerPane::DisposeOf(std::list<AnswerStore::Answer> answers) {
    // Freeing a large document takes tens of milliseconds. One that no editor shows is
    // reachable from nowhere else, so another thread may free it; one still shown only loses
    // a reference here, and goes when the result view shows something else.
    auto unseen = std::make_shared<std::list<AnswerStore::Answer>>();
    for (AnswerStore::Answer& answer : answers) {
        // The cast holds because TakeAnswer stores only KeptAnswer results.
        const auto& document = static_cast<const KeptAnswer&>(*answer.Result).Document;
        if (!Result->Shows(document)) {
            unseen->push_back(std::move(answer));
        }
    }
    // Answers still shown are dropped here, on the window's thread; only the unseen ones go to the
    // pool.
    answers.clear();
    if (!unseen->empty()) {
        // The lambda holds the list, so it lives until a pool thread clears it.
        Disposal.start([unseen] { unseen->clear(); });
    }
}

void AnswerPane::MoveAnswers(const QString& from, const QString& to) {
    // The shown file moves with the store's keys, so its answer is still found under the new path.
    ShownFile = MovedPath(ShownFile, from, to);
    Answers.Move(ToPath(from), ToPath(to));
}

void AnswerPane::ForgetAnswers(const QString& path) {
    Answers.Forget(ToPath(path));
}

std::pair<QString, QString> AnswerPane::OutcomeSummary(const RequestOutcome& outcome) const {
    QString text;
    QString colour = FailureColour;
    // A failed request reports the time since PrepareFor started SendingSince, and keeps the
    // failure colour.
    if (!outcome.ErrorText.empty()) {
        text = QStringLiteral("failed \u00B7 ") +
               QString::fromStdString(
                   DurationText(std::chrono::milliseconds(SendingSince->elapsed())));
    } else {
        text = QString::fromStdString(
            AnswerSummary(outcome.Hops.empty() ? std::string() : outcome.Hops.back().StatusLine,
                          outcome.Total, outcome.BodyBytes));
        // The colour comes from the first three characters, the status code: "200 OK · 184 ms"
        // gives 200; toInt gives 0 when they are not digits.
        colour = StatusColour(text.left(3).toInt());
    }
    AddTlsNote(outcome, text, colour);
    return {text, colour};
}

void AnswerPane::ShowOutcomeOf(const AnswerStore::Answer* answer) {
    if (answer == nullptr) {
        // Empty text and colour clear the outcome field.
        emit OutcomeChanged(QString(), QString());
        return;
    }
    emit OutcomeChanged(QString::fromStdString(answer->Outcome),
                        QString::fromStdString(answer->OutcomeColour));
}

void AnswerPane::ShowExchange() {
    Exchange->SetTextBytes(
        (LastHops.empty() ? std::string()
                          : ExchangeText(LastHops, LastTotal, Command.RevealSecrets->isChecked())) +
        FailureReasonText(LastFailureReason));
    MarkTlsLines();
}

void AnswerPane::MarkTlsLines() {
    Exchange->indicatorDefine(QsciScintilla::TextColorIndicator, TlsWarningIndicator);
    Exchange->setIndicatorForegroundColor(QColor(WarningColour), TlsWarningIndicator);
    Exchange->indicatorDefine(QsciScintilla::TextColorIndicator, TlsFailureIndicator);
    Exchange->setIndicatorForegroundColor(QColor(FailureColour), TlsFailureIndicator);
    const QString warning = QStringLiteral("* ") + QLatin1String(TlsNotVerifiedText);
    const QString failure = QString::fromStdString(FailureReasonText(LastFailureReason)).trimmed();
    for (int line = 0; line < Exchange->lines(); ++line) {
        const QString text = Exchange->text(line).trimmed();
        const int indicator = text == warning                         ? TlsWarningIndicator
                              : !failure.isEmpty() && text == failure ? TlsFailureIndicator
                                                                      : -1;
        if (indicator >= 0) {
            Exchange->fillIndicatorRange(line, 0, line, static_cast<int>(text.size()), indicator);
        }
    }
}

void AnswerPane::CopyResult() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(Result->LinesWithCrLf()));
    emit StatusMessage(QStringLiteral("Result copied to clipboard"));
}

std::optional<std::string_view> AnswerPane::ChooseBodyToSave(const AnswerStore::Answer& answer) {
    const QString codings = QString::fromStdString(answer.DecodedFrom);
    bool decoded = false;
    if (!codings.isEmpty()) {
        const DialogSeam::Choice choice = Dialogs.Choose(
            QStringLiteral("The answer's body came in %1. Save it as it came, or decoded?")
                .arg(codings),
            QStringLiteral("As It Came"), QStringLiteral("Decoded"));
        if (choice == DialogSeam::Choice::Cancel) {
            return std::nullopt;
        }
        decoded = choice == DialogSeam::Choice::Second;
    }
    if (decoded) {
        // No decoded copy is kept for an answer too large to hold it as well.
        if (!answer.DecodedBody) {
            Dialogs.ShowMessage(QStringLiteral("This answer is too large to keep decoded as well "
                                               "as shown; korvane-send writes its body decoded."));
            return std::nullopt;
        }
        return std::string_view(*answer.DecodedBody);
    }
    // Saving as it came rebuilds the bytes from the shown text; none comes back when the received
    // form was not kept.
    const std::optional<std::string_view> received = answer.BodyAsReceived(Result->TextBytes());
    if (!received) {
        Dialogs.ShowMessage(
            codings.isEmpty()
                ? QStringLiteral("This answer was re-indented and is too large to keep as "
                                 "received as well; korvane-send writes its body exactly.")
                : QStringLiteral("This answer is too large to keep as it came (%1) as well.")
                      .arg(codings));
    }
    return received;
}

void AnswerPane::SaveAnswerAs() {
    const AnswerStore::Answer* answer = ShownAnswer();
    // A failed answer counts as no answer to save.
    if (answer == nullptr || answer->Failed) {
        Dialogs.ShowMessage(QStringLiteral("There is no answer to save yet."));
        return;
    }
    const std::optional<std::string_view> body = ChooseBodyToSave(*answer);
    if (!body) {
        return;
    }
    // The dialog starts beside the request's file, or in the home folder for a request of no file.
    const QString folder = ShownFile.isEmpty() ? QDir::homePath() : ParentFolderOf(ShownFile);
    const std::optional<QString> file =
        Dialogs.ChooseFileToSave(QStringLiteral("Save Answer As"),
                                 ChildPath(folder, QString::fromStdString(answer->SuggestedName)));
    if (!file) {
        return;
    }
    // A non-zero error code from the write is reported with the path and its message.
    if (const std::error_code error = WriteFileSafely(ToPath(*file), *body)) {
        Dialogs.ShowError(QStringLiteral("Could not save the answer:\r\n%1: %2")
                              .arg(*file, QString::fromStdString(error.message())));
        return;
    }
    emit StatusMessage(QStringLiteral("Answer saved to ") + *file);
}
