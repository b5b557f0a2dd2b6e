/*
 * Builds the box once in its constructor: picture, centred text with the version from
 * zorv::kVersion, and an OK button that closes it through accept. Every widget has the dialog as
 * its parent, so Qt deletes them with it.
 */
#include "app/AboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/FormStyle.h"
#include "common/Version.h"

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutDialog");
    setWindowTitle(tr("About ZorvCons"));
    auto* lay = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(formstyle::LoadPicture(console::PIC_LOGO));
    logo->setAlignment(Qt::AlignCenter);
    lay->addWidget(logo);
    auto* text = new QLabel(tr("ZorvCons Version %1\nKolvar7100 control software").arg(zorv::kVersion), this);
    text->setAlignment(Qt::AlignCenter);
    lay->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    lay->addWidget(buttons);
}
