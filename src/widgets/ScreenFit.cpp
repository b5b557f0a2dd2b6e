/*
 * Resizes a window first and moves it second, because the allowed positions depend on the final
 * size with its frame.
 */
#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace ui {

QSize WindowDecoration(const QWidget* window) {
    const QSize measured = window->frameGeometry().size() - window->geometry().size();
    // Before framing, both geometries are equal and the difference is empty. A frame that adds
    // nothing in one direction counts as empty too and gets the style's estimate.
    if (!measured.isEmpty()) return measured;
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window);
    return {2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 2 * border};
}

void FitToScreen(QWidget* window, QSize wanted) {
    QSize size = wanted.expandedTo(window->minimumSizeHint());
    QScreen* screen = window->screen();
    if (!screen) {
        window->resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize decoration = WindowDecoration(window);
    // Bounded after the minimum hint was applied, so on a small screen the screen wins.
    size = size.boundedTo(available.size() - decoration);
    window->resize(size);
    // pos() of a top-level window is its frame's top-left corner.
    const QSize outer = size + decoration;
    // An area 1920 wide from 0 and an outer width of 800 give 1120, so a window at 1500 moves to
    // 1120. The max keeps the upper bound from falling below the lower, which std::clamp requires.
    const int right = std::max(available.left(), available.left() + available.width() - outer.width());
    const int bottom = std::max(available.top(), available.top() + available.height() - outer.height());
    const int x = std::clamp(window->pos().x(), available.left(), right);
    const int y = std::clamp(window->pos().y(), available.top(), bottom);
    if (QPoint(x, y) != window->pos()) window->move(x, y);
}

}  // namespace ui
