#pragma once
// The setup sheet's own 16 x 16 tab icons, drawn in code: General, Times, Member.
#include <QIcon>

namespace settings::ui {

enum class TabArt { General, Times, Member };
QIcon TabIcon(TabArt art);

}  // namespace settings::ui
