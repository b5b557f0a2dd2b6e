#pragma once
// The work project dialog's button pictures, drawn in code.
#include <QPixmap>

namespace programmer::ui {

enum class ButtonPicture {
    Apply,    // greyed, reading APPLY: nothing applied since the last listing
    Applied,  // reading APPLIED: the console took the work project
    Delete,
    Close,
};

QPixmap DrawButtonPicture(ButtonPicture picture);

}  // namespace programmer::ui
