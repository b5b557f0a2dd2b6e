#include "widgets/SecretText.h"

#include <QLineEdit>

#include "common/Wipe.h"

namespace ui {

namespace {

// The whole allocated block of a Qt array, also the room before and after the text.
template <typename Pointer>
void WipeBlock(Pointer& d) {
    if (!d.isMutable()) return;
    auto* start = d.data() - d.freeSpaceAtBegin();
    secret::Wipe(start, static_cast<std::size_t>(d.allocatedCapacity()) * sizeof(*start));
}

}  // namespace

void WipeText(QString& s) {
    WipeBlock(s.data_ptr());
    s.clear();
}

void WipeText(QByteArray& s) {
    WipeBlock(s.data_ptr());
    s.clear();
}

void WipeEdit(QLineEdit& edit) {
    QString text = edit.text();  // shares the box's own buffer
    WipeText(text);
    edit.clear();
}

void SecretUtf8(const QString& text, std::string& out) {
    secret::Wipe(out);
    QByteArray utf8 = text.toUtf8();
    out.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    WipeText(utf8);
}

}  // namespace ui
