#pragma once

#include <QString>

class QWidget;

// Gives the top-level `window` its icon name, what panels and pagers show for a window where
// they show no title: Qt's window icon text (_NET_WM_ICON_NAME on X11) and, on X11, the legacy
// WM_ICON_NAME that Qt leaves unset, for the window managers that read only that one. Kept
// whenever the window's native window is created again.
void setIconName(QWidget *window, const QString &name);
