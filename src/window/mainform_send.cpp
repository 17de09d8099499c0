#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "request/requestthread.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProgressBar>
#include <QStatusBar>

void TForm1::actSendExecute() {
    SendRequest();
}

void TForm1::SendRequest() {
    if (RequestThread != nullptr) {
        return;
    }
    SetBusy(true);
    SetStatusText(QStringLiteral("Sending..."));
    // The worker gets its own copy: edits made while it runs do not reach it.
    auto* worker = new TRequestThread(SynEditSend->LinesWithCrLf());
    RequestThread = worker;
    connect(worker, &QThread::finished, this,
            [this, worker] { Guarded([this, worker] { OnRequestDone(worker); }); });
    worker->start();
}

void TForm1::SetBusy(bool busy) {
    actSend->setEnabled(!busy);
    actCancel->setEnabled(busy);
    ProgressBar->setVisible(busy);
    if (busy) {
        PlaceProgressBar();
    }
}

void TForm1::OnRequestDone(TRequestThread* worker) {
    SetBusy(false);
    if (!worker->ErrorText().empty()) {
        SynEditResult->SetTextBytes(worker->ErrorText());
        SetStatusText(QString::fromStdString(worker->ErrorText()));
    } else {
        SynEditResult->SetTextBytes(worker->ResultText());
        SetStatusText(QString::fromStdString(worker->StatusText()));
    }
    RequestThread = nullptr;
    worker->deleteLater();
}

void TForm1::actCancelExecute() {
    if (RequestThread != nullptr) {
        RequestThread->Cancel();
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
    disconnect(worker, nullptr, this, nullptr);
    worker->Cancel();
    if (worker->wait(QDeadlineTimer(2000))) {
        delete worker;
    } else {
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    }
}
