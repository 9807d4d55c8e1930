#include "toolkit/stringgrid.h"

#include "toolkit/accessibility.h"
#include "toolkit/graphics.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
constexpr QRgb GridLineColor = qRgb(192, 192, 192);

bool isPrintableKey(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}
} // namespace

StringGrid::StringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    makeStringGridAccessible(this);
    m_store.setChangeHandler([this](const QRect &cells) { cellsChanged(cells); });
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

StringGrid::~StringGrid()
{
    // The focus moves while QWidget's destructor takes the children down, after this part of
    // the grid is gone.
    disconnect(m_focusWatch);
}

// ---------------------------------------------------------------------------------------------
// Changed cells

void StringGrid::cellsChanged(const QRect &cells)
{
    if (!cells.intersects(QRect(0, 0, m_colCount, m_rowCount)))
        return;
    // The open editor shows what the cell holds, at once.
    if (cells.contains(m_curCol, m_curRow) && isEditing())
        syncEditor();
    // A board routine reports its whole pass at once: its area goes to the paint system now.
    // Single writes come by the thousand (a memory read), so their area waits for the end of
    // the command.
    if (cells.width() > 1 || cells.height() > 1) {
        flushDirty();
    } else if (!m_flushPending) {
        m_flushPending = true;
        scheduleFlush();
    }
}

void StringGrid::syncEditor()
{
    if (!isEditing())
        return;
    const QString text = m_store.text(m_curCol, m_curRow);
    // The editor's own typing is in the store already; a text that differs came from a command.
    // It is selected, as when the editor opens with Enter, so that the next key replaces it: a
    // character typed after a step's " " would otherwise make " X".
    if (m_editor->text() != text) {
        m_settingEditorText = true;
        m_editor->setText(text);
        m_settingEditorText = false;
        m_editor->selectAll();
    }
}

void StringGrid::scheduleFlush()
{
    QMetaObject::invokeMethod(this, &StringGrid::flushDirty, Qt::QueuedConnection);
}

void StringGrid::flushDirty()
{
    m_flushPending = false;
    const CellChanges &changes = m_store.changes();
    if (changes.isEmpty())
        return;
    if (QAccessible::isActive())
        announceChanged(changes);
    if (!m_glyphs.isEmpty() && !m_store.holdsTexts())
        dropGlyphs();
    if (!viewport()->isVisible() || !viewport()->updatesEnabled()) {
        // Nothing gets painted now; whatever paints next paints whole.
        m_store.clearChanges();
        m_unpainted.clear();
        m_cellsArea = QRegion();
        m_allStale = true;
        return;
    }
    // Cells beyond the dense part of the store are known by their bounding rectangle only.
    const bool far = !changes.farBounds().isEmpty();
    QRegion area = changedArea(changes);
    m_unpainted.merge(changes);
    m_store.clearChanges();
    if (far) {
        repaintAll();
        return;
    }
    if (area.isEmpty())
        return;
    m_cellsArea += area;
    // A region of many pieces costs more to paint and to flush than its bounding rectangle.
    if (m_cellsArea.rectCount() > FewCells) {
        m_cellsArea = m_cellsArea.boundingRect();
        area = m_cellsArea;
    }
    viewport()->update(area);
}

// The viewport area of the changed cells that are shown: the cells one by one when there are a
// few, else their bounding rectangle.
QRegion StringGrid::changedArea(const CellChanges &changes) const
{
    const Shown s = shown();
    const QRect bounds = changes.bounds();
    // Shown rows of the dense part: the header row and top..top+rows-1.
    const int lastRow = std::min(s.top + s.rows - 1, DenseSize - 1);
    const RowBits shownRows = 1 | (rowsThrough(lastRow) & ~rowsThrough(s.top - 1));
    const int firstCol = std::max(s.left, bounds.left());
    const int lastCol = std::min({s.left + s.cols - 1, bounds.right(), DenseSize - 1});
    const auto forEachShownColumn = [&](auto visit) {
        if (bounds.left() == 0)
            visit(0, changes.rows(0) & shownRows);
        for (int c = firstCol; c <= lastCol; ++c)
            visit(c, changes.rows(c) & shownRows);
    };
    int count = 0;
    int colLo = INT_MAX, colHi = -1, rowLo = INT_MAX, rowHi = -1;
    forEachShownColumn([&](int col, RowBits rows) {
        if (!rows)
            return;
        count += rowCount(rows);
        colLo = std::min(colLo, col);
        colHi = std::max(colHi, col);
        rowLo = std::min(rowLo, lowestRow(rows));
        rowHi = std::max(rowHi, highestRow(rows));
    });
    if (count == 0)
        return QRegion();
    const QSize cell(m_colWidth, m_rowHeight);
    if (count > FewCells) {
        const QRect all(cellOrigin(colLo, rowLo, s),
                        cellOrigin(colHi, rowHi, s) + QPoint(cell.width() - 1, cell.height() - 1));
        return all & viewport()->rect();
    }
    QRegion few;
    forEachShownColumn([&](int col, RowBits rows) {
        forEachRow(rows, [&](int row) { few += QRect(cellOrigin(col, row, s), cell); });
    });
    return few & viewport()->rect();
}

