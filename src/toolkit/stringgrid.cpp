#include "toolkit/stringgrid.h"

#include "toolkit/graphics.h"
#include "toolkit/grid/gridaccessible.h"
#include "toolkit/grid/gridannouncer.h"
#include "toolkit/grid/gridnavigation.h"
#include "toolkit/grid/gridpainter.h"
#include "toolkit/grid/headerdrag.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <QContextMenuEvent>

#include <algorithm>

StringGrid::StringGrid(QWidget *parent)
    : QAbstractScrollArea(parent), m_painter(std::make_unique<GridPainter>(*this)),
      m_editorHost(std::make_unique<CellEditorHost>(this, viewport())),
      m_drag(std::make_unique<HeaderDrag>(*this)),
      m_announcer(std::make_unique<GridAnnouncer>(*this))
{
    m_store.setChangeHandler([this](const QRect &cells) { cellsChanged(cells); });
    connect(m_editorHost.get(), &CellEditorHost::textEdited, this, [this](const QString &text) {
        // The cell holds exactly what has been typed so far.
        m_store.setText(m_curCol, m_curRow, text);
    });
    connect(m_editorHost.get(), &CellEditorHost::navigationKey, this,
            &StringGrid::handleNavigationKey);
    connect(m_editorHost.get(), &CellEditorHost::lookChanged, this, &StringGrid::repaintAll);
    connect(m_editorHost.get(), &CellEditorHost::closed, this, &StringGrid::editorClosed);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);

    invalidateLook();
    updateScrollBars();
}

StringGrid::~StringGrid() = default;

StringGrid::GlyphCacheUse StringGrid::glyphCacheUse() const
{
    return {m_painter->glyphCount(), m_painter->glyphBytes()};
}

// ---------------------------------------------------------------------------------------------
// Changed cells

void StringGrid::cellsChanged(const QRect &cells)
{
    if (!cells.intersects(QRect(0, 0, m_colCount, m_rowCount)))
        return;
    // The open editor shows what the cell holds, at once.
    if (cells.contains(m_curCol, m_curRow) && isEditing())
        m_editorHost->showText(m_store.text(m_curCol, m_curRow));
    // A board routine reports its whole pass at once: its area goes to the paint system now.
    // Single writes come by the thousand (a memory read), so their area waits for the end of
    // the command.
    if (cells.width() > 1 || cells.height() > 1) {
        flushDirty();
    } else if (!m_flushPending) {
        m_flushPending = true;
        QMetaObject::invokeMethod(this, &StringGrid::flushDirty, Qt::QueuedConnection);
    }
}

void StringGrid::flushDirty()
{
    m_flushPending = false;
    const CellChanges &changes = m_store.changes();
    if (changes.isEmpty())
        return;
    if (QAccessible::isActive())
        m_announcer->cellsChanged(changes);
    m_painter->cellsChanged(changes);
    m_store.clearChanges();
}

void StringGrid::repaintAll()
{
    m_painter->repaintAll();
}

// ---------------------------------------------------------------------------------------------
// Extent and look

void StringGrid::setColCount(int count)
{
    count = std::max(count, 2);
    if (count == m_colCount)
        return;
    m_colCount = count;
    const int oldCurrent = m_curCol;
    if (m_curCol >= m_colCount) {
        closeEditor();
        m_curCol = m_colCount - 1;
    }
    updateScrollBars();
    ensureVisible(m_curCol, m_curRow);
    placeEditor();
    repaintAll();
    m_announcer->extentChanged();
    if (m_curCol != oldCurrent)
        m_announcer->currentCellMoved(oldCurrent, m_curRow);
}

void StringGrid::setRowCount(int count)
{
    count = std::max(count, 2);
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    const int oldCurrent = m_curRow;
    if (m_curRow >= m_rowCount) {
        closeEditor();
        m_curRow = m_rowCount - 1;
    }
    updateScrollBars();
    ensureVisible(m_curCol, m_curRow);
    placeEditor();
    repaintAll();
    m_announcer->extentChanged();
    if (m_curRow != oldCurrent)
        m_announcer->currentCellMoved(m_curCol, oldCurrent);
}

void StringGrid::setDefaultColWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_colWidth)
        return;
    m_colWidth = width;
    invalidateLook();
}

void StringGrid::setDefaultRowHeight(int height)
{
    height = std::max(height, 0);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    invalidateLook();
}

void StringGrid::setFontFamily(const QString &family)
{
    m_fontFamily = family;
    invalidateLook();
}

void StringGrid::setFontHeight(int height)
{
    m_fontHeight = height;
    invalidateLook();
}

