#include "window/resultstack.h"

#include "editor/codeeditor.h"
#include "editor/editordocument.h"
#include "format/jsonlayout.h"
#include "httpfile/jsonpathfilter.h"
#include "window/hexview.h"
#include "window/imageview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The matches shown together stay below this; a path that selects more shows the first.
constexpr std::size_t MaxMatchesText = std::size_t{64} << 20;

struct FilteredText {
    std::string Text;
    QString Note;
};

QString Count(std::size_t count) {
    return count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count);
}

// The matches as one JSON array, laid out, and a note on how many there were.
FilteredText MatchesText(std::string_view json, const JsonPathFilterResult& filtered) {
    FilteredText shown;
    if (filtered.Result == JsonPathFilterResult::Outcome::NotJson) {
        shown.Note = QStringLiteral("Not JSON at byte %1: %2")
                         .arg(filtered.ErrorOffset)
                         .arg(QString::fromStdString(filtered.ErrorReason));
        return shown;
    }
    if (filtered.Result == JsonPathFilterResult::Outcome::BadPath) {
        shown.Note = QStringLiteral("Not a JSONPath (at %1): %2")
                         .arg(filtered.ErrorOffset + 1)
                         .arg(QString::fromStdString(filtered.ErrorReason));
        return shown;
    }
    std::string joined = "[";
    std::size_t taken = 0;
    for (const JsonPathMatch& match : filtered.Matches) {
        if (joined.size() + match.Length > MaxMatchesText) {
            break;
        }
        joined.append(taken == 0 ? "" : ",").append(json.substr(match.Offset, match.Length));
        ++taken;
    }
    joined.append("]");
    shown.Text = LayOutJson(joined, 2 * MaxMatchesText).value_or(joined);
    shown.Note = filtered.Matches.empty() ? QStringLiteral("No match")
                 : taken < filtered.Matches.size() || filtered.MoreMatches
                     ? QStringLiteral("%1 shown; the path selects more").arg(Count(taken))
                     : Count(taken);
    return shown;
}

} // namespace

ResultStack::ResultStack(CodeEditor* resultView, QWidget* parent)
    : QWidget(parent), Result(resultView) {
    Matches = new CodeEditor;
    Matches->setObjectName(QStringLiteral("filter_view"));
    Matches->setReadOnly(true);
    PictureView = new ImageView;
    PictureView->setObjectName(QStringLiteral("picture_view"));
    ByteView = new HexView;
    ByteView->setObjectName(QStringLiteral("hex_view"));
    Stack = new QStackedWidget;
    for (QWidget* page : {static_cast<QWidget*>(Result), static_cast<QWidget*>(Matches),
                          static_cast<QWidget*>(PictureView), static_cast<QWidget*>(ByteView)}) {
        Stack->addWidget(page);
    }

    Filter = new QLineEdit;
    Filter->setObjectName(QStringLiteral("jsonpath_filter"));
    Filter->setPlaceholderText(QStringLiteral("Filter with a JSONPath, such as $.items[*].id"));
    Filter->setClearButtonEnabled(true);
    FilterNote = new QLabel;
    FilterNote->setObjectName(QStringLiteral("jsonpath_outcome"));
    OpenInBrowser = new QToolButton;
    OpenInBrowser->setObjectName(QStringLiteral("open_in_browser"));
    OpenInBrowser->setText(QStringLiteral("Open in Browser"));
    OpenInBrowser->setToolTip(QStringLiteral("Show the HTML answer in the desktop's browser"));
    Bar = new QWidget;
    auto* bar = new QHBoxLayout(Bar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(Filter, 1);
    bar->addWidget(FilterNote);
    bar->addWidget(OpenInBrowser);
    Bar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Bar);
    layout->addWidget(Stack, 1);

    Filtering.setMaxThreadCount(1);
    FilterDelay = new QTimer(this);
    FilterDelay->setSingleShot(true);
    FilterDelay->setInterval(150);
    connect(FilterDelay, &QTimer::timeout, this, &ResultStack::StartFilter);
    connect(Filter, &QLineEdit::textChanged, FilterDelay, qOverload<>(&QTimer::start));
    connect(OpenInBrowser, &QToolButton::clicked, this, &ResultStack::OpenInBrowserRequested);
}

ResultStack::~ResultStack() {
    StopFiltering();
    // Matches not shown yet hold documents of the matches view: they go while it is there.
    QCoreApplication::removePostedEvents(this);
}

QWidget* ResultStack::Shown() const {
    return Stack->currentWidget();
}

void ResultStack::StopFiltering() {
    if (FilterCancel) {
        FilterCancel->store(true);
    }
    ++FilterGeneration;
    Filtering.waitForDone();
}

void ResultStack::ShowText() {
    ShowAnswer({BodyKind::Text, {}}, nullptr);
}

void ResultStack::ShowAnswer(const BodyType& type, std::shared_ptr<const std::string> bytes) {
    StopFiltering();
    Kind = type.Kind;
    Json = {};
    JsonOwner.reset();
    Filter->blockSignals(true);
    Filter->clear();
    Filter->blockSignals(false);
    FilterNote->clear();
    Matches->SetTextBytes({});
    PictureView->Clear();
    ByteView->Clear();
    Filter->setVisible(Kind == BodyKind::Json);
    FilterNote->setVisible(Kind == BodyKind::Json);
    OpenInBrowser->setVisible(Kind == BodyKind::Html);
    Bar->setVisible(Kind == BodyKind::Json || Kind == BodyKind::Html);
    if (Kind == BodyKind::Image && bytes) {
        PictureView->Show(*bytes, QString::fromStdString(type.ImageFormat));
        Stack->setCurrentWidget(PictureView);
    } else if (Kind == BodyKind::Binary && bytes) {
        ByteView->Show(std::move(bytes));
        Stack->setCurrentWidget(ByteView);
    } else {
        Stack->setCurrentWidget(Result);
    }
}

void ResultStack::SetFilterSource(std::string_view json, std::shared_ptr<const void> owner) {
    Json = json;
    JsonOwner = std::move(owner);
}

void ResultStack::StartFilter() {
    StopFiltering();
    const QString path = Filter->text().trimmed();
    if (path.isEmpty() || Json.empty()) {
        FilterNote->clear();
        Stack->setCurrentWidget(Result);
        emit FilterFinished();
        return;
    }
    FilterNote->setText(QStringLiteral("Filtering..."));
    FilterCancel = std::make_shared<std::atomic<bool>>(false);
    const unsigned generation = FilterGeneration;
    Filtering.start([this, json = Json, owner = JsonOwner, cancel = FilterCancel,
                     path = path.toStdString(), generation] {
        JsonPathFilterOptions options;
        options.Cancel = cancel.get();
        const JsonPathFilterResult filtered = FilterJsonPath(json, path, options);
        if (filtered.Result == JsonPathFilterResult::Outcome::Cancelled) {
            return;
        }
        FilteredText shown = MatchesText(json, filtered);
        auto document = std::make_shared<EditorDocument>(Matches->MakeDocument(shown.Text));
        QMetaObject::invokeMethod(
            this,
            [this, note = shown.Note, document, generation] {
                ShowMatches(note, document, generation);
            },
            Qt::QueuedConnection);
    });
}

void ResultStack::ShowMatches(const QString& note, const std::shared_ptr<EditorDocument>& document,
                              unsigned generation) {
    if (generation != FilterGeneration) {
        return;
    }
    FilterNote->setText(note);
    Matches->ShowDocument(*document);
    Stack->setCurrentWidget(Matches);
    emit FilterFinished();
}
