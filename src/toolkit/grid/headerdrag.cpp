/*
 * Turns mouse positions during a header drag into a target index and, on release, into at most one
 * move call on the grid. The kind is the shared state: start() sets it, finish() and cancel()
 * clear it, and dropIndex() reads it to choose the axis, so follow() and finish() rely on a
 * start() before them. The drop mark shows the target that follow() stored last.
 */
#include "toolkit/grid/headerdrag.h"

#include "toolkit/stringgrid.h"

#include <QScrollBar>

#include <algorithm>
#include <utility>

void HeaderDrag::start(int col, int row)
{
    m_kind = col == 0 ? Kind::Row : Kind::Column;
    m_from = m_to = col == 0 ? row : col;
}

void HeaderDrag::follow(const QPoint &pos)
{
    // Dragging past an edge scrolls one step at a time.
    if (m_kind == Kind::Row) {
        QScrollBar *v = m_grid.verticalScrollBar();
        if (pos.y() >= m_grid.viewport()->height())
            v->setValue(v->value() + 1);
        else if (pos.y() < m_grid.DefaultRowHeight() + 1)
            v->setValue(v->value() - 1);
    } else {
        QScrollBar *h = m_grid.horizontalScrollBar();
        if (pos.x() >= m_grid.viewport()->width())
            h->setValue(h->value() + 1);
        else if (pos.x() < m_grid.DefaultColWidth() + 1)
            h->setValue(h->value() - 1);
    }
    // Taken after the scroll, since dropIndex() counts from the grid's first shown row or column.
    m_to = dropIndex(pos);
}

void HeaderDrag::finish(const QPoint &pos)
{
    // The index is found while m_kind still names the axis; the kind is cleared before the grid is
    // called, so active() is already false during the move.
    const int to = dropIndex(pos);
    const Kind kind = std::exchange(m_kind, Kind::None);
    if (to == m_from)
        return;
    if (kind == Kind::Row)
        m_grid.moveRow(m_from, to);
    else
        m_grid.moveColumn(m_from, to);
}

bool HeaderDrag::cancel()
{
    return std::exchange(m_kind, Kind::None) != Kind::None;
}

// The row or column under the mouse, the header's standing for the one before the first shown.
int HeaderDrag::dropIndex(const QPoint &pos) const
{
    if (m_kind == Kind::Row) {
        const int pitch = m_grid.DefaultRowHeight() + 1;
        const int top = m_grid.topRow();
        // With a pitch of 21 and top at 5, y = 50 gives 5 + 2 - 1 = 6, and y = 10, on the header,
        // gives 4.
        const int row = pos.y() < pitch ? top - 1 : top + pos.y() / pitch - 1;
        return std::clamp(row, 1, m_grid.RowCount() - 1);
    }
    const int pitch = m_grid.DefaultColWidth() + 1;
    const int left = m_grid.leftCol();
    const int col = pos.x() < pitch ? left - 1 : left + pos.x() / pitch - 1;
    return std::clamp(col, 1, m_grid.ColCount() - 1);
}

// The mark lies on the side of the target that the moved row or column will take.
std::optional<DropMark> HeaderDrag::dropMark() const
{
    if (m_kind == Kind::None)
        return std::nullopt;
    DropMark mark;
    if (m_kind == Kind::Row) {
        mark.orientation = Qt::Horizontal;
        if (const QRect r = m_grid.cellRect(0, m_to); !r.isEmpty())
            mark.at = m_to > m_from ? r.bottom() + 1 : r.top();
    } else {
        mark.orientation = Qt::Vertical;
        if (const QRect r = m_grid.cellRect(m_to, 0); !r.isEmpty())
            mark.at = m_to > m_from ? r.right() + 1 : r.left();
    }
    return mark;
}
