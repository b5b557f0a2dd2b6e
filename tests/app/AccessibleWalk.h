#pragma once
// Walks a window's accessibility tree as a screen reader or an AT-SPI test driver sees it
// and lists every control that such a reader could not name or read: a button, box, list,
// tab, menu entry, LED or bar without a name (a drop-down list: without a label), with a
// mnemonic "&" left in its name, named only after a frame that other controls share, or an
// indicator (LED, bar) that tells no state.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"

namespace a11ytest {

// The roles of what an operator works or reads: these must carry a name.
inline bool IsControl(QAccessible::Role r) {
    switch (r) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Tree:
        case QAccessible::PageTab:
        case QAccessible::MenuItem:
        case QAccessible::ProgressBar:
        case QAccessible::Indicator:
            return true;
        default:
            return false;
    }
}

// An indicator shows a state, which must be readable as text.
inline bool IsIndicator(QAccessibleInterface* a) {
    const QAccessible::Role r = a->role();
    if (r == QAccessible::ProgressBar || r == QAccessible::Indicator) return true;
    QObject* o = a->object();
    return dynamic_cast<CLed*>(o) || dynamic_cast<CProgressBar*>(o);
}

// The cells of a list and the entries of a closed drop-down are data, not controls.
inline bool HoldsData(QAccessible::Role r) {
    return r == QAccessible::List || r == QAccessible::Table || r == QAccessible::Tree ||
           r == QAccessible::ComboBox;
}

// A mnemonic mark: "&" before a letter, a digit or another "&". A lone "&" between words
// ("Remote & Serial") is what the operator reads on the screen.
inline bool HasMnemonic(const QString& name) {
    for (int i = 0; i + 1 < name.size(); ++i)
        if (name[i] == u'&' && (name[i + 1].isLetterOrNumber() || name[i + 1] == u'&')) return true;
    return false;
}

// Qt names a control without a name of its own after the frame it sits in; when several
// controls of one frame share that name, a reader cannot tell them apart.
inline QString FrameTitle(QAccessibleInterface* a) {
    for (QAccessibleInterface* p = a->parent(); p; p = p->parent())
        if (p->role() == QAccessible::Grouping) return p->text(QAccessible::Name).trimmed();
    return {};
}

inline QString Describe(QAccessibleInterface* a, const QString& path) {
    QObject* o = a->object();
    QString what = o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("(item)");
    if (o && !o->objectName().isEmpty()) what += " \"" + o->objectName() + "\"";
    return QStringLiteral("role %1, %2 in %3").arg(int(a->role())).arg(what, path);
}

// Every offender under root (root included), one line each. Hidden parts are skipped, as a
// reader skips them; the walk is bounded in depth and in the number of nodes.
inline QStringList Offenders(QWidget* root) {
    QStringList out;
    QMap<QString, QStringList> byFrameName;  // frame title -> controls named after it
    int nodes = 0;
    constexpr int kMaxDepth = 48;
    constexpr int kMaxNodes = 50000;
    auto walk = [&](auto&& self, QAccessibleInterface* a, const QString& path, int depth) -> void {
        if (!a || !a->isValid() || depth > kMaxDepth || ++nodes > kMaxNodes) return;
        if (a->state().invisible) return;
        QString name = a->text(QAccessible::Name).trimmed();
        // On Linux a drop-down list's name is the entry it shows; what it is for comes from
        // the label that names it (the label relation), which is what a reader announces.
        if (a->role() == QAccessible::ComboBox) {
            name.clear();
            const auto labels = a->relations(QAccessible::Label);
            if (!labels.isEmpty() && labels.first().first) name = labels.first().first->text(QAccessible::Name).trimmed();
        }
        const bool indicator = IsIndicator(a);
        if (IsControl(a->role()) || indicator) {
            if (name.isEmpty()) out << "no name: " + Describe(a, path);
            else if (HasMnemonic(name)) out << "\"&\" in \"" + name + "\": " + Describe(a, path);
            else if (name == FrameTitle(a)) byFrameName[name] << Describe(a, path);
        }
        if (indicator && a->text(QAccessible::Description).isEmpty() && a->text(QAccessible::Value).isEmpty())
            out << "no state: " + Describe(a, path);
        if (HoldsData(a->role())) return;
        const QString here = path + "/" + (name.isEmpty() ? QString::number(int(a->role())) : name);
        for (int i = 0; i < a->childCount(); ++i) self(self, a->child(i), here, depth + 1);
    };
    walk(walk, QAccessible::queryAccessibleInterface(root), QString(), 0);
    for (auto it = byFrameName.cbegin(); it != byFrameName.cend(); ++it)
        if (it->size() > 1)
            for (const QString& c : *it) out << "named only after its frame \"" + it.key() + "\": " + c;
    if (nodes > kMaxNodes) out << QStringLiteral("the walk stopped after %1 nodes").arg(kMaxNodes);
    return out;
}

}  // namespace a11ytest
