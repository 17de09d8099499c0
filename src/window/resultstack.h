#pragma once

#include "format/bodykind.h"

#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class CodeEditor;
class EditorDocument;
class HexView;
class ImageView;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;

// The result tab: the answer's result text, or in its place a picture or the bytes of another
// binary body; above it, for a JSON answer, a JSONPath filter whose matches show in place of
// the text while it holds a path, and for an HTML answer "Open in Browser".
class ResultStack : public QWidget {
    Q_OBJECT
public:
    // The result view stays the caller's; it is placed here.
    explicit ResultStack(CodeEditor* resultView, QWidget* parent = nullptr);
    ~ResultStack() override;

    // What the answer shown is: a picture and a binary body show from `bytes`, a JSON body
    // may be filtered, an HTML body may go to the browser.
    void ShowAnswer(const BodyType& type, std::shared_ptr<const std::string> bytes);
    // The text in the result view, as for an error.
    void ShowText();
    // The JSON the filter reads: the body's text in the result view, kept alive by `owner`.
    void SetFilterSource(std::string_view json, std::shared_ptr<const void> owner);
    // Stops a filter under way and waits for it; before the result view goes.
    void StopFiltering();

    QLineEdit* FilterBox() const { return Filter; }
    CodeEditor* FilterView() const { return Matches; }
    QLabel* FilterOutcome() const { return FilterNote; }
    ImageView* Picture() const { return PictureView; }
    HexView* Bytes() const { return ByteView; }
    QToolButton* BrowserButton() const { return OpenInBrowser; }
    // The widget on show: the result view, the matches, the picture or the bytes.
    QWidget* Shown() const;

signals:
    void OpenInBrowserRequested();
    // A filter has ended, its matches shown or why there are none in FilterOutcome.
    void FilterFinished();

private:
    void StartFilter();
    // On the window's thread, with what a filter made.
    void ShowMatches(const QString& note, const std::shared_ptr<EditorDocument>& document,
                     unsigned generation);

    CodeEditor* Result;
    CodeEditor* Matches = nullptr;
    ImageView* PictureView = nullptr;
    HexView* ByteView = nullptr;
    QStackedWidget* Stack = nullptr;
    QWidget* Bar = nullptr;
    QLineEdit* Filter = nullptr;
    QLabel* FilterNote = nullptr;
    QToolButton* OpenInBrowser = nullptr;
    QTimer* FilterDelay = nullptr;
    BodyKind Kind = BodyKind::Text;
    std::string_view Json;
    std::shared_ptr<const void> JsonOwner;
    // Raised to stop the filter under way; each filter gets its own.
    std::shared_ptr<std::atomic<bool>> FilterCancel;
    // Matches of an older filter that come late are dropped.
    unsigned FilterGeneration = 0;
    QThreadPool Filtering;
};