void StringGrid::repaintAll()
{
    m_allStale = true;
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Assistive technology

void StringGrid::announceCurrentCell(int oldCol, int oldRow)
{
    if (!QAccessible::isActive())
        return;
    // As Qt's table view does: the new cell joins the selection, the old one leaves it.
    QAccessibleEvent added(this, QAccessible::SelectionAdd);
    added.setChild(cellIndex(m_curCol, m_curRow));
    QAccessible::updateAccessibility(&added);
    if (oldCol < m_colCount && oldRow < m_rowCount) {
        QAccessibleEvent removed(this, QAccessible::SelectionRemove);
        removed.setChild(cellIndex(oldCol, oldRow));
        QAccessible::updateAccessibility(&removed);
    }
    if (hasFocus())
        announceFocus();
}

void StringGrid::announceFocus()
{
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(cellIndex(m_curCol, m_curRow));
    QAccessible::updateAccessibility(&focus);
    m_focusAnnounced = true;
}

// One event for all the cells: the bounding rows and columns of the changed cells within the
// extent (a text written beyond it, which only its bounds would tell, is no cell of the table).
// The current cell, when it is one of them, is renamed too: a screen reader reads the new text
// of the cell it stands on.
void StringGrid::announceChanged(const CellChanges &changes)
{
    const QRect extent(0, 0, m_colCount, m_rowCount);
    QRect cells = changes.farBounds() & extent;
    const RowBits rows = 1 | rowsThrough(std::min(m_rowCount, DenseSize) - 1);
    const QRect bounds = changes.bounds();
    const int lastCol = std::min({m_colCount, DenseSize, bounds.right() + 1}) - 1;
    for (int c = std::max(0, bounds.left()); c <= lastCol; ++c) {
        if (const RowBits changed = changes.rows(c) & rows) {
            const int top = lowestRow(changed);
            cells |= QRect(c, top, 1, highestRow(changed) - top + 1);
        }
    }
    // The table holds the playing cells only, board cell (c, r) at table cell (c - 1, r - 1).
    const QRect table = (cells & QRect(1, 1, m_colCount - 1, m_rowCount - 1)).translated(-1, -1);
    if (table.isEmpty())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(table.top());
    event.setLastRow(table.bottom());
    event.setFirstColumn(table.left());
    event.setLastColumn(table.right());
    QAccessible::updateAccessibility(&event);
    const bool currentChanged = CellStore::inDense(m_curCol, m_curRow)
                                    ? hasRow(changes.rows(m_curCol), m_curRow)
                                    : cells.contains(m_curCol, m_curRow);
    if (currentChanged) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        renamed.setChild(cellIndex(m_curCol, m_curRow));
        QAccessible::updateAccessibility(&renamed);
    }
}

void StringGrid::announceExtent()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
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
    announceExtent();
    if (m_curCol != oldCurrent)
        announceCurrentCell(oldCurrent, m_curRow);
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
    announceExtent();
    if (m_curRow != oldCurrent)
        announceCurrentCell(m_curCol, oldCurrent);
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

