#include "window/sendmarkers.h"

#include "editor/codeeditor.h"
#include "httpfile/httpfile.h"

#include <QTimer>

SendMarkers::SendMarkers(CodeEditor& editor) : QObject(&editor), Editor(editor) {
    Editor.setMarginType(Margin, QsciScintilla::SymbolMargin);
    Editor.setMarginMarkerMask(Margin, AnyMarker);
    Editor.setMarginSensitivity(Margin, true);
    const std::pair<int, QColor> markers[] = {{PlainMarker, QColor(49, 106, 197)},
                                              {PassedMarker, QColor(46, 125, 50)},
                                              {FailedMarker, QColor(204, 0, 0)}};
    for (const auto& [marker, colour] : markers) {
        Editor.markerDefine(QsciScintilla::RightTriangle, marker);
        Editor.setMarkerBackgroundColor(colour, marker);
    }
    connect(&Editor, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                if (margin == Margin && (Editor.markersAtLine(line) & AnyMarker) != 0) {
                    emit SendClicked(line);
                }
            });
    // The markers follow edits once typing pauses.
    UpdateTimer = new QTimer(this);
    UpdateTimer->setSingleShot(true);
    UpdateTimer->setInterval(300);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { Update(); });
    connect(&Editor, &QsciScintilla::textChanged, UpdateTimer, qOverload<>(&QTimer::start));
}

void SendMarkers::SetFile(const QString& path) {
    FilePath = path;
    Update();
}

void SendMarkers::Update() {
    UpdateTimer->stop();
    for (const int marker : {PlainMarker, PassedMarker, FailedMarker}) {
        Editor.markerDeleteAll(marker);
    }
    const std::string_view text = Editor.TextBytes();
    Several = ReadsAsHttpFile(FilePath.toStdString(), text);
    Editor.setMarginWidth(Margin, Several ? 14 : 0);
    if (Several) {
        for (const HttpFileRequest& request : ParseHttpFile(text).Requests) {
            Editor.markerAdd(request.RequestLine - 1, PlainMarker);
        }
    }
    emit Updated(Several);
}

void SendMarkers::ShowOutcomes(const RunReport& report, std::string_view sentText) {
    if (report.File != FilePath || Editor.LinesWithCrLf() != sentText) {
        return;
    }
    // Markers of an edit still waiting for its pause may stand on lines that moved.
    Update();
    for (const RequestRun& request : report.Requests) {
        const int line = request.Line - 1;
        Editor.markerDelete(line, PlainMarker);
        Editor.markerAdd(line, Passed(request) ? PassedMarker : FailedMarker);
    }
}
