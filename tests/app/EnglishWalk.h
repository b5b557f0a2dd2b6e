#pragma once
// Walks a window's widgets as an operator sees them and lists every text that is still
// English: window titles, labels, buttons, frames, tabs, column headings, menu entries,
// tool tips, accessible names and the texts a spin box puts around its number. Data (the
// log view, table cells, what an operator typed) is not looked at: it stays as it is.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStringList>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QWidget>

namespace entest {

// Words that stay as they are in Korean too: names of products and programs, the
// abbreviations the shop floor uses, the keys' names and units.
inline const QSet<QString>& KeptWords() {
    static const QSet<QString> words = {
        "ZorvCons", "Kolvar", "PG4UW", "PG", "UW", "ID", "IO", "I/O", "ZIF", "CSV", "SQL", "ODBC", "DB",
        "MQTT", "TCP", "IP", "PC", "USB", "COM", "Qt", "ms", "mm", "Hz", "DPH", "UPH", "OK", "NG", "Esc",
        "Ctrl", "Alt", "Shift", "Tab", "Del", "Enter", "Space", "PgUp", "PgDn", "Home", "End", "Ins",
        "Backspace", "Up", "Down", "Left", "Right", "Kim", "Jae", "won", "op", "Operator", "One", "hex",
        "eprj", "log", "ini", "iotrace", "ALM", "JamAtTheEgress", "dev", "tty", "ttyS", "ttyUSB", "dB",
        "kPa", "MPa", "bar", "Ver", "DI", "DO", "nn", "PGM", "msec", "kim", "CAP", "NUM", "SCRL", "UTF",
    };
    return words;
}

// A text is English when a word of two or more Latin letters is left after the kept ones
// (and the keys F1 to F12, file names and numbers) are taken out.
inline bool IsEnglish(const QString& text) {
    static const QRegularExpression fileName(QStringLiteral("[\\w.-]+\\.(?:ini|log|csv|db|iotrace|hex|json|eprj)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    static const QRegularExpression key(QStringLiteral("^F[0-9]{1,2}$"));
    // An INI key as the file has it: "[IO] Driver=sim".
    static const QRegularExpression iniKey(QStringLiteral("\\[\\w+\\]\\s*\\w+(?:=\\w+)?"));
    QString t = text;
    t.remove(fileName);
    t.remove(iniKey);
    // A quotation of the log (an alarm line) stays as the log has it.
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    t.remove(quoted);
    auto it = word.globalMatch(t);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        if (w.size() < 2 || KeptWords().contains(w) || key.match(w).hasMatch()) continue;
        bool hasDigit = false;
        for (QChar c : w) hasDigit = hasDigit || c.isDigit();
        if (hasDigit && w.size() <= 12) continue;  // a name with a number: DI12, Kolvar7100, g1a2b3c
        return true;
    }
    return false;
}

// What the operator reads of a text: the mnemonic "&" taken out, rich text as plain text.
inline QString Shown(const QString& text, bool rich = false) {
    QString t = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    t.replace(QRegularExpression(QStringLiteral("&(?=[^&\\s])")), QString());
    return t.trimmed();
}

inline QString Where(QObject* o) {
    QString path;
    for (QObject* p = o; p; p = p->parent()) {
        const QString part = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                       : p->objectName();
        path = path.isEmpty() ? part : part + "/" + path;
    }
    return path;
}

// Every English text under root (root included), one line each: what it says and where.
// `kept` names widgets (object names) whose texts stay English on purpose: the alarm line
// as the log shows it, the log itself.
inline QStringList EnglishTexts(QWidget* root, const QSet<QString>& kept = {}) {
    QStringList out;
    auto check = [&](QObject* o, const QString& what, const QString& text) {
        if (!text.isEmpty() && IsEnglish(text)) out << what + " \"" + text + "\" in " + Where(o);
    };
    auto actions = [&](auto&& self, QObject* owner, const QList<QAction*>& list, int depth) -> void {
        if (depth > 6) return;
        for (QAction* a : list) {
            if (a->isSeparator() || !a->isVisible()) continue;
            check(owner, QStringLiteral("entry"), Shown(a->text()));
            check(owner, QStringLiteral("entry tip"), a->toolTip() == Shown(a->text()) ? QString() : Shown(a->toolTip()));
            if (a->menu()) {
                check(a->menu(), QStringLiteral("menu title"), Shown(a->menu()->title()));
                self(self, a->menu(), a->menu()->actions(), depth + 1);
            }
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && !w->isVisibleTo(root) && !qobject_cast<QMenu*>(w)) continue;
        bool keptHere = false;
        for (QWidget* p = w; p && !keptHere; p = p->parentWidget()) keptHere = kept.contains(p->objectName());
        if (keptHere) continue;
        if (w->isWindow()) check(w, QStringLiteral("title"), w->windowTitle());
        check(w, QStringLiteral("name"), w->accessibleName());
        check(w, QStringLiteral("description"), w->accessibleDescription());
        check(w, QStringLiteral("tip"), Shown(w->toolTip(), Qt::mightBeRichText(w->toolTip())));
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, QStringLiteral("label"), Shown(l->text(), l->textFormat() == Qt::RichText ||
                                                                 (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) check(w, QStringLiteral("button"), Shown(b->text()));
        if (auto* g = qobject_cast<QGroupBox*>(w)) check(w, QStringLiteral("frame"), Shown(g->title()));
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                check(w, QStringLiteral("tab"), Shown(t->tabText(i)));
                check(w, QStringLiteral("tab tip"), t->tabToolTip(i));
            }
        if (auto* e = qobject_cast<QLineEdit*>(w)) check(w, QStringLiteral("placeholder"), e->placeholderText());
        if (auto* s = qobject_cast<QSpinBox*>(w)) {
            check(w, QStringLiteral("suffix"), s->suffix());
            check(w, QStringLiteral("prefix"), s->prefix());
            check(w, QStringLiteral("special"), s->specialValueText());
        }
        if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
            check(w, QStringLiteral("suffix"), s->suffix());
            check(w, QStringLiteral("prefix"), s->prefix());
        }
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i))
                    check(w, QStringLiteral("heading"), h->model()->headerData(i, h->orientation()).toString());
        if (auto* bar = qobject_cast<QMenuBar*>(w)) actions(actions, w, bar->actions(), 0);
        if (auto* bar = qobject_cast<QToolBar*>(w)) actions(actions, w, bar->actions(), 0);
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu) actions(actions, w, w->actions(), 0);
    }
    out.removeDuplicates();
    return out;
}

}  // namespace entest