// The cell editor is made when first needed: most runs of the grid never edit a cell.
LineEditor *StringGrid::ensureEditor()
{
    if (m_editor)
        return m_editor;
    m_editor = new LineEditor(viewport());
    m_editor->setObjectName(QStringLiteral("InplaceEditor"));
    m_editor->setFrame(false);
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_editor->setTextMargins(0, 1, 0, 0);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &LineEditor::textChanged, this, &StringGrid::editorTextChanged);
    // The editor stays open while the menu bar holds the focus (see the editor's FocusOut), and
    // the bar gives it back when its keyboard mode ends; another control of the window taking the
    // focus from the bar (a click) closes the editor, as taking it from the editor does.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (isEditing() && now && now != m_editor && now->window() == window() &&
                !qobject_cast<QMenuBar *>(now))
                closeEditor();
        });
    styleEditor();
    return m_editor;
}

void StringGrid::styleEditor()
{
    if (!m_editor)
        return;
    m_editor->setFont(cellFont());
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, m_fontColor);
    m_editor->setPalette(pal);
}

QFont StringGrid::cellFont() const
{
    return FontMetrics::makeFont(m_fontFamily, m_fontHeight);
}

void StringGrid::invalidateLook()
{
    for (QPixmap &p : m_codeGlyphs)
        p = QPixmap();
    for (QPixmap &p : m_blanks)
        p = QPixmap();
    dropGlyphs();
    m_furniture = QPixmap();
    m_furnitureKey = FurnitureKey();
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
        m_allStale = true;
        break;
    case QEvent::ScreenChangeInternal: // perhaps another pixel ratio
        invalidateLook();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Painting. The furniture (cell colour, header strips, grid lines) is one cached image of the
// viewport; over it go a cached glyph image for each cell whose text shows anything, the current
// cell's look and, while a header is dragged, the drop mark.

StringGrid::Shown StringGrid::shown() const
{
    Shown s;
    s.left = leftCol();
    s.top = topRow();
    const int pitchX = m_colWidth + 1;
    const int pitchY = m_rowHeight + 1;
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    s.cols = std::max(0, std::min(m_colCount - s.left, (vw - pitchX) / pitchX + 1));
    s.rows = std::max(0, std::min(m_rowCount - s.top, (vh - pitchY) / pitchY + 1));
    s.right = std::min(vw, pitchX * (1 + s.cols));
    s.bottom = std::min(vh, pitchY * (1 + s.rows));
    return s;
}

StringGrid::PaintContext StringGrid::paintContext() const
{
    PaintContext ctx;
    ctx.shown = shown();
    ctx.active = hasFocus() || (m_editor && m_editor->hasFocus());
    ctx.editing = isEditing();
    ctx.cellColor = palette().color(QPalette::Base);
    ctx.fixedColor = Colors::clBtnFace();
    return ctx;
}

QString StringGrid::shownPart(const QString &text) const
{
    QString shown = text.left(qsizetype(std::max(m_colWidth, 8)) * 2);
    if (shown.size() < text.size() && shown.back().isHighSurrogate())
        shown.chop(1);
    return shown;
}

QPixmap StringGrid::renderGlyph(const QString &shown) const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(std::max(m_colWidth, 1), std::max(m_rowHeight, 1)) * dpr);
    pm.setDevicePixelRatio(dpr);
    // Opaque on the cell colour: a plain copy when painted, no blending.
    pm.fill(palette().color(QPalette::Base));
    QPainter p(&pm);
    p.setFont(cellFont());
    p.setPen(m_fontColor);
    p.drawText(QRect(2, 2, m_colWidth, m_rowHeight),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    return pm;
}

const QPixmap &StringGrid::glyph(CellCode code, const QString &text)
{
    if (code != CellOther) {
        QPixmap &slot = m_codeGlyphs[code];
        if (slot.isNull())
            slot = renderGlyph(text);
        return slot;
    }
    const QString shown = shownPart(text);
    const auto it = m_glyphs.constFind(shown);
    if (it != m_glyphs.cend())
        return *it;
    QPixmap pm = renderGlyph(shown);
    // The image, the key's characters and the hash node around them.
    const qsizetype cost = qsizetype(pm.width()) * pm.height() * pm.depth() / 8 +
                           shown.size() * qsizetype(sizeof(QChar)) + 64;
    if (m_glyphs.size() >= MaxGlyphs || m_glyphBytes + cost > MaxGlyphBytes)
        dropGlyphs();
    m_glyphBytes += cost;
    return *m_glyphs.insert(shown, pm);
}