int StringGrid::fontSize() const
{
    return FontMetrics::sizeFromHeight(m_fontHeight);
}

void StringGrid::setFontSize(int size)
{
    setFontHeight(FontMetrics::heightFromSize(size));
}

void StringGrid::setFontColor(const QColor &color)
{
    m_fontColor = color;
    invalidateLook();
}

QFont StringGrid::cellFont() const
{
    return FontMetrics::makeFont(m_fontFamily, m_fontHeight);
}

void StringGrid::styleEditor()
{
    m_editorHost->setLook(cellFont(), palette().color(QPalette::Base), m_fontColor);
}

void StringGrid::invalidateLook()
{
    m_painter->lookChanged();
    styleEditor();
    updateScrollBars();
    placeEditor();
    repaintAll();
}

// ---------------------------------------------------------------------------------------------
// Geometry. Column 0 sits at the left edge; the scrollable columns follow from leftCol(). Every
// column is DefaultColWidth wide plus one pixel of grid line; rows likewise.

int StringGrid::leftCol() const
{
    return 1 + horizontalScrollBar()->value();
}

int StringGrid::topRow() const
{
    return 1 + verticalScrollBar()->value();
}

int StringGrid::visibleCols() const
{
    const int pitch = m_colWidth + 1;
    return std::max(1, (viewport()->width() - pitch) / pitch);
}

int StringGrid::visibleRows() const
{
    const int pitch = m_rowHeight + 1;
    return std::max(1, (viewport()->height() - pitch) / pitch);
}

QRect StringGrid::cellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return QRect();
    int x = 0;
    int y = 0;
    if (col > 0) {
        if (col < leftCol())
            return QRect();
        x = (m_colWidth + 1) * (1 + col - leftCol());
    }
    if (row > 0) {
        if (row < topRow())
            return QRect();
        y = (m_rowHeight + 1) * (1 + row - topRow());
    }
    if (x >= viewport()->width() || y >= viewport()->height())
        return QRect();
    return QRect(x, y, m_colWidth, m_rowHeight);
}

bool StringGrid::cellAt(const QPoint &pos, int *col, int *row) const
{
    if (pos.x() < 0 || pos.y() < 0)
        return false;
    const int cx = pos.x() / (m_colWidth + 1);
    const int cy = pos.y() / (m_rowHeight + 1);
    const int c = cx == 0 ? 0 : leftCol() + cx - 1;
    const int r = cy == 0 ? 0 : topRow() + cy - 1;
    if (c >= m_colCount || r >= m_rowCount)
        return false;
    *col = c;
    *row = r;
    return true;
}

void StringGrid::updateScrollBars()
{
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    const int cols = visibleCols();
    const int rows = visibleRows();
    h->setPageStep(cols);
    v->setPageStep(rows);
    h->setRange(0, std::max(0, m_colCount - 1 - cols));
    v->setRange(0, std::max(0, m_rowCount - 1 - rows));
}

void StringGrid::ensureVisible(int col, int row)
{
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    if (col >= 1) {
        if (col < leftCol())
            h->setValue(col - 1);
        else if (col >= leftCol() + visibleCols())
            h->setValue(col - visibleCols());
    }
    if (row >= 1) {
        if (row < topRow())
            v->setValue(row - 1);
        else if (row >= topRow() + visibleRows())
            v->setValue(row - visibleRows());
    }
}

QSize StringGrid::sizeHint() const
{
    return QSize((m_colWidth + 1) * std::min(m_colCount, 25),
                 (m_rowHeight + 1) * std::min(m_rowCount, 25));
}

void StringGrid::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        invalidateLook(); // the cached glyphs carry the cell colour
}

void StringGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeEditor();
}

void StringGrid::scrollContentsBy(int, int)
{
    placeEditor();
    repaintAll();
}

bool StringGrid::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    // The current cell's colours come from the palette's active, inactive or disabled group, and
    // Qt repaints when those differ: such a repaint is no paint of changed cells.
    case QEvent::EnabledChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        m_painter->markAllStale();
        break;
    case QEvent::ScreenChangeInternal: // perhaps another pixel ratio
        invalidateLook();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void StringGrid::paintEvent(QPaintEvent *event)
{
    m_painter->paint(event, m_drag->dropMark());
}

// ---------------------------------------------------------------------------------------------
// Moving rows and columns: the store moves the texts.

void StringGrid::moveRow(int from, int to)
{
    m_store.moveRow(from, to);
    repaintAll();
    emit linesMoved();
}

void StringGrid::moveColumn(int from, int to)
{
    m_store.moveColumn(from, to);
    repaintAll();
    emit linesMoved();
}

