#include "window/historyrecorder.h"

#include "window/capturedanswer.h"

#include <utility>
#include <variant>

HistoryRecorder::HistoryRecorder(std::filesystem::path databaseFile, HistoryLimits limits,
                                 QObject* parent)
    : QObject(parent) {
    // One thread: the entries are written in the order they came, after the opening.
    Writer.setMaxThreadCount(1);
    Writer.start([this, file = std::move(databaseFile), limits] { OpenDatabase(file, limits); });
}

HistoryRecorder::~HistoryRecorder() {
    Writer.waitForDone();
}

void HistoryRecorder::OpenDatabase(const std::filesystem::path& file, HistoryLimits limits) {
    auto opened = HistoryStore::Open(file, limits);
    if (auto* problem = std::get_if<std::string>(&opened)) {
        TurnOff(*problem);
        return;
    }
    {
        const std::lock_guard lock(StoreLock);
        Database = std::move(std::get<std::unique_ptr<HistoryStore>>(opened));
    }
    QMetaObject::invokeMethod(this, &HistoryRecorder::Opened, Qt::QueuedConnection);
}

void HistoryRecorder::Record(std::shared_ptr<const CapturedAnswer> answer, SentRequest request) {
    Writer.start([this, answer = std::move(answer), request = std::move(request)] {
        Add(MakeHistoryEntry(*answer, request));
    });
}

void HistoryRecorder::Add(HistoryEntry entry) {
    const std::shared_ptr<HistoryStore> store = Store();
    if (store == nullptr) {
        return;
    }
    auto added = store->Add(std::move(entry));
    if (auto* problem = std::get_if<std::string>(&added)) {
        TurnOff("History is off: " + *problem);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, id = std::get<std::int64_t>(added)] { emit Recorded(id); },
        Qt::QueuedConnection);
}

void HistoryRecorder::TurnOff(const std::string& message) {
    {
        const std::lock_guard lock(StoreLock);
        Database.reset();
    }
    QMetaObject::invokeMethod(
        this,
        [this, text = QString::fromStdString(message)] {
            if (OffBecause.isEmpty()) {
                OffBecause = text;
                emit TurnedOff(text);
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<HistoryStore> HistoryRecorder::Store() const {
    const std::lock_guard lock(StoreLock);
    return Database;
}