void StringGrid::dropGlyphs()
{
    m_glyphs = QHash<QString, QPixmap>();
    m_glyphBytes = 0;
}

const QPixmap &StringGrid::blank(bool fixed, const PaintContext &ctx)
{
    QPixmap &pm = m_blanks[fixed ? 1 : 0];
    if (pm.isNull()) {
        const qreal dpr = devicePixelRatioF();
        pm = QPixmap(QSize(std::max(m_colWidth, 1), std::max(m_rowHeight, 1)) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(fixed ? ctx.fixedColor : ctx.cellColor);
    }
    return pm;
}

const QPixmap &StringGrid::furniture(const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const FurnitureKey key{viewport()->size(),
                           m_colWidth,
                           m_rowHeight,
                           s.cols,
                           s.rows,
                           ctx.cellColor.rgba(),
                           ctx.fixedColor.rgba(),
                           devicePixelRatioF()};
    if (key == m_furnitureKey && !m_furniture.isNull())
        return m_furniture;
    m_furnitureKey = key;
    const int cw = m_colWidth;
    const int rh = m_rowHeight;
    m_furniture = QPixmap(key.size.expandedTo(QSize(1, 1)) * key.dpr);
    m_furniture.setDevicePixelRatio(key.dpr);
    QPainter p(&m_furniture);
    p.fillRect(QRect(QPoint(), key.size), ctx.cellColor);
    p.fillRect(QRect(0, 0, std::min(cw + 1, s.right), s.bottom), ctx.fixedColor);
    p.fillRect(QRect(0, 0, s.right, std::min(rh + 1, s.bottom)), ctx.fixedColor);
    // Grid lines as one-pixel rectangles: the raster engine fills those span by span, where a
    // pen would stroke a vertical line one pixel at a time.
    const QColor lineColor(GridLineColor);
    for (int i = 0; i < s.cols; ++i)
        p.fillRect(QRect((cw + 1) * (1 + i) + cw, rh + 1, 1, s.bottom - 1 - rh), lineColor);
    for (int j = 0; j < s.rows; ++j)
        p.fillRect(QRect(cw + 1, (rh + 1) * (1 + j) + rh, s.right - 1 - cw, 1), lineColor);
    return m_furniture;
}

// Whether this paint goes into the window's backing store, which keeps what earlier paints left
// there; render() and grab() paint into an image of their own.
bool StringGrid::paintsOnScreen(QPainter &p) const
{
    QBackingStore *store = window()->backingStore();
    return store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice();
}

// The part of a paint's region that has to be painted whole.
QRegion StringGrid::staleArea(const QRegion &region) const
{
    // The drop mark crosses cells.
    if (m_allStale || m_drag != Drag::None || placement() != m_paintedPlacement)
        return region;
    return region - m_cellsArea;
}

void StringGrid::screenPainted(const QRegion &region)
{
    m_cellsArea -= region;
    if (m_cellsArea.isEmpty())
        m_unpainted.clear();
    if ((QRegion(viewport()->rect()) - region).isEmpty())
        m_allStale = false;
    m_paintedPlacement = placement();
}

// What the backing store's pixels of the viewport depend on besides the cells: a resized window
// has a new backing store, and a viewport moved or resized in it finds other pixels there.
StringGrid::Placement StringGrid::placement() const
{
    return {window()->size(), viewport()->mapTo(window(), QPoint()), viewport()->size()};
}

void StringGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const PaintContext ctx = paintContext();
    const QRegion &region = event->region();
    if (!paintsOnScreen(p)) {
        paintWhole(p, region, ctx);
        return;
    }
    const QRegion stale = staleArea(region);
    paintWhole(p, stale, ctx);
    if (stale != region)
        paintChangedCells(p, ctx);
    screenPainted(region);
}

void StringGrid::paintWhole(QPainter &p, const QRegion &region, const PaintContext &ctx)
{
    if (region.rectCount() <= 1) {
        if (!region.isEmpty())
            paintArea(p, region.boundingRect(), ctx);
        return;
    }
    for (const QRect &r : region) {
        p.setClipRect(r);
        paintArea(p, r, ctx);
    }
    p.setClipping(false);
}

