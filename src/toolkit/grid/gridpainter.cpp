#include "toolkit/grid/gridpainter.h"

#include "toolkit/graphics.h"
#include "toolkit/stringgrid.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

GridPainter::GridPainter(const StringGrid &grid) : m_grid(grid) {}

void GridPainter::lookChanged()
{
    for (QPixmap &p : m_codeGlyphs)
        p = QPixmap();
    for (QPixmap &p : m_blanks)
        p = QPixmap();
    dropGlyphs();
    m_furniture = QPixmap();
    m_furnitureKey = FurnitureKey();
    m_allStale = true;
}

void GridPainter::repaintAll()
{
    m_allStale = true;
    m_grid.viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Changed cells

void GridPainter::cellsChanged(const CellChanges &changes)
{
    if (!m_glyphs.isEmpty() && !m_grid.store().holdsTexts())
        dropGlyphs();
    QWidget *viewport = m_grid.viewport();
    if (!viewport->isVisible() || !viewport->updatesEnabled()) {
        // Nothing gets painted now; whatever paints next paints whole.
        m_unpainted.clear();
        m_cellsArea = QRegion();
        m_allStale = true;
        return;
    }
    // Cells beyond the dense part of the store are known by their bounding rectangle only.
    const bool far = !changes.farBounds().isEmpty();
    QRegion area = changedArea(changes);
    m_unpainted.merge(changes);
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
    viewport->update(area);
}

// The viewport area of the changed cells that are shown: the cells one by one when there are a
// few, else their bounding rectangle.
QRegion GridPainter::changedArea(const CellChanges &changes) const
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
    const QSize cell(m_grid.DefaultColWidth(), m_grid.DefaultRowHeight());
    const QRect viewport = m_grid.viewport()->rect();
    if (count > FewCells) {
        const QRect all(cellOrigin(colLo, rowLo, s),
                        cellOrigin(colHi, rowHi, s) + QPoint(cell.width() - 1, cell.height() - 1));
        return all & viewport;
    }
    QRegion few;
    forEachShownColumn([&](int col, RowBits rows) {
        forEachRow(rows, [&](int row) { few += QRect(cellOrigin(col, row, s), cell); });
    });
    return few & viewport;
}

// ---------------------------------------------------------------------------------------------
// What is shown

GridPainter::Shown GridPainter::shown() const
{
    Shown s;
    s.left = m_grid.leftCol();
    s.top = m_grid.topRow();
    const int pitchX = m_grid.DefaultColWidth() + 1;
    const int pitchY = m_grid.DefaultRowHeight() + 1;
    const int vw = m_grid.viewport()->width();
    const int vh = m_grid.viewport()->height();
    s.cols = std::max(0, std::min(m_grid.ColCount() - s.left, (vw - pitchX) / pitchX + 1));
    s.rows = std::max(0, std::min(m_grid.RowCount() - s.top, (vh - pitchY) / pitchY + 1));
    s.right = std::min(vw, pitchX * (1 + s.cols));
    s.bottom = std::min(vh, pitchY * (1 + s.rows));
    return s;
}

QPoint GridPainter::cellOrigin(int col, int row, const Shown &shown) const
{
    return QPoint(col == 0 ? 0 : (m_grid.DefaultColWidth() + 1) * (1 + col - shown.left),
                  row == 0 ? 0 : (m_grid.DefaultRowHeight() + 1) * (1 + row - shown.top));
}

GridPainter::PaintContext GridPainter::paintContext() const
{
    PaintContext ctx;
    ctx.shown = shown();
    const LineEditor *editor = m_grid.editor();
    ctx.active = m_grid.hasFocus() || (editor && editor->hasFocus());
    ctx.editing = m_grid.isEditing();
    ctx.cellColor = m_grid.palette().color(QPalette::Base);
    ctx.fixedColor = m_grid.palette().color(QPalette::Button);
    return ctx;
}

GridPainter::Placement GridPainter::placement() const
{
    const QWidget *window = m_grid.window();
    const QWidget *viewport = m_grid.viewport();
    return {window->size(), viewport->mapTo(window, QPoint()), viewport->size()};
}

// ---------------------------------------------------------------------------------------------
// Images

QFont GridPainter::cellFont() const
{
    return FontMetrics::makeFont(m_grid.fontFamily(), m_grid.fontHeight());
}

QString GridPainter::shownPart(const QString &text) const
{
    QString shown = text.left(qsizetype(std::max(m_grid.DefaultColWidth(), 8)) * 2);
    if (shown.size() < text.size() && shown.back().isHighSurrogate())
        shown.chop(1);
    return shown;
}

