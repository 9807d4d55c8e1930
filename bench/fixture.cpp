/*
 * Prepares the program's main window for measurement, and saves and restores the cells of its
 * grid. A GridState holds one code per cell, taken from a grid, a soup or a list of live cells,
 * and writes them back through the grid's store. Window shows and activates the form, sets board,
 * cell and viewport sizes in that order, and only then attaches the paint meter. Waiting for a
 * paint compares the meter's count before and after pumping events.
 */
#include "fixture.h"

#include "reference.h"

#include <QApplication>
#include <QPaintEvent>

#include <cstdio>

GridState::GridState(const StringGrid &grid, int last) : m_last(last)
{
    m_codes.reserve(static_cast<std::size_t>(last) * last);
    // Columns outside, rows inside: this order must match the index (c - 1) * last + (r - 1) used
    // below. With last 24, column 2, row 3 is entry 26.
    for (int c = 1; c <= last; ++c)
        for (int r = 1; r <= last; ++r)
            m_codes.push_back(grid.store().code(c, r));
}

GridState::GridState(const Soup &soup, int last)
    : m_last(last), m_codes(static_cast<std::size_t>(last) * last, CellEmpty)
{
    // The soup must not extend past last: with last 24, row 25 of column 1 would land on row 1 of
    // column 2.
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            if (soup.alive(c, r))
                m_codes[(c - 1) * last + (r - 1)] = CellLive;
}

GridState GridState::blank(int last, std::initializer_list<std::pair<int, int>> live)
{
    GridState s;
    s.m_last = last;
    s.m_codes.assign(static_cast<std::size_t>(last) * last, CellEmpty);
    for (const auto &[c, r] : live)
        s.m_codes[(c - 1) * last + (r - 1)] = CellLive;
    return s;
}

void GridState::restore(StringGrid &grid) const
{
    // Writes empty cells as well as live ones, so nothing from the previous run survives in
    // columns and rows 1 to last. Index 0 is not touched.
    for (int c = 1; c <= m_last; ++c)
        for (int r = 1; r <= m_last; ++r)
            grid.store().setCode(c, r, code(c, r));
}

bool PaintMeter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        ++paints;
        // The rectangles of a region do not overlap, so no pixel counts twice within one paint
        // event.
        for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
            area += static_cast<qint64>(r.width()) * r.height();
    }
    // The base class returns false, which lets the widget still receive the event and paint.
    return QObject::eventFilter(watched, event);
}

Window::Window(int size, int cell, int fontHeight, QSize viewport) : grid(*form.StringGrid1)
{
    form.show();
    form.activateWindow();
    for (int i = 0; i < 100 && form.LastCol == 0; ++i)
        processEvents();
    if (form.LastCol == 0) {
        // Never seen so far; a late activation would clear the board in the middle of a run.
        std::fprintf(stderr, "warning: the main window was not activated, starting it by hand\n");
        form.FormActivate();
    }
    if (size != 25) {
        grid.setColCount(size);
        grid.setRowCount(size);
        // The highest index, not the count: 100 columns give 99. It has to fit int8_t, so size can
        // be at most 128.
        form.LastCol = form.LastRow = static_cast<std::int8_t>(size - 1);
        form.N8Click();
    }
    if (cell > 0) {
        grid.setDefaultColWidth(cell);
        grid.setDefaultRowHeight(cell);
        grid.setFontHeight(fontHeight);
    }
    processEvents();
    if (viewport.isValid()) {
        // The scroll bars come and go with the size, so the viewport may need a second try.
        for (int i = 0; i < 4 && grid.viewport()->size() != viewport; ++i) {
            // Resizes the form by what the viewport lacks: 640 wanted and 623 present makes it 17
            // pixels wider.
            form.resize(form.size() + (viewport - grid.viewport()->size()));
            processEvents();
        }
        if (grid.viewport()->size() != viewport)
            std::fprintf(stderr, "warning: grid viewport is %dx%d, not %dx%d\n",
                         grid.viewport()->width(), grid.viewport()->height(), viewport.width(),
                         viewport.height());
    }
    // Attached after the sizing so that its paints are not metered. Paints from the next call do
    // count, so readers should compare against an earlier value rather than expect zero.
    grid.viewport()->installEventFilter(&meter);
    processEvents();
}

void Window::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Window::pumpUntilPainted()
{
    const int before = meter.paints;
    // Gives up after 20 passes, so a change that causes no paint returns false instead of hanging.
    for (int i = 0; i < 20 && meter.paints == before; ++i)
        processEvents();
    return meter.paints != before;
}

qint64 Window::viewportArea() const
{
    // In the same unit as the meter's area: a 100x50 viewport is 5000, so a metered area of 10000
    // equals two full repaints.
    return static_cast<qint64>(grid.viewport()->width()) * grid.viewport()->height();
}
