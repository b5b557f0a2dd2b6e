#pragma once
// The program's own pictures for the records dialogs, drawn in code: the login logo and
// the member page's button bitmaps.
#include <QIcon>
#include <QPixmap>

namespace records::ui {

QPixmap LoginLogo();  // 140 x 130

enum class ButtonArt { Add, Modify, Delete };
QIcon ButtonIcon(ButtonArt art);

}  // namespace records::ui
