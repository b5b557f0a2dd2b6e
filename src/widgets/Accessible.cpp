#include "widgets/Accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <algorithm>

#include "widgets/CLed.h"
#include "widgets/CProgressBar.h"

namespace ui {

QString PlainText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" shows one "&"; a single "&" marks the mnemonic and is not read.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out.trimmed();
}

void NameAfter(QWidget* control, const QLabel* label) {
    if (!control || !label) return;
    // The buddy gives readers the label relation (all a drop-down list has on Linux, whose
    // name is the entry it shows); the name itself is set for every kind of control, since
    // lists and tables do not look for a buddy.
    if (label->parentWidget() == control->parentWidget()) const_cast<QLabel*>(label)->setBuddy(control);
    control->setAccessibleName(PlainText(label->text()));
}

void NameAs(QWidget* control, const QString& caption) {
    if (control) control->setAccessibleName(PlainText(caption));
}

namespace {

QString LedStateText(int state) {
    switch (state) {
        case CLed::LED_ON: return QCoreApplication::translate("CLed", "on");
        case CLed::LED_DIM: return QCoreApplication::translate("CLed", "dim");
        default: return QCoreApplication::translate("CLed", "off");
    }
}

// An LED: a picture of a lamp whose state is its description; lit reads as checked.
class LedInterface : public QAccessibleWidget {
public:
    explicit LedInterface(CLed* led) : QAccessibleWidget(led, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description || t == QAccessible::Value) return LedStateText(Led()->State());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Led()->State() == CLed::LED_ON;
        return s;
    }

private:
    CLed* Led() const { return static_cast<CLed*>(widget()); }
};

// A bar: its value and range, and the text it shows (a count of the tube's capacity).
class BarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BarInterface(CProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description || t == QAccessible::Value) return StateText();
        QString s = QAccessibleWidget::text(t);
        // The programming bar is named by its caption unless it was given a name.
        if (t == QAccessible::Name && s.isEmpty() && Bar()->orientation() == Qt::Horizontal) s = Bar()->Caption();
        return s;
    }

    QVariant currentValue() const override { return Bar()->GetPos(); }
    void setCurrentValue(const QVariant&) override {}  // it shows; nobody sets it by hand
    QVariant maximumValue() const override { return Bar()->Maximum(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    CProgressBar* Bar() const { return static_cast<CProgressBar*>(widget()); }
    QString StateText() const {
        const CProgressBar* b = Bar();
        if (b->Maximum() == 0) return QCoreApplication::translate("CProgressBar", "not in use");
        if (b->orientation() == Qt::Horizontal) return b->ComputeLook(b->size()).text;
        if (b->Kind() == 0) return QCoreApplication::translate("CProgressBar", "inactive");
        const int32_t pos = std::max(0, std::min(b->GetPos(), b->Maximum()));
        if (pos >= b->Maximum())
            return QCoreApplication::translate("CProgressBar", "%1 of %2, full").arg(pos).arg(b->Maximum());
        return QCoreApplication::translate("CProgressBar", "%1 of %2").arg(pos).arg(b->Maximum());
    }
};

QAccessibleInterface* IndicatorFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CLed")) {
        if (auto* led = qobject_cast<CLed*>(object)) return new LedInterface(led);
    } else if (className == QLatin1String("CProgressBar")) {
        if (auto* bar = qobject_cast<CProgressBar*>(object)) return new BarInterface(bar);
    }
    return nullptr;
}

}  // namespace

void InstallIndicatorAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&IndicatorFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace ui
