#pragma once
// The program's own pictures for the records dialogs, drawn in code: the login logo and
// the button bitmaps of the member page and the work report dialog.
#include <QIcon>
#include <QPixmap>

namespace records::ui {

QPixmap LoginLogo();  // 140 x 130

enum class ButtonArt { Add, Modify, Delete, Search, Print, Save };
QIcon ButtonIcon(ButtonArt art);

}  // namespace records::ui
