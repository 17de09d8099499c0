#include "window/historypane.h"

#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/historymodel.h"
#include "window/historyrecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <variant>

namespace {

const QStringList Methods = {QStringLiteral("Any method"), QStringLiteral("GET"),
                             QStringLiteral("POST"),       QStringLiteral("PUT"),
                             QStringLiteral("PATCH"),      QStringLiteral("DELETE"),
                             QStringLiteral("HEAD"),       QStringLiteral("OPTIONS")};
const QStringList Statuses = {QStringLiteral("Any status"), QStringLiteral("2xx"),
                              QStringLiteral("3xx"),        QStringLiteral("4xx"),
                              QStringLiteral("5xx"),        QStringLiteral("Failed")};

std::optional<HistoryFilter::StatusRange> StatusRangeOf(int choice) {
    if (choice <= 0) {
        return std::nullopt;
    }
    if (choice == Statuses.size() - 1) {
        return HistoryFilter::StatusRange::Failed();
    }
    return HistoryFilter::StatusRange::Class(choice + 1);
}

} // namespace

HistoryPane::HistoryPane(DialogSeam& dialogs, QWidget* parent) : QWidget(parent), Dialogs(dialogs) {
    setObjectName(QStringLiteral("history_pane"));
    BuildCommands();
    BuildLayout();
    UpdateCommands();
}

void HistoryPane::Guarded(const std::function<void()>& handler) {
    RunGuarded(Dialogs, handler);
}

void HistoryPane::BuildCommands() {
    Command.Open = MakeCommand(this, {"history_open", "&Open Answer",
                                      "Show the entry's answer, read-only, in the answer pane",
                                      QKeySequence(Qt::Key_Return)});
    Command.SendAgain =
        MakeCommand(this, {"history_send_again",
                           "Send &Again",
                           "Send the entry's request again with the current environment",
                           {},
                           "send"});
    Command.Compare = MakeCommand(this, {"history_compare", "&Compare Answers",
                                         "Compare the two selected answers side by side"});
    Command.Delete =
        MakeCommand(this, {"history_delete", "&Delete Entries",
                           "Delete the selected entries from the history", QKeySequence::Delete});
    Command.DeleteAll = MakeCommand(this, {"history_delete_all", "Delete &All...",
                                           "Delete every entry of this project's history"});
    // Return and Delete act on the list only; elsewhere they belong to the editors and the tree.
    for (QAction* action : {Command.Open, Command.Delete}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    OnTriggered(Command.Open, Dialogs, [this] {
        if (std::optional<HistoryEntry> entry = LoadSelected()) {
            emit EntryOpened(*entry);
        }
    });
    OnTriggered(Command.SendAgain, Dialogs, [this] {
        if (std::optional<HistoryEntry> entry = LoadSelected()) {
            emit SendAgainRequested(*entry);
        }
    });
    OnTriggered(Command.Compare, Dialogs, [this] { CompareSelected(); });
    OnTriggered(Command.Delete, Dialogs, [this] { DeleteSelected(); });
    OnTriggered(Command.DeleteAll, Dialogs, [this] { DeleteAll(); });
}

void HistoryPane::BuildLayout() {
    Text = new QLineEdit;
    Text->setObjectName(QStringLiteral("history_filter"));
    Text->setPlaceholderText(QStringLiteral("Filter: URL, file, status or request text"));
    Text->setClearButtonEnabled(true);
    Method = new QComboBox;
    Method->setObjectName(QStringLiteral("history_method"));
    Method->addItems(Methods);
    Status = new QComboBox;
    Status->setObjectName(QStringLiteral("history_status"));
    Status->addItems(Statuses);
    OpenFileOnly = new QCheckBox(QStringLiteral("Open file only"));
    OpenFileOnly->setObjectName(QStringLiteral("history_open_file_only"));
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(4, 4, 4, 0);
    filters->addWidget(Text, 1);
    filters->addWidget(Method);
    filters->addWidget(Status);
    filters->addWidget(OpenFileOnly);

    Model = new HistoryModel(this);
    View = new QTreeView;
    View->setObjectName(QStringLiteral("history_list"));
    View->setModel(Model);
    View->setRootIsDecorated(false);
    View->setUniformRowHeights(true);
    View->setAllColumnsShowFocus(true);
    View->setSelectionMode(QAbstractItemView::ExtendedSelection);
    View->setContextMenuPolicy(Qt::ActionsContextMenu);
    View->addActions(
        {Command.Open, Command.SendAgain, Command.Compare, Command.Delete, Command.DeleteAll});
    View->header()->setStretchLastSection(false);
    View->header()->setSectionResizeMode(HistoryModel::UrlColumn, QHeaderView::Stretch);
    View->setColumnWidth(HistoryModel::TimeColumn, 140);
    View->setColumnWidth(HistoryModel::MethodColumn, 60);
    View->setColumnWidth(HistoryModel::StatusColumn, 50);
    View->setColumnWidth(HistoryModel::OutcomeColumn, 170);

    auto* bar = new QToolBar;
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions(
        {Command.Open, Command.SendAgain, Command.Compare, Command.Delete, Command.DeleteAll});

    Problem = new QLabel;
    Problem->setObjectName(QStringLiteral("history_problem"));
    Problem->setWordWrap(true);
    Problem->setContentsMargins(6, 4, 6, 4);
    Problem->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(filters);
    layout->addWidget(bar);
    layout->addWidget(Problem);
    layout->addWidget(View, 1);

    const auto refresh = [this] { Guarded([this] { Refresh(); }); };
    connect(Text, &QLineEdit::textChanged, this, refresh);
    connect(Method, &QComboBox::currentIndexChanged, this, refresh);
    connect(Status, &QComboBox::currentIndexChanged, this, refresh);
    connect(OpenFileOnly, &QCheckBox::toggled, this, refresh);
    connect(View, &QTreeView::activated, Command.Open, &QAction::trigger);
    connect(View->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });
}

