#include "toolkit/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint placeInside(const QRect &frame, const QRect &area)
{
    // Right and bottom first, so that a frame larger than the area ends on its left and top.
    const int x =
        std::max(std::min(frame.left(), area.left() + area.width() - frame.width()), area.left());
    const int y =
        std::max(std::min(frame.top(), area.top() + area.height() - frame.height()), area.top());
    return QPoint(x, y);
}

void placeOnScreen(QWidget *window, const QPoint &stated)
{
    // Before the window is framed its frame geometry is its client geometry.
    const QRect client = window->geometry();
    const QRect framed = window->frameGeometry();
    const QMargins frame =
        framed == client
            ? DesignFrame
            : QMargins(client.left() - framed.left(), client.top() - framed.top(),
                       framed.right() - client.right(), framed.bottom() - client.bottom());
    QScreen *screen = QGuiApplication::screenAt(stated);
    if (!screen)
        screen = window->screen();
    const QRect wanted(stated, client.size().grownBy(frame));
    window->move(screen ? placeInside(wanted, screen->availableGeometry()) : stated);
}