void StringGrid::paintArea(QPainter &p, const QRect &area, const PaintContext &ctx)
{
    p.drawPixmap(area.topLeft(), furniture(ctx), area);
    const Shown &s = ctx.shown;
    const int pitchX = m_colWidth + 1;
    const int pitchY = m_rowHeight + 1;
    // Shown columns and rows that meet the area; index 0 is the header.
    const int i0 = std::max(0, area.left() / pitchX - 1);
    const int i1 = std::min(s.cols, area.right() / pitchX);
    const int j0 = std::max(0, area.top() / pitchY - 1);
    const int j1 = std::min(s.rows, area.bottom() / pitchY);
    for (int i = i0; i <= i1; ++i) {
        const int col = i == 0 ? 0 : s.left + i - 1;
        for (int j = j0; j <= j1; ++j) {
            const int row = j == 0 ? 0 : s.top + j - 1;
            const QRect r(pitchX * i, pitchY * j, m_colWidth, m_rowHeight);
            if (r.intersects(area))
                paintCell(p, col, row, r, ctx, true);
        }
    }
    paintDragMark(p, s);
}

// The cells the store reported changed, each painted whole over what the backing store holds.
// Cells of the four codes take their images by the column's code words; texts that are no
// code, header cells and the current cell go through paintCell.
void StringGrid::paintChangedCells(QPainter &p, const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const QRect bounds = m_unpainted.bounds();
    if (bounds.isEmpty())
        return;
    const int lastRow = std::min(s.top + s.rows - 1, DenseSize - 1);
    const RowBits shownRows = rowsThrough(lastRow) & ~rowsThrough(s.top - 1);
    const QPixmap &live = glyph(CellLive, cellText(CellLive));
    const QPixmap &empty = blank(false, ctx);
    const QPixmap &birth = glyph(CellBirth, cellText(CellBirth));
    const QPixmap &death = glyph(CellDeath, cellText(CellDeath));
    const QSize size(m_colWidth, m_rowHeight);
    const int pitchY = m_rowHeight + 1;
    const auto paintColumn = [&](int col) {
        const RowBits rows = m_unpainted.rows(col) & (shownRows | 1);
        if (!rows)
            return;
        const CellStore::Column &k = m_store.column(col);
        // Header cells, the current cell and other texts go the whole way through paintCell.
        RowBits whole = col == 0 ? ~RowBits(0) : k.other() | 1;
        if (col == m_curCol && m_curRow < DenseSize)
            whole |= RowBits(1) << m_curRow;
        const int x = cellOrigin(col, 0, s).x();
        const int y0 = pitchY * (1 - s.top);
        // Top to bottom, as the image lies in memory.
        forEachRow(rows, [&](int row) {
            if (hasRow(whole, row)) {
                paintCell(p, col, row, QRect(cellOrigin(col, row, s), size), ctx, false);
                return;
            }
            const QPixmap &image = hasRow(k.live, row)    ? live
                                   : hasRow(k.empty, row) ? empty
                                   : hasRow(k.birth, row) ? birth
                                                          : death;
            p.drawPixmap(QPoint(x, y0 + pitchY * row), image);
        });
    };
    if (bounds.left() == 0)
        paintColumn(0);
    const int lastCol = std::min({s.left + s.cols - 1, bounds.right(), DenseSize - 1});
    for (int c = std::max(s.left, bounds.left()); c <= lastCol; ++c)
        paintColumn(c);
}

// One cell, whole: `onFurniture` says the furniture under it is painted already.
void StringGrid::paintCell(QPainter &p, int col, int row, const QRect &r, const PaintContext &ctx,
                           bool onFurniture)
{
    const bool current = col == m_curCol && row == m_curRow;
    if (current && !ctx.active && !ctx.editing) {
        paintCurrentHighlighted(p, col, row, r);
        return;
    }
    const CellCode code = m_store.code(col, row);
    const QString text = code == CellOther ? m_store.text(col, row) : QString();
    if (code == CellEmpty || (code == CellOther && text.isEmpty())) {
        // A blank image: on the raster engine a small opaque copy costs a third of a fill.
        if (!onFurniture)
            p.drawPixmap(r.topLeft(), blank(col == 0 || row == 0, ctx));
    } else {
        p.drawPixmap(r.topLeft(), glyph(code, code == CellOther ? text : cellText(code)));
    }
    // The current cell of the focused grid carries a dotted frame, whatever its text.
    if (current && ctx.active && !ctx.editing) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// The current cell of a grid without the focus: highlighted, its text drawn afresh.
void StringGrid::paintCurrentHighlighted(QPainter &p, int col, int row, const QRect &r)
{
    p.fillRect(r, palette().color(QPalette::Highlight));
    p.save();
    p.setClipRect(r);
    p.setFont(cellFont());
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               shownPart(m_store.text(col, row)));
    p.restore();
}

