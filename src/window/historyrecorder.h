#pragma once

#include "history/historyentry.h"
#include "history/historystore.h"
#include "window/historyrecord.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

struct CapturedAnswer;

// Keeps the answers in the history database: opens it and adds entries on a thread of its
// own, so that neither a large body nor a database another program holds ever holds up the
// window or a request. A database that cannot be opened or written turns the history off for
// the session, with one message.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    HistoryRecorder(std::filesystem::path databaseFile, HistoryLimits limits,
                    QObject* parent = nullptr);
    // Waits for the entries still being written.
    ~HistoryRecorder() override;

    // Keeps the answer to the request; its entry is made, masked, on the writing thread.
    void Record(std::shared_ptr<const CapturedAnswer> answer, SentRequest request);
    // The database, for listing and loading on the window's thread; null while it opens and
    // once the history is off.
    std::shared_ptr<HistoryStore> Store() const;
    // Why the history is off; empty while it is on.
    QString Problem() const { return OffBecause; }

signals:
    void Opened();
    void Recorded(std::int64_t id);
    void TurnedOff(const QString& message);

private:
    // On the writing thread.
    void OpenDatabase(const std::filesystem::path& file, HistoryLimits limits);
    void Add(HistoryEntry entry);
    // From the writing thread to the window's.
    void TurnOff(const std::string& message);

    mutable std::mutex StoreLock;
    std::shared_ptr<HistoryStore> Database;
    QString OffBecause;
    QThreadPool Writer;
};
