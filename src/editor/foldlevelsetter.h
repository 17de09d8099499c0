#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QsciScintilla;
struct LineFoldLevels;

// Sets fold levels found away from the window into the document an editor shows, a slice per
// turn of the event loop, so that the window stays responsive meanwhile. Until all are set,
// the fold margin takes no clicks: the editor component would open a block folded before its
// last lines have their levels again as they get them.
class FoldLevelSetter : public QObject {
    Q_OBJECT
public:
    FoldLevelSetter(QsciScintilla& editor, int foldMargin, QObject* parent = nullptr);

    // Goes on setting the levels into the document the editor shows now, from the first line
    // without its level on.
    void Start(std::shared_ptr<LineFoldLevels> levels);
    // Stops before the editor shows another document; the levels set so far stay in this one.
    void Stop();
    bool IsSetting() const { return Levels != nullptr; }

signals:
    // All levels are set: the document folds.
    void Finished();

private:
    void SetSlice();

    QsciScintilla& Editor;
    const int FoldMargin;
    std::shared_ptr<LineFoldLevels> Levels;
    QTimer Turns;
};
