#include "window/scriptglobalsdialog.h"

#include "window/projectsession.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ScriptGlobalsDialog::ScriptGlobalsDialog(ProjectSession& session, QWidget* parent)
    : QDialog(parent), Session(session) {
    setObjectName(QStringLiteral("script_globals_dialog"));
    setWindowTitle(QStringLiteral("Script Globals"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* note = new QLabel(QStringLiteral(
        "Set by client.global.set in the request scripts of this project; they fill {{name}} "
        "in the later requests of the project."));
    note->setWordWrap(true);
    List = new QListWidget;
    List->setObjectName(QStringLiteral("script_globals_list"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    ClearButton = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ActionRole);
    ClearButton->setObjectName(QStringLiteral("script_globals_clear"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(List);
    layout->addWidget(buttons);
    resize(480, 320);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(ClearButton, &QPushButton::clicked, this, [this] { Session.ClearScriptGlobals(); });
    connect(&Session, &ProjectSession::ScriptGlobalsChanged, this, [this] { ShowGlobals(); });
    ShowGlobals();
}

void ScriptGlobalsDialog::ShowGlobals() {
    List->clear();
    for (const auto& [name, variable] : *Session.ScriptGlobals()) {
        List->addItem(QString::fromStdString(name + " = " + variable.Value));
    }
    ClearButton->setEnabled(List->count() > 0);
}
