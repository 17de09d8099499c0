#pragma once

#include "window/runreport.h"

#include <QObject>
#include <QString>
#include <string_view>

class CodeEditor;
class QTimer;

// The margin of a file of several requests: a marker beside each request line sends that
// request. After a run, the marker of each request that ran turns green (it got an answer and
// its tests passed) or red; the next edit of the text puts the plain markers back.
class SendMarkers : public QObject {
    Q_OBJECT
public:
    explicit SendMarkers(CodeEditor& editor);

    // The file the editor shows: whether it reads as a file of several requests goes by its
    // name and text.
    void SetFile(const QString& path);
    bool SeveralRequests() const { return Several; }
    // Colours the markers of the requests that ran, when the editor still shows the file of the
    // run and the text that was sent.
    void ShowOutcomes(const RunReport& report, std::string_view sentText);

    static constexpr int Margin = 2;
    static constexpr int PlainMarker = 2;
    static constexpr int PassedMarker = 3;
    static constexpr int FailedMarker = 4;
    static constexpr int AnyMarker = (1 << PlainMarker) | (1 << PassedMarker) | (1 << FailedMarker);

signals:
    // The marker beside `line` (counted from 0) was clicked.
    void SendClicked(int line);
    // The markers were put back for the text: whether it reads as a file of several requests.
    void Updated(bool severalRequests);

private:
    void Update();

    CodeEditor& Editor;
    QTimer* UpdateTimer = nullptr;
    QString FilePath;
    bool Several = false;
};
