#pragma once
// Top-level windows that stay on the screen at any display scaling: a window is never
// made larger than the screen's available area less the window manager's frame, and is
// moved back inside that area when it would stick out of it.
#include <QSize>

class QWidget;

namespace ui {

// The window manager's frame around a top-level window: as measured once the window has
// been framed, otherwise the style's title bar and borders (so a title bar is never
// pushed off the screen before its height is known).
QSize WindowDecoration(const QWidget* window);

// Resizes the window to wanted (at least its minimum size hint), bounded by the available
// area of its screen less the decoration, and moves it so that the framed window lies
// inside that area.
void FitToScreen(QWidget* window, QSize wanted);

}  // namespace ui
