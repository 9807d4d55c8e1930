#pragma once

#include "toolkit/grid/gridpainter.h"

#include <optional>

class QPoint;
class StringGrid;

// Moving a row or a column by dragging its header cell: a press on the header starts it, the
// mouse's moves pick the place it goes (scrolling one step at a time past an edge), the release
// moves it there through the grid's moveRow() and moveColumn().
class HeaderDrag
{
public:
    explicit HeaderDrag(StringGrid &grid) : m_grid(grid) {}

    bool active() const { return m_kind != Kind::None; }
    // A press on the header cell (col, row), one of them 0 and the other not.
    void start(int col, int row);
    void follow(const QPoint &pos);
    // The release of the left button at `pos`.
    void finish(const QPoint &pos);
    // Ends a drag under way without moving anything; false when there was none.
    bool cancel();
    // Where the drop mark goes; nothing while no drag is under way.
    std::optional<DropMark> dropMark() const;

private:
    enum class Kind
    {
        None,
        Row,
        Column
    };
    int dropIndex(const QPoint &pos) const;

    StringGrid &m_grid;
    Kind m_kind = Kind::None;
    int m_from = 0;
    int m_to = 0;
};
