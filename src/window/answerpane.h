#pragma once

#include "format/eventstreamtext.h"
#include "request/exchangehop.h"
#include "request/requestjob.h"
#include "workspace/answerstore.h"

#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CodeEditor;
class DialogSeam;
class HeadersTable;
class ResultStack;
struct CapturedAnswer;
struct HistoryEntry;
struct KeptAnswer;
class HighlighterLexer;
class PreparedResult;
class QAction;
class QElapsedTimer;
class QTabWidget;
class QTemporaryDir;
class RequestHighlighter;
class TestsView;
struct RunReport;

// The answers: the result of the file's last request and, beside it, every hop of the last
// exchange as it went over the wire and the tests of the last send of a .http file. It keeps the
// last answer of each file for the session, makes a running request's result into a document on the
// request's own thread, and saves or copies what it shows.
class AnswerPane : public QWidget {
    Q_OBJECT
public:
    explicit AnswerPane(DialogSeam& dialogs, QWidget* parent = nullptr);
    ~AnswerPane() override;

    // The commands this pane brings, for the window's menus and tool bar.
    struct Commands {
        QAction* CopyResult;
        QAction* SaveAnswer;
        QAction* ShowExchange;
        QAction* RevealSecrets;
    };
    const Commands& Actions() const { return Command; }
    CodeEditor* ResultView() const { return Result; }
    // The result tab: the result view, or a picture or bytes in its place, and the filter.
    ResultStack* ResultTab() const { return Stack; }
    HeadersTable* Headers() const { return HeaderRows; }
    CodeEditor* ExchangeView() const { return Exchange; }
    TestsView* Tests() const { return TestList; }

    // Paths in messages are shown relative to the project folder.
    void SetProjectFolder(const QString& folder);
    // Shows the file's last answer, or nothing; answers to come for the file show at once.
    void ShowAnswerOf(const QString& file);
    // Shows nothing, as for a request of no file.
    void Clear();
    // Forgets the last exchange and the last tests too, as for another project.
    void ClearExchange();
    // Shows how the requests of the last send or Run All of a .http file went.
    void ShowTests(const RunReport& report);
    // Gives the keyboard to the result, or to the exchange, showing it.
    void FocusView(bool exchange);
    // Before a request starts: its result is made into a document of the result view on the
    // request's thread, and what the history and the other views need is taken there, the
    // body for the history up to `historyBodyLimit` bytes.
    void PrepareFor(RequestJob& job, std::size_t historyBodyLimit);
    // Takes the answer of a finished request as the file's last one; shows it when the
    // file's answer is the one shown. Returns what was taken of it on the request's thread.
    std::shared_ptr<const CapturedAnswer> TakeAnswer(const RequestOutcome& outcome,
                                                     const QString& file);
    // Shows an answer of the history, read-only, until a file's answer is shown again.
    void ShowHistoryEntry(const HistoryEntry& entry);
    // Nothing is made for the result view any more by a request still running.
    void AbandonPendingAnswer();
    // The answers follow a file or folder that moved, and go with one that was deleted.
    void MoveAnswers(const QString& from, const QString& to);
    void ForgetAnswers(const QString& path);

    // The exchange view colours its TLS lines with these, apart from the find bar's match
    // indicator and the lexer's token indicators.
    static constexpr int TlsWarningIndicator = 10;
    static constexpr int TlsFailureIndicator = 11;

signals:
    void StatusMessage(const QString& text);
    // The status bar's outcome field for a finished request, and the colour of its text.
    void OutcomeChanged(const QString& text, const QString& colour);
    // How much of the running request's answer has come, and how fast.
    void Receiving(const QString& text);

private:
    void BuildCommands();
    void Guarded(const std::function<void()>& handler);
    // "200 OK · 184 ms · 12.4 KB", or "failed · 3 s", and its colour.
    std::pair<QString, QString> OutcomeSummary(const RequestOutcome& outcome) const;
    // The outcome field follows the file shown: its answer's summary, or nothing.
    void ShowOutcomeOf(const AnswerStore::Answer* answer);
    // Shows the last exchange, its credentials masked unless the user asked to see them.
    void ShowExchange();
    // Colours the exchange view's lines about TLS.
    void MarkTlsLines();
    void CopyResult();
    // Writes the shown answer's body, exactly as received, to a file the user picks; a body
    // decoded from its content codings may be saved decoded instead, as the user chooses.
    void SaveAnswerAs();
    // The bytes to save, or none with the reason told the user.
    std::optional<std::string_view> ChooseBodyToSave(const AnswerStore::Answer& answer);
    // Lets answers that left the store go; large ones are freed on another thread.
    void DisposeOf(std::list<AnswerStore::Answer> answers);
    // Shows a kept answer in the result tab and the headers tab.
    void ShowKept(const std::shared_ptr<const KeptAnswer>& kept, const AnswerStore::Answer& answer);
    // Writes the shown HTML answer to a file of the session and hands it to the browser.
    void OpenInBrowser();
    // A file's answer shows again in place of the history's.
    void LeaveHistory();
    // Shows what came of the running request's body since the last time, the events of an
    // event stream marked with their time, and the bytes and rate in the outcome field.
    void ShowArriving(RequestJob& job);
    // Adds a piece of the arriving body to the result view.
    void ShowArrivingText(const ArrivingBody::Piece& piece);
    // The answer on show: the history's, else the shown file's; null for none.
    const AnswerStore::Answer* ShownAnswer() const;

    DialogSeam& Dialogs;
    Commands Command{};
    QTabWidget* Tabs = nullptr;
    CodeEditor* Result = nullptr;
    ResultStack* Stack = nullptr;
    HeadersTable* HeaderRows = nullptr;
    CodeEditor* Exchange = nullptr;
    TestsView* TestList = nullptr;
    std::unique_ptr<RequestHighlighter> Highlighter;
    HighlighterLexer* Lexer = nullptr;
    QString ProjectFolder;
    // The file whose answer the result view is given; empty for a request of no file.
    QString ShownFile;
    AnswerStore Answers;
    // The running request's result, made into a document on its thread, and what else was
    // taken of its answer there.
    std::shared_ptr<PreparedResult> PendingResult;
    std::shared_ptr<CapturedAnswer> PendingCapture;
    // An answer of the history on show.
    std::shared_ptr<const KeptAnswer> HistoryShown;
    std::optional<AnswerStore::Answer> HistoryEntryShown;
    // Where HTML answers are written for the browser; made on first use.
    std::unique_ptr<QTemporaryDir> BrowserFiles;
    int BrowserFileCount = 0;
    std::unique_ptr<QElapsedTimer> SendingSince;
    // The running request's body while it arrives, as the result view shows it.
    struct ArrivingView {
        bool Events = false;
        EventStreamPlace Place;
    };
    std::optional<ArrivingView> Arriving;
    // The file whose request is running: its answer shows as it arrives only while the result
    // view is given to that file.
    QString ArrivingFile;
    std::vector<ExchangeHop> LastHops;
    std::chrono::microseconds LastTotal{0};
    // Why the last request failed, for the exchange view.
    std::string LastFailureReason;
    // Frees replaced answers away from the window's thread; waits for that when it goes,
    // before the editors the answers' documents came from.
    QThreadPool Disposal;
};
