#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QStringList>

namespace tarnel::test {

// What keeps each command of the menu from being chosen by its access key: an entry
// without one, or one that another entry of the same menu has.
inline QStringList AccessKeyFaults(const QMenu& menu) {
    QStringList faults;
    QSet<QString> taken;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString key = QKeySequence::mnemonic(action->text()).toString();
        if (key.isEmpty())
            faults << action->text() + QStringLiteral(": no access key");
        else if (taken.contains(key))
            faults << action->text() + QStringLiteral(": ") + key + QStringLiteral(" twice");
        taken.insert(key);
    }
    return faults;
}

} // namespace tarnel::test