void StringGrid::paintDragMark(QPainter &p, const Shown &s)
{
    if (m_drag == Drag::None)
        return;
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (m_drag == Drag::Row) {
        const QRect r = cellRect(0, m_dragTo);
        if (!r.isEmpty()) {
            const int y = m_dragTo > m_dragFrom ? r.bottom() + 1 : r.top();
            p.drawLine(0, y, s.right, y);
        }
    } else {
        const QRect r = cellRect(m_dragTo, 0);
        if (!r.isEmpty()) {
            const int x = m_dragTo > m_dragFrom ? r.right() + 1 : r.left();
            p.drawLine(x, 0, x, s.bottom);
        }
    }
}
// ---------------------------------------------------------------------------------------------
// Moving rows and columns: the store moves the texts.

void StringGrid::moveRow(int from, int to)
{
    m_store.moveRow(from, to);
    repaintAll();
}

void StringGrid::moveColumn(int from, int to)
{
    m_store.moveColumn(from, to);
    repaintAll();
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
        announceCurrentCell(oldCol, oldRow);
}

bool StringGrid::isEditing() const
{
    return m_editor && m_editor->isVisible();
}

void StringGrid::openEditor(EditorOpen mode)
{
    ensureVisible(m_curCol, m_curRow);
    ensureEditor();
    m_settingEditorText = true;
    m_editor->setText(m_store.text(m_curCol, m_curRow));
    m_settingEditorText = false;
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (mode == EditorOpen::SelectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
    repaintAll();
}

void StringGrid::closeEditor()
{
    if (!isEditing() || m_closingEditor)
        return;
    m_closingEditor = true; // the editor's loss of the focus below brings us back here
    // The grid takes the focus before the editor hides: a focused editor that hides hands the
    // focus to the next control, which a screen reader would announce on the way back.
    if (m_editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_editor->hide();
    // The closed editor keeps no copy of the text nor its undo steps: the cell holds the text.
    m_settingEditorText = true;
    m_editor->setText(QString());
    m_settingEditorText = false;
    m_closingEditor = false;
    repaintAll();
}

void StringGrid::placeEditor()
{
    if (!m_editor)
        return;
    const QRect r = cellRect(m_curCol, m_curRow);
    if (r.isEmpty())
        m_editor->setGeometry(QRect(-m_colWidth - 10, -m_rowHeight - 10, m_colWidth, m_rowHeight));
    else
        m_editor->setGeometry(r);
}

void StringGrid::editorTextChanged(const QString &text)
{
    if (m_settingEditorText)
        return;
    // The cell holds exactly what has been typed so far.
    m_store.setText(m_curCol, m_curRow, text);
}

bool StringGrid::handleNavigationKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int col = m_curCol;
    int row = m_curRow;
    switch (event->key()) {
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
        row -= visibleRows();
        break;
    case Qt::Key_PageDown:
        row += visibleRows();
        break;
    case Qt::Key_Home:
        col = 1;
        if (ctrl)
            row = 1;
        break;
    case Qt::Key_End:
        col = m_colCount - 1;
        if (ctrl)
            row = m_rowCount - 1;
        break;
    default:
        return false;
    }
    setCurrentCell(col, row);
    return true;
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    if (handleNavigationKey(event))
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openEditor(EditorOpen::SelectAll);
        return;
    case Qt::Key_F2:
        openEditor(EditorOpen::CaretAtEnd);
        return;
    case Qt::Key_Escape:
        return;
    case Qt::Key_Backspace:
        break;
    default:
        if (!isPrintableKey(event)) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    // A typed character or Backspace replaces the whole text. The editor is told what to do
    // rather than sent the key: a key it does not take would come back here.
    openEditor(EditorOpen::SelectAll);
    if (event->key() == Qt::Key_Backspace)
        m_editor->backspace();
    else
        m_editor->insert(event->text());
}

bool StringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_editor || watched != m_editor)
        return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Every character of code 32 or above goes into the cell as typed, also those that a
        // line edit would refuse (C1 controls, unassigned code points, lone surrogates).
        if (isPrintableKey(key)) {
            m_editor->insert(key->text());
            return true;
        }
        const qsizetype len = m_editor->text().size();
        const int selStart =
            m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
        const int selEnd = m_editor->hasSelectedText() ? m_editor->selectionEnd() : selStart;
        // Left and Home leave the cell only from its left edge, Right and End from its right
        // edge, or when the whole text is selected.
        const bool leftSide = selStart == 0 && (selEnd == 0 || selEnd == len);
        const bool rightSide = selEnd == len && (selStart == 0 || selStart == selEnd);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            closeEditor();
            return true;
        case Qt::Key_Escape:
        case Qt::Key_F2:
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            handleNavigationKey(key);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Home:
            if (leftSide && !(key->modifiers() & Qt::ShiftModifier)) {
                handleNavigationKey(key);
                return true;
            }
            break;
        case Qt::Key_Right:
        case Qt::Key_End:
            if (rightSide && !(key->modifiers() & Qt::ShiftModifier)) {
                handleNavigationKey(key);
                return true;
            }
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Escape must not be taken by anyone: it does nothing while a cell is being edited.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A menu, the menu bar's keyboard mode (F10, a lone Alt) or a modal box takes the focus
        // for a while; the editor stays open for them.
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
            reason != Qt::ActiveWindowFocusReason)
            closeEditor();
        repaintAll();
    } else if (event->type() == QEvent::FocusIn) {
        repaintAll();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void StringGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    repaintAll();
    // Qt tells of the grid itself taking the focus right after this event; the current cell
    // follows as the focus once control is back in the event loop, unless a move of the current
    // cell announced it meanwhile.
    if (QAccessible::isActive()) {
        m_focusAnnounced = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && !m_focusAnnounced && QAccessible::isActive())
                    announceFocus();
            },
            Qt::QueuedConnection);
    }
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

