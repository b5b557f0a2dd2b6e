/*
 * Gathers one text line for each key whose write failed and shows them together in a single box,
 * or no box when nothing failed.
 */
#include "settings/ui/UnsavedKeys.h"

#include <cerrno>
#include <cstring>

#include "settings/IniFile.h"
#include "widgets/MessageBox.h"

namespace settings::ui {

void UnsavedKeys::Add(const char* section, const char* key) {
    // errno is copied before the string building, which may change it; a zero errno is reported as
    // EIO.
    const int error = errno;
    keys_.push_back(std::string("[") + section + "] " + key + " (" + std::strerror(error ? error : EIO) + ")");
}

std::string UnsavedKeys::Text() const {
    std::string text = "Not saved in " + ProfileFile().Path() + ":\n\n";
    for (const std::string& k : keys_) text += "    " + k + "\n";
    text += "\nThe new values are used until the program is closed;\nsave them again when the file can be written.         \n\n";
    return text;
}

void UnsavedKeys::Report(QWidget* owner) const {
    if (Empty()) return;
    ::ui::ShowMessage(owner, Text(), QT_TRANSLATE_NOOP("MessageBox", "SAVE ERROR"), ::ui::Icon::Exclamation);
}

}  // namespace settings::ui
