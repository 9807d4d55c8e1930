#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The window frame the layouts were designed with: a 4-pixel border all round and a 23-pixel
// caption. It stands for a window's decoration until the window manager has framed the window.
inline constexpr QMargins DesignFrame{4, 27, 4, 4};

// Where a window's frame goes so that it lies inside `area`: where it fits, where it is; where
// not, moved by the least distance that brings it inside. A frame wider or taller than the area
// has its top or left edge on the area's, so that the caption and the menu stay reachable.
QPoint placeInside(const QRect &frame, const QRect &area);

// Moves the top-level `window` to `stated` (its frame's top-left corner), or, where its frame
// would reach out of the available area of the screen at that point (a panel, a screen smaller
// or more scaled than the layout's), inside it as placeInside() does.
void placeOnScreen(QWidget *window, const QPoint &stated);
