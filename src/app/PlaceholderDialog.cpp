/*
 * Sets a one-line notice above a Close button; Close has the reject role in Qt, so the button box
 * emits rejected and the dialog ends through reject().
 */
#include "app/PlaceholderDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderDialog::PlaceholderDialog(QWidget* owner, const QString& title) : QDialog(owner) {
    setObjectName("PlaceholderDialog");
    setWindowTitle(title);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("%1 is not available in this version.").arg(title), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}
