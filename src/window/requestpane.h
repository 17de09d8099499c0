#pragma once

#include "environment/connectionsettings.h"
#include "request/requestjob.h"
#include "window/historyrecord.h"
#include "window/openrequestfile.h"
#include "window/runreport.h"
#include "workspace/requestfile.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class AppSettings;
class CodeEditor;
class DialogSeam;
class EnvironmentSelector;
struct EnvironmentForSending;
class HighlighterLexer;
class HttpFileRuns;
class PlaceholderMarks;
class ProjectSession;
class QAction;
class RequestHighlighter;
class SendMarkers;

// The request editor and what it sends: the open request file (read, saved only as the user
// edits it, never over a change made outside without asking), the environment its
// {{variables}} come from, the markers that send one request of a file of several, Run All,
// curl commands in and out, and the running request. The answer and the report of the tests
// of a .http file go out by signal.
class RequestPane : public QWidget, public OpenRequestFile {
    Q_OBJECT
public:
    RequestPane(DialogSeam& dialogs, AppSettings& settings, QWidget* parent = nullptr);
    ~RequestPane() override;

    // The commands this pane brings, for the window's menus and tool bar.
    struct Commands {
        QAction* Send;
        QAction* RunAll;
        QAction* Cancel;
        QAction* CopyAsCurl;
        QAction* PasteCurl;
        QAction* EditEnvironments;
        QAction* EditPrivateEnvironments;
        QAction* InsertSignInTemplate;
    };
    const Commands& Actions() const { return Command; }
    CodeEditor* Editor() const { return RequestEditor; }
    // The environment choice, for the window's tool bar.
    EnvironmentSelector* Environments() const { return Selector; }
    // What the project's requests keep between them, and its commands for the View menu.
    ProjectSession* Session() const { return KeptSession; }

    // The open request file.
    QString Path() const override { return CurrentFile; }
    void Open(const QString& path) override;
    // Writes the editor's text to its file. When the file changed on disk since it was read,
    // an unmodified text takes the file's version and a modified one asks the user; a
    // cancelled question throws StepCancelled.
    void Save() override;
    void TakeOutsideChange() override;
    void Moved(const QString& from, const QString& to) override;
    void Deleted(const QString& path) override;
    // Lets go of the open file and empties the editor.
    void Unbind();

    // The project whose environments and files the requests use; its environment files are
    // read again whenever the project folder was.
    void SetProjectFolder(const QString& folder);
    void ReloadEnvironments();
    // Shows a request of no file, ready to be sent.
    void ShowExample(const QString& text);
    // Opens the file, unless it is open, and puts the caret on `line` (counted from 1).
    void ShowLine(const QString& file, int line);

    bool IsSending() const { return Job != nullptr; }
    // What the history keeps of each answer's body: at most this many bytes; nothing is taken
    // for it when 0.
    void SetHistoryBodyLimit(std::size_t limit) { HistoryBodyLimit = limit; }
    std::size_t HistoryBodyLimitBytes() const { return HistoryBodyLimit; }
    // The request sent last, as written, with the values of its environment to mask.
    const SentRequest& LastSent() const { return LastSend; }
    // Cancels a running request whose answer nobody waits for any more.
    void StopRunningRequest();

signals:
    void StatusMessage(const QString& text);
    void BusyChanged(bool busy);
    // A request is about to start: whoever shows its answer prepares for it now.
    void SendStarting(RequestJob& job);
    // A request has finished; its answer belongs to `file`, wherever the editor is now.
    void SendFinished(const RequestOutcome& outcome, const QString& file);
    // After SendFinished for a .http file: how its requests and their tests went.
    void RunReported(const RunReport& report);
    // The editor shows a file, shows none, or had its unsaved text discarded.
    void FileBound(const QString& path);
    void FileUnbound();
    void FileOpened(const QString& path);
    void FileDiscarded();
    // The open file was deleted outside the program.
    void OpenFileDeletedOutside(const QString& path);

private:
    void BuildCommands();
    void BuildEditor();
    void Guarded(const std::function<void()>& handler);

    // Sending: the editor's request, or in a file of several requests the one under the caret
    // or, with `allRequests`, every one.
    void Send(bool allRequests);
    void Cancel();
    // Starts a job; its answer goes to the open file.
    void Start(RequestJob* job);
    // What the history is to know of the request about to go.
    void RememberSend(const std::string& text, const EnvironmentForSending* sending);
    void Finished(RequestJob* job);
    void SetBusy(bool busy);
    // The settings for sending; none when the user declined to give the key's passphrase.
    std::optional<ConnectionSettings> SendConnection(ConnectionSettings settings);
    // A passphrase the key refused is asked for again on the next send.
    void ForgetRefusedPassphrase(const RequestOutcome& outcome);
    // The open file.
    void BindEditor(const QString& path, const std::string& bytes);
    // Shows the bytes of the open file, just read.
    void ShowFileBytes(const std::string& bytes);
    // True when the editor's text is to be written over a file that changed on disk.
    bool ResolveOutsideChange(DiskChange change);
    void TakeDiskVersion(DiskChange change);
    void OfferToDiscardUnsavedText();
    void AskToDiscardUnsavedText(const QString& file);
    // Opens an environment file in the editor, creating it with an example first.
    // Opens the project's environment file, making it first when there is none; false when the
    // editor does not show it afterwards (no project, or a path that is no file).
    bool EditEnvironmentFile(bool isPrivate);
    // Opens the environment file with a sign-in to fill in added to the chosen environment.
    void InsertSignInTemplate();

    void CopyAsCurl();
    // A curl command becomes the request text, as an edit that Ctrl+Z takes back.
    void PasteCurl(const QString& command);

    DialogSeam& Dialogs;
    Commands Command{};
    CodeEditor* RequestEditor = nullptr;
    EnvironmentSelector* Selector = nullptr;
    std::unique_ptr<RequestHighlighter> Highlighter;
    HighlighterLexer* Lexer = nullptr;
    SendMarkers* Markers = nullptr;
    PlaceholderMarks* Marks = nullptr;
    ProjectSession* KeptSession = nullptr;
    HttpFileRuns* Runs = nullptr;
    QString ProjectFolder;
    QString CurrentFile;
    // What CurrentFile held when it was last read or written; none while no file is bound.
    std::optional<FileStamp> CurrentFileStamp;
    // How the file lays its text out, and the editor's text as last read or written: a file
    // is written only when the text differs, and then in its own layout.
    TextLayout Layout;
    std::string ShownText;
    // The file whose request is running; its answer goes to it even when another is open.
    QString SendingFile;
    RequestJob* Job = nullptr;
    // The passphrases the user gave this session, by key file; kept in memory only.
    std::map<std::string, std::string> KeyPassphrases;
    bool DiscardOfferPending = false;
    std::size_t HistoryBodyLimit = 0;
    SentRequest LastSend;
};
