#pragma once
// The button pictures of the work project dialog and the tube length and target dialog,
// drawn in code.
#include <QPixmap>

namespace programmer::ui {

enum class ButtonPicture {
    Apply,    // greyed, reading APPLY: nothing applied since the last listing
    Applied,  // reading APPLIED: the console took the work project
    Delete,
    Close,
    Update,   // the tube length and target dialog's Update
};

QPixmap DrawButtonPicture(ButtonPicture picture);

}  // namespace programmer::ui
