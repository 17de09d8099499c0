#include "editor/foldlevelsetter.h"

#include "editor/answerfoldscanner.h"
#include "editor/linefoldlevels.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Setting a level takes the editor component about half a microsecond: a slice of this long
// leaves the rest of a turn of the event loop to painting and input.
constexpr qint64 SliceMilliseconds = 10;
constexpr std::size_t LinesPerClockCheck = 1024;

} // namespace

FoldLevelSetter::FoldLevelSetter(QsciScintilla& editor, int foldMargin, QObject* parent)
    : QObject(parent), Editor(editor), FoldMargin(foldMargin) {
    Turns.setInterval(0);
    connect(&Turns, &QTimer::timeout, this, &FoldLevelSetter::SetSlice);
}

void FoldLevelSetter::Start(std::shared_ptr<LineFoldLevels> levels) {
    Levels = std::move(levels);
    Editor.setMarginSensitivity(FoldMargin, false);
    Turns.start();
}

void FoldLevelSetter::Stop() {
    Turns.stop();
    Levels.reset();
    Editor.setMarginSensitivity(FoldMargin, true);
}

void FoldLevelSetter::SetSlice() {
    QElapsedTimer slice;
    slice.start();
    std::vector<std::uint16_t>& levels = Levels->Levels;
    std::size_t& line = Levels->LinesSet;
    const std::size_t end = std::min(
        levels.size(), static_cast<std::size_t>(Editor.SendScintilla(Sci::SCI_GETLINECOUNT)));
    // Nothing in the window follows fold levels as they are set; a change notification per
    // line would only cost time.
    const long eventMask = Editor.SendScintilla(Sci::SCI_GETMODEVENTMASK);
    Editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
    while (line < end && !slice.hasExpired(SliceMilliseconds)) {
        for (const std::size_t checkAt = std::min(end, line + LinesPerClockCheck); line < checkAt;
             ++line) {
            // A line at the base level and no block's header has the level it starts with.
            if (levels[line] != AnswerFoldScanner::BaseLevel) {
                Editor.SendScintilla(Sci::SCI_SETFOLDLEVEL, static_cast<unsigned long>(line),
                                     static_cast<long>(levels[line]));
            }
        }
    }
    Editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, eventMask);
    if (line < end) {
        return;
    }
    std::vector<std::uint16_t>().swap(levels);
    line = 0;
    Stop();
    emit Finished();
}
