#pragma once
// Texts that held a password, in Qt's own strings and in the password boxes: wiped in
// place before their memory is given back (see common/Wipe.h), so that neither a later
// allocation nor a core dump finds the password.
#include <QByteArray>
#include <QString>
#include <string>

class QLineEdit;

namespace ui {

// Overwrites the whole buffer of s in place, without a copy: a buffer shared with another
// string (a box's own text) is wiped for both. s is then empty. Texts of the program's own
// (literals, which live in read-only memory) hold no typed secret and are left alone.
void WipeText(QString& s);
void WipeText(QByteArray& s);

// Wipes the box's text in its own buffer, then empties the box.
void WipeEdit(QLineEdit& edit);

// The UTF-8 form of a secret text into out (wiped first), leaving no other copy behind.
void SecretUtf8(const QString& text, std::string& out);

}  // namespace ui
