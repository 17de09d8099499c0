#include "window/commandaction.h"

#include <QIcon>
#include <QWidget>

QIcon ProgramIcon(const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

QAction* MakeCommand(QWidget* owner, const CommandSetup& setup) {
    auto* action = new QAction(setup.Caption, owner);
    action->setObjectName(QLatin1String(setup.Name));
    action->setToolTip(setup.Hint.isEmpty() ? QString(setup.Caption).remove(QLatin1Char('&'))
                                            : setup.Hint);
    action->setShortcut(setup.Shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    if (setup.Icon != nullptr) {
        action->setIcon(ProgramIcon(setup.Icon));
    }
    action->setEnabled(setup.Enabled);
    owner->addAction(action);
    return action;
}