int StringGrid::dropIndex(const QPoint &pos) const
{
    if (m_drag == Drag::Row) {
        const int pitch = m_rowHeight + 1;
        int row = pos.y() < pitch ? topRow() - 1 : topRow() + pos.y() / pitch - 1;
        return std::clamp(row, 1, m_rowCount - 1);
    }
    const int pitch = m_colWidth + 1;
    int col = pos.x() < pitch ? leftCol() - 1 : leftCol() + pos.x() / pitch - 1;
    return std::clamp(col, 1, m_colCount - 1);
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
        m_drag = col == 0 ? Drag::Row : Drag::Column;
        m_dragFrom = m_dragTo = col == 0 ? row : col;
        repaintAll();
        return;
    }
    if (col == m_curCol && row == m_curRow && !isEditing()) {
        openEditor(EditorOpen::SelectAll);
        return;
    }
    setCurrentCell(col, row);
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Dragging past an edge scrolls one step at a time.
    if (m_drag == Drag::Row) {
        if (pos.y() >= viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        else if (pos.y() < m_rowHeight + 1)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    } else {
        if (pos.x() >= viewport()->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
        else if (pos.x() < m_colWidth + 1)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
    }
    m_dragTo = dropIndex(pos);
    repaintAll();
}

void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const int to = dropIndex(event->position().toPoint());
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (to != m_dragFrom) {
        if (drag == Drag::Row)
            moveRow(m_dragFrom, to);
        else
            moveColumn(m_dragFrom, to);
    }
    repaintAll();
}

// A drag ends on a release of the left button. Where that release cannot come to the grid (the
// grid lost the focus: another control or window took it, the window was deactivated or hidden;
// or a new press shows that the release went elsewhere), the drag ends here and moves nothing.
// A press gives the grid the focus, so it holds the focus for the whole drag.
void StringGrid::cancelDrag()
{
    if (m_drag == Drag::None)
        return;
    m_drag = Drag::None;
    repaintAll();
}
