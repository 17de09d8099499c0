#include "request/requestthread.h"

TRequestThread::TRequestThread(std::string requestText, QObject* parent)
    : QThread(parent), Request(std::move(requestText)) {}

void TRequestThread::Cancel() {
    Cancellation.Cancel();
}

void TRequestThread::run() {
    Execute();
}

void TRequestThread::Execute() {
    Outcome = ExecuteRequest(Request, &Cancellation);
}
