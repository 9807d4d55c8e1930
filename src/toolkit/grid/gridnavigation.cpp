/*
 * Turns a key press into the cell it leads to by plain arithmetic on the current one, reading and
 * changing no grid state.
 */
#include "toolkit/grid/gridnavigation.h"

#include <QKeyEvent>

// The target is not clamped to the extent: Page Down from row 95 with a page of 10 gives 105,
// whatever `rows` is.
std::optional<QPoint> navigationTarget(const QKeyEvent *key, QPoint current, int cols, int rows,
                                       int page)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    int col = current.x();
    int row = current.y();
    switch (key->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    // Column 0 holds the row headers, so the first playing column is 1.
    case Qt::Key_Home:
        col = 1;
        if (ctrl)
            row = 1;
        break;
    case Qt::Key_End:
        col = cols - 1;
        if (ctrl)
            row = rows - 1;
        break;
    default:
        return std::nullopt;
    }
    return QPoint(col, row);
}
