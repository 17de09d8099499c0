#pragma once

#include <QElapsedTimer>
#include <QStatusBar>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;

// The window's status bar: a message on one line, shortened to fit, and at the right the last
// answer at a glance ("200 OK · 184 ms · 12.4 KB"), which counts the seconds while a request
// runs beside a busy indicator.
class StatusArea : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusArea(QWidget* parent = nullptr);

    // The whole message; the label shows it on one line.
    const QString& Message() const { return FullMessage; }
    void ShowMessage(const QString& text);
    void ShowBusy(bool busy);
    // Empty texts clear the field. While a request runs the field counts its seconds and
    // shows the outcome once it ends.
    void ShowOutcome(const QString& text, const QString& colour);
    // What has come of the running request's answer, shown beside its clock.
    void ShowProgress(const QString& text);
    // The message never names a path that has moved or been deleted.
    void FollowMove(const QString& from, const QString& to);
    void FollowDelete(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMessageLine();
    void ShowOutcomeLine();
    void PlaceBusyIndicator();

    QLabel* MessageLabel = nullptr;
    QLabel* OutcomeLabel = nullptr;
    QProgressBar* BusyIndicator = nullptr;
    // While a request runs the outcome field counts the seconds.
    QTimer* SendingClock = nullptr;
    QElapsedTimer SendingSince;
    QString FullMessage;
    QString OutcomeText;
    QString OutcomeColour;
    QString ProgressText;
};