void HistoryPane::SetRecorder(HistoryRecorder* recorder) {
    if (Recorder != nullptr) {
        disconnect(Recorder, nullptr, this, nullptr);
    }
    Recorder = recorder;
    if (Recorder != nullptr) {
        const auto refresh = [this] { Guarded([this] { Refresh(); }); };
        connect(Recorder, &HistoryRecorder::Opened, this, refresh);
        connect(Recorder, &HistoryRecorder::Recorded, this, refresh);
        connect(Recorder, &HistoryRecorder::TurnedOff, this, &HistoryPane::ShowProblem);
    }
    Refresh();
}

void HistoryPane::SetProjectFolder(const QString& folder) {
    ProjectFolder = folder;
    Refresh();
}

void HistoryPane::SetOpenFile(const QString& file) {
    OpenFile = file;
    if (OpenFileOnly->isChecked()) {
        Refresh();
    }
}

std::shared_ptr<HistoryStore> HistoryPane::Database() const {
    return Recorder != nullptr ? Recorder->Store() : nullptr;
}

void HistoryPane::ShowProblem(const QString& text) {
    Problem->setText(text);
    Problem->setVisible(!text.isEmpty());
}

void HistoryPane::Refresh() {
    const std::shared_ptr<HistoryStore> store = Database();
    if (store == nullptr) {
        Model->SetRows({}, ProjectFolder);
        ShowProblem(Recorder == nullptr
                        ? QStringLiteral("History is off: turn it on with View > Keep History.")
                        : Recorder->Problem());
        UpdateCommands();
        return;
    }
    HistoryFilter filter;
    filter.ProjectFolder = ProjectFolder.toStdString();
    filter.Text = Text->text().toStdString();
    if (Method->currentIndex() > 0) {
        filter.Method = Method->currentText().toStdString();
    }
    filter.Status = StatusRangeOf(Status->currentIndex());
    if (OpenFileOnly->isChecked()) {
        filter.File = OpenFile.toStdString();
    }
    auto listed = store->List(filter);
    if (auto* problem = std::get_if<std::string>(&listed)) {
        Model->SetRows({}, ProjectFolder);
        ShowProblem(QString::fromStdString(*problem));
    } else {
        Model->SetRows(std::move(std::get<std::vector<HistorySummary>>(listed)), ProjectFolder);
        ShowProblem({});
    }
    UpdateCommands();
}