// ---------------------------------------------------------------------------------------------
// Current cell and editing

void StringGrid::setCurrentCell(int col, int row)
{
    col = std::clamp(col, 1, m_colCount - 1);
    row = std::clamp(row, 1, m_rowCount - 1);
    const int oldCol = m_curCol;
    const int oldRow = m_curRow;
    const bool moved = col != oldCol || row != oldRow;
    if (moved) {
        closeEditor();
        m_curCol = col;
        m_curRow = row;
    }
    ensureVisible(col, row);
    placeEditor();
    repaintAll();
    if (moved)
        m_announcer->currentCellMoved(oldCol, oldRow);
}

void StringGrid::openEditor(CellEditorHost::Open mode)
{
    ensureVisible(m_curCol, m_curRow);
    placeEditor();
    m_editorHost->open(mode, m_store.text(m_curCol, m_curRow));
    repaintAll();
    emit editorOpened();
}

void StringGrid::closeEditor()
{
    m_editorHost->close();
}

void StringGrid::placeEditor()
{
    m_editorHost->place(cellRect(m_curCol, m_curRow), QSize(m_colWidth, m_rowHeight));
}

bool StringGrid::handleNavigationKey(QKeyEvent *event)
{
    const std::optional<QPoint> to =
        navigationTarget(event, QPoint(m_curCol, m_curRow), m_colCount, m_rowCount, visibleRows());
    if (to)
        setCurrentCell(to->x(), to->y());
    return to.has_value();
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    if (handleNavigationKey(event))
        return;
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        requestMenuAtCurrentCell();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openEditor(CellEditorHost::Open::SelectAll);
        return;
    case Qt::Key_F2:
        openEditor(CellEditorHost::Open::CaretAtEnd);
        return;
    case Qt::Key_Escape:
        return;
    case Qt::Key_Backspace:
        break;
    default:
        if (!CellEditorHost::isTypedCharacter(event)) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    // A typed character or Backspace replaces the whole text. The editor is told what to do
    // rather than sent the key: a key it does not take would come back here.
    openEditor(CellEditorHost::Open::SelectAll);
    if (event->key() == Qt::Key_Backspace)
        editor()->backspace();
    else
        editor()->insert(event->text());
}

void StringGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    repaintAll();
    m_announcer->gridFocused();
}

void StringGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    cancelDrag();
    repaintAll();
}

bool StringGrid::focusNextPrevChild(bool next)
{
    // Tab leaves the grid as a whole; the cell editor is part of the grid.
    QWidget *w = this;
    while (true) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return false;
        if (isAncestorOf(w) || w->window() != window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()) && w->isEnabled())
            break;
    }
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse: a click selects a playing cell (and edits it when it is already current); a press on a
// header cell starts moving its row or column.

void StringGrid::requestMenuAtCurrentCell()
{
    ensureVisible(m_curCol, m_curRow);
    const QRect cell = cellRect(m_curCol, m_curRow);
    emit menuRequested(viewport()->mapToGlobal(cell.isEmpty() ? QPoint() : cell.bottomLeft()),
                       true);
}

// A context menu event of the viewport comes here with the viewport's coordinates.
void StringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        requestMenuAtCurrentCell();
        return;
    }
    int col = 0;
    int row = 0;
    if (!cellAt(event->pos(), &col, &row) || col == 0 || row == 0)
        return;
    setCurrentCell(col, row);
    emit menuRequested(event->globalPos(), false);
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press while a drag is under way means its release went elsewhere.
    cancelDrag();
    int col = 0;
    int row = 0;
    if (!cellAt(event->position().toPoint(), &col, &row))
        return;
    if (col == 0 && row == 0)
        return;
    if (col == 0 || row == 0) {
        closeEditor();
        m_drag->start(col, row);
        repaintAll();
        return;
    }
    if (col == m_curCol && row == m_curRow && !isEditing()) {
        openEditor(CellEditorHost::Open::SelectAll);
        return;
    }
    setCurrentCell(col, row);
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag->active()) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_drag->follow(event->position().toPoint());
    repaintAll();
}

void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drag->active() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_drag->finish(event->position().toPoint());
    repaintAll();
}

// A drag ends on a release of the left button. Where that release cannot come to the grid (the
// grid lost the focus: another control or window took it, the window was deactivated or hidden;
// or a new press shows that the release went elsewhere), the drag ends here and moves nothing.
// A press gives the grid the focus, so it holds the focus for the whole drag.
void StringGrid::cancelDrag()
{
    if (m_drag->cancel())
        repaintAll();
}