QPixmap GridPainter::renderGlyph(const QString &shown) const
{
    const int cw = m_grid.DefaultColWidth();
    const int rh = m_grid.DefaultRowHeight();
    const qreal dpr = m_grid.devicePixelRatioF();
    QPixmap pm(QSize(std::max(cw, 1), std::max(rh, 1)) * dpr);
    pm.setDevicePixelRatio(dpr);
    // Opaque on the cell colour: a plain copy when painted, no blending.
    pm.fill(m_grid.palette().color(QPalette::Base));
    QPainter p(&pm);
    p.setFont(cellFont());
    p.setPen(m_grid.fontColor());
    p.drawText(QRect(2, 2, cw, rh), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    return pm;
}

const QPixmap &GridPainter::glyph(CellCode code, const QString &text)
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
    if (m_glyphs.size() >= StringGrid::MaxGlyphs || m_glyphBytes + cost > StringGrid::MaxGlyphBytes)
        dropGlyphs();
    m_glyphBytes += cost;
    return *m_glyphs.insert(shown, pm);
}

void GridPainter::dropGlyphs()
{
    m_glyphs = QHash<QString, QPixmap>();
    m_glyphBytes = 0;
}

const QPixmap &GridPainter::blank(bool fixed, const PaintContext &ctx)
{
    QPixmap &pm = m_blanks[fixed ? 1 : 0];
    if (pm.isNull()) {
        const qreal dpr = m_grid.devicePixelRatioF();
        pm = QPixmap(
            QSize(std::max(m_grid.DefaultColWidth(), 1), std::max(m_grid.DefaultRowHeight(), 1)) *
            dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(fixed ? ctx.fixedColor : ctx.cellColor);
    }
    return pm;
}

const QPixmap &GridPainter::furniture(const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const int cw = m_grid.DefaultColWidth();
    const int rh = m_grid.DefaultRowHeight();
    const FurnitureKey key{m_grid.viewport()->size(),
                           cw,
                           rh,
                           s.cols,
                           s.rows,
                           ctx.cellColor.rgba(),
                           ctx.fixedColor.rgba(),
                           m_grid.devicePixelRatioF()};
    if (key == m_furnitureKey && !m_furniture.isNull())
        return m_furniture;
    m_furnitureKey = key;
    m_furniture = QPixmap(key.size.expandedTo(QSize(1, 1)) * key.dpr);
    m_furniture.setDevicePixelRatio(key.dpr);
    QPainter p(&m_furniture);
    p.fillRect(QRect(QPoint(), key.size), ctx.cellColor);
    p.fillRect(QRect(0, 0, std::min(cw + 1, s.right), s.bottom), ctx.fixedColor);
    p.fillRect(QRect(0, 0, s.right, std::min(rh + 1, s.bottom)), ctx.fixedColor);
    // Grid lines as one-pixel rectangles: the raster engine fills those span by span, where a
    // pen would stroke a vertical line one pixel at a time.
    const QColor lineColor(Colors::scheme().gridLines);
    for (int i = 0; i < s.cols; ++i)
        p.fillRect(QRect((cw + 1) * (1 + i) + cw, rh + 1, 1, s.bottom - 1 - rh), lineColor);
    for (int j = 0; j < s.rows; ++j)
        p.fillRect(QRect(cw + 1, (rh + 1) * (1 + j) + rh, s.right - 1 - cw, 1), lineColor);
    return m_furniture;
}

// ---------------------------------------------------------------------------------------------
// Painting

// Whether this paint goes into the window's backing store, which keeps what earlier paints left
// there; render() and grab() paint into an image of their own.
bool GridPainter::paintsOnScreen(QPainter &p) const
{
    QBackingStore *store = m_grid.window()->backingStore();
    return store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice();
}

// The part of a paint's region that has to be painted whole.
QRegion GridPainter::staleArea(const QRegion &region, bool dragging) const
{
    // The drop mark crosses cells.
    if (m_allStale || dragging || placement() != m_paintedPlacement)
        return region;
    return region - m_cellsArea;
}

void GridPainter::screenPainted(const QRegion &region)
{
    m_cellsArea -= region;
    if (m_cellsArea.isEmpty())
        m_unpainted.clear();
    if ((QRegion(m_grid.viewport()->rect()) - region).isEmpty())
        m_allStale = false;
    m_paintedPlacement = placement();
}

void GridPainter::paint(QPaintEvent *event, const std::optional<DropMark> &drop)
{
    QPainter p(m_grid.viewport());
    const PaintContext ctx = paintContext();
    const QRegion &region = event->region();
    if (!paintsOnScreen(p)) {
        paintWhole(p, region, ctx, drop);
        return;
    }
    const QRegion stale = staleArea(region, drop.has_value());
    paintWhole(p, stale, ctx, drop);
    if (stale != region)
        paintChangedCells(p, ctx);
    screenPainted(region);
}

void GridPainter::paintWhole(QPainter &p, const QRegion &region, const PaintContext &ctx,
                             const std::optional<DropMark> &drop)
{
    if (region.rectCount() <= 1) {
        if (!region.isEmpty())
            paintArea(p, region.boundingRect(), ctx, drop);
        return;
    }
    for (const QRect &r : region) {
        p.setClipRect(r);
        paintArea(p, r, ctx, drop);
    }
    p.setClipping(false);
}

void GridPainter::paintArea(QPainter &p, const QRect &area, const PaintContext &ctx,
                            const std::optional<DropMark> &drop)
{
    p.drawPixmap(area.topLeft(), furniture(ctx), area);
    const Shown &s = ctx.shown;
    const int cw = m_grid.DefaultColWidth();
    const int rh = m_grid.DefaultRowHeight();
    const int pitchX = cw + 1;
    const int pitchY = rh + 1;
    // Shown columns and rows that meet the area; index 0 is the header.
    const int i0 = std::max(0, area.left() / pitchX - 1);
    const int i1 = std::min(s.cols, area.right() / pitchX);
    const int j0 = std::max(0, area.top() / pitchY - 1);
    const int j1 = std::min(s.rows, area.bottom() / pitchY);
    for (int i = i0; i <= i1; ++i) {
        const int col = i == 0 ? 0 : s.left + i - 1;
        for (int j = j0; j <= j1; ++j) {
            const int row = j == 0 ? 0 : s.top + j - 1;
            const QRect r(pitchX * i, pitchY * j, cw, rh);
            if (r.intersects(area))
                paintCell(p, col, row, r, ctx, true);
        }
    }
    if (drop)
        paintDropMark(p, s, *drop);
}

// The cells the store reported changed, each painted whole over what the backing store holds.
// Cells of the four codes take their images by the column's code words; texts that are no
// code, header cells and the current cell go through paintCell.
void GridPainter::paintChangedCells(QPainter &p, const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const QRect bounds = m_unpainted.bounds();
    if (bounds.isEmpty())
        return;
    const CellStore &store = m_grid.store();
    const int curCol = m_grid.currentCol();
    const int curRow = m_grid.currentRow();
    const int lastRow = std::min(s.top + s.rows - 1, DenseSize - 1);
    const RowBits shownRows = rowsThrough(lastRow) & ~rowsThrough(s.top - 1);
    const QPixmap &live = glyph(CellLive, cellText(CellLive));
    const QPixmap &empty = blank(false, ctx);
    const QPixmap &birth = glyph(CellBirth, cellText(CellBirth));
    const QPixmap &death = glyph(CellDeath, cellText(CellDeath));
    const QSize size(m_grid.DefaultColWidth(), m_grid.DefaultRowHeight());
    const int pitchY = size.height() + 1;
    const auto paintColumn = [&](int col) {
        const RowBits rows = m_unpainted.rows(col) & (shownRows | 1);
        if (!rows)
            return;
        const CellStore::Column &k = store.column(col);
        // Header cells, the current cell and other texts go the whole way through paintCell.
        RowBits whole = col == 0 ? ~RowBits(0) : k.other() | 1;
        if (col == curCol && curRow < DenseSize)
            whole |= RowBits(1) << curRow;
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
void GridPainter::paintCell(QPainter &p, int col, int row, const QRect &r, const PaintContext &ctx,
                            bool onFurniture)
{
    const bool current = col == m_grid.currentCol() && row == m_grid.currentRow();
    if (current && !ctx.active && !ctx.editing) {
        paintCurrentHighlighted(p, col, row, r);
        return;
    }
    const CellStore &store = m_grid.store();
    const CellCode code = store.code(col, row);
    const QString text = code == CellOther ? store.text(col, row) : QString();
    if (code == CellEmpty || (code == CellOther && text.isEmpty())) {
        // A blank image: on the raster engine a small opaque copy costs a third of a fill.
        if (!onFurniture)
            p.drawPixmap(r.topLeft(), blank(col == 0 || row == 0, ctx));
    } else {
        p.drawPixmap(r.topLeft(), glyph(code, code == CellOther ? text : cellText(code)));
    }
    // The current cell of the focused grid carries a dotted frame, whatever its text.
    if (current && ctx.active && !ctx.editing) {
        p.setPen(QPen(m_grid.palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// The current cell of a grid without the focus: highlighted, its text drawn afresh.
void GridPainter::paintCurrentHighlighted(QPainter &p, int col, int row, const QRect &r) const
{
    const QPalette &palette = m_grid.palette();
    p.fillRect(r, palette.color(QPalette::Highlight));
    p.save();
    p.setClipRect(r);
    p.setFont(cellFont());
    p.setPen(palette.color(QPalette::HighlightedText));
    p.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               shownPart(m_grid.store().text(col, row)));
    p.restore();
}

void GridPainter::paintDropMark(QPainter &p, const Shown &s, const DropMark &drop) const
{
    if (drop.at < 0)
        return;
    p.setPen(QPen(m_grid.palette().color(QPalette::Highlight), 2));
    if (drop.orientation == Qt::Horizontal)
        p.drawLine(0, drop.at, s.right, drop.at);
    else
        p.drawLine(drop.at, 0, drop.at, s.bottom);
}