std::vector<HistoryEntry> HistoryPane::LastTwoOf(const QString& file) const {
    const std::shared_ptr<HistoryStore> store = Database();
    if (store == nullptr) {
        return {};
    }
    HistoryFilter filter;
    filter.ProjectFolder = ProjectFolder.toStdString();
    filter.File = file.toStdString();
    filter.Limit = 2;
    auto listed = store->List(filter);
    std::vector<HistoryEntry> entries;
    if (auto* rows = std::get_if<std::vector<HistorySummary>>(&listed)) {
        for (const HistorySummary& row : *rows) {
            if (std::optional<HistoryEntry> entry = store->Load(row.Id)) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    return entries;
}

std::vector<std::int64_t> HistoryPane::SelectedIds() const {
    std::vector<std::int64_t> ids;
    for (const QModelIndex& index : View->selectionModel()->selectedRows()) {
        ids.push_back(Model->Row(index.row()).Id);
    }
    return ids;
}

std::optional<HistoryEntry> HistoryPane::LoadSelected() {
    const QModelIndex current = View->currentIndex();
    const std::shared_ptr<HistoryStore> store = Database();
    if (!current.isValid() || store == nullptr) {
        return std::nullopt;
    }
    std::optional<HistoryEntry> entry = store->Load(Model->Row(current.row()).Id);
    if (!entry) {
        emit StatusMessage(QStringLiteral("This history entry is gone"));
        Refresh();
    }
    return entry;
}

void HistoryPane::CompareSelected() {
    std::vector<std::int64_t> ids = SelectedIds();
    const std::shared_ptr<HistoryStore> store = Database();
    if (ids.size() != 2 || store == nullptr) {
        return;
    }
    // Ids grow with time: the smaller one is the older answer.
    std::sort(ids.begin(), ids.end());
    std::optional<HistoryEntry> older = store->Load(ids[0]);
    std::optional<HistoryEntry> newer = store->Load(ids[1]);
    if (!older || !newer) {
        emit StatusMessage(QStringLiteral("This history entry is gone"));
        Refresh();
        return;
    }
    emit CompareRequested(*older, *newer);
}

void HistoryPane::DeleteSelected() {
    const std::shared_ptr<HistoryStore> store = Database();
    if (store == nullptr) {
        return;
    }
    for (const std::int64_t id : SelectedIds()) {
        if (const std::string problem = store->Delete(id); !problem.empty()) {
            Dialogs.ShowError(QString::fromStdString(problem));
            break;
        }
    }
    Refresh();
}

void HistoryPane::DeleteAll() {
    const std::shared_ptr<HistoryStore> store = Database();
    if (store == nullptr || Model->rowCount() == 0 ||
        !Dialogs.Confirm(QStringLiteral("Delete every history entry of this project?"))) {
        return;
    }
    if (const std::string problem = store->DeleteAll(ProjectFolder.toStdString());
        !problem.empty()) {
        Dialogs.ShowError(QString::fromStdString(problem));
    }
    Refresh();
}

void HistoryPane::UpdateCommands() {
    const int selected =
        View != nullptr ? static_cast<int>(View->selectionModel()->selectedRows().size()) : 0;
    Command.Open->setEnabled(selected >= 1);
    Command.SendAgain->setEnabled(selected >= 1);
    Command.Compare->setEnabled(selected == 2);
    Command.Delete->setEnabled(selected >= 1);
    Command.DeleteAll->setEnabled(Model != nullptr && Model->rowCount() > 0);
}
