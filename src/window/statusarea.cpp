#include "window/statusarea.h"

#include "request/exchangetext.h"
#include "window/nodepaths.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <chrono>

StatusArea::StatusArea(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("status_area"));
    setSizeGripEnabled(false);
    setFixedHeight(23);
    MessageLabel = new QLabel;
    MessageLabel->setObjectName(QStringLiteral("status_message"));
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MessageLabel->installEventFilter(this);
    addWidget(MessageLabel, 1);
    OutcomeLabel = new QLabel;
    OutcomeLabel->setObjectName(QStringLiteral("status_outcome"));
    OutcomeLabel->setTextFormat(Qt::PlainText);
    addPermanentWidget(OutcomeLabel);
    // The busy indicator takes the last 128 pixels. A room of its own keeps them whatever the
    // field shows: a margin of the field was lost when its text grew from nothing.
    auto* busyRoom = new QWidget;
    busyRoom->setFixedWidth(128);
    addPermanentWidget(busyRoom);

    BusyIndicator = new QProgressBar(this);
    BusyIndicator->setObjectName(QStringLiteral("status_busy"));
    BusyIndicator->setRange(0, 0);
    BusyIndicator->setTextVisible(false);
    BusyIndicator->setGeometry(0, 3, 120, 16);
    PlaceBusyIndicator();
    BusyIndicator->hide();

    // A few updates a second are enough for a clock the user reads.
    SendingClock = new QTimer(this);
    SendingClock->setInterval(250);
    connect(SendingClock, &QTimer::timeout, this, [this] {
        OutcomeLabel->setStyleSheet(QString());
        OutcomeLabel->setText(
            QStringLiteral("sending\u2026 ") +
            QString::fromStdString(
                DurationText(std::chrono::milliseconds(SendingSince.elapsed()))) +
            (ProgressText.isEmpty() ? QString() : QStringLiteral(" \u00B7 ") + ProgressText));
    });
    ShowMessage(QStringLiteral("Ready"));
}

void StatusArea::ShowMessage(const QString& text) {
    FullMessage = text;
    ShowMessageLine();
}

void StatusArea::ShowMessageLine() {
    // One line that fits the label: a long URL or message never widens the window.
    QString line = FullMessage;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    MessageLabel->setText(
        MessageLabel->fontMetrics().elidedText(line, Qt::ElideMiddle, MessageLabel->width()));
}

void StatusArea::ShowBusy(bool busy) {
    BusyIndicator->setVisible(busy);
    if (busy) {
        ProgressText.clear();
        SendingSince.start();
        SendingClock->start();
        PlaceBusyIndicator();
    } else {
        SendingClock->stop();
        ShowOutcomeLine();
    }
}

void StatusArea::ShowOutcome(const QString& text, const QString& colour) {
    OutcomeText = text;
    OutcomeColour = colour;
    if (!SendingClock->isActive()) {
        ShowOutcomeLine();
    }
}

void StatusArea::ShowProgress(const QString& text) {
    ProgressText = text;
}

void StatusArea::ShowOutcomeLine() {
    OutcomeLabel->setStyleSheet(
        OutcomeColour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(OutcomeColour));
    OutcomeLabel->setText(OutcomeText);
}

void StatusArea::FollowMove(const QString& from, const QString& to) {
    const QString text = FullMessage;
    for (const QString& prefix : {QString(), QStringLiteral("Opened: ")}) {
        if (text.startsWith(prefix) && IsAtOrBelow(text.mid(prefix.size()), from)) {
            ShowMessage(prefix + MovedPath(text.mid(prefix.size()), from, to));
        }
    }
}

void StatusArea::FollowDelete(const QString& path) {
    if (IsAtOrBelow(FullMessage, path)) {
        ShowMessage(QStringLiteral("Ready"));
    }
}

void StatusArea::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    PlaceBusyIndicator();
}

bool StatusArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MessageLabel && event->type() == QEvent::Resize) {
        ShowMessageLine();
    }
    return QStatusBar::eventFilter(watched, event);
}

void StatusArea::PlaceBusyIndicator() {
    // The busy indicator stays 8 pixels from the status bar's right end.
    BusyIndicator->move(width() - BusyIndicator->width() - 8, BusyIndicator->y());
}
