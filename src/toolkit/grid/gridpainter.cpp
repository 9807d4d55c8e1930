#include "toolkit/grid/gridpainter.h"

#include "engine/changedcells.h"
#include "toolkit/graphics.h"
#include "toolkit/stringgrid.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// A cell's image, `r` its device rectangle: its left and top part where the cell is smaller.
// `exact`: the cell is known to be as large as the image.
void drawCellImage(QPainter &p, const QRect &r, const QPixmap &image, bool exact)
{
    if (exact || r.size() == image.size())
        p.drawPixmap(r.topLeft(), image);
    else
        p.drawPixmap(r.topLeft(), image, QRect(QPoint(), r.size()));
}
} // namespace

QRect GridPainter::Device::rect(const QRect &logical) const
{
    return QRect(
        QPoint(x(logical.left()), y(logical.top())),
        QPoint(x(logical.left() + logical.width()) - 1, y(logical.top() + logical.height()) - 1));
}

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
    m_imageScale = 0;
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
    const CellStore &store = m_grid.store();
    const QRect shownCells(s.left, s.top, s.cols, s.rows);
    int count = 0;
    int colLo = INT_MAX, colHi = -1, rowLo = INT_MAX, rowHi = -1;
    forEachChanged(store, changes, shownCells, [&](const ChangedRows &rows) {
        count += rows.count();
        colLo = std::min(colLo, rows.col());
        colHi = std::max(colHi, rows.col());
        rowLo = std::min(rowLo, rows.firstRow());
        rowHi = std::max(rowHi, rows.lastRow());
    });
    if (count == 0)
        return QRegion();
    // At a fractional ratio a cell's device pixels may reach past its logical area's, into the
    // place of the grid lines after it: the area takes those too. At a whole ratio the two agree.
    const qreal dpr = m_grid.devicePixelRatioF();
    const int lines = dpr == qreal(qRound(dpr)) ? 0 : 1;
    const QSize cell(m_grid.DefaultColWidth() + lines, m_grid.DefaultRowHeight() + lines);
    const QRect viewport = m_grid.viewport()->rect();
    if (count > FewCells) {
        const QRect all(cellOrigin(colLo, rowLo, s),
                        cellOrigin(colHi, rowHi, s) + QPoint(cell.width() - 1, cell.height() - 1));
        return all & viewport;
    }
    QRegion few;
    forEachChanged(store, changes, shownCells, [&](const ChangedRows &rows) {
        rows.forEachRow([&](int row) { few += QRect(cellOrigin(rows.col(), row, s), cell); });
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

QRect GridPainter::deviceCell(QPoint origin, const Device &dev) const
{
    const int left = dev.x(origin.x());
    const int top = dev.y(origin.y());
    const int right = dev.x(origin.x() + m_grid.DefaultColWidth() + 1) - dev.line;
    const int bottom = dev.y(origin.y() + m_grid.DefaultRowHeight() + 1) - dev.line;
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

GridPainter::PaintContext GridPainter::paintContext(const QPainter &p) const
{
    PaintContext ctx;
    ctx.shown = shown();
    // The painter's own scale and its offset of the viewport in the window (or the image).
    const QTransform &t = p.deviceTransform();
    ctx.dev.scale = t.m11() > 0 ? t.m11() : 1;
    ctx.dev.dx = t.dx();
    ctx.dev.dy = t.dy();
    ctx.dev.line = std::max(1, qRound(ctx.dev.scale));
    const auto integral = [](qreal v) { return v == qreal(qRound(v)); };
    ctx.dev.exact = integral(ctx.dev.scale) && integral(ctx.dev.dx) && integral(ctx.dev.dy);
    if (ctx.dev.exact) {
        ctx.dev.wholeScale = qRound(ctx.dev.scale);
        ctx.dev.wholeDx = qRound(ctx.dev.dx);
        ctx.dev.wholeDy = qRound(ctx.dev.dy);
    }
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
    return {window->size(), viewport->mapTo(window, QPoint()), viewport->size(),
            window->devicePixelRatioF()};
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
    QPixmap pm(m_imageSize);
    // Opaque on the cell colour: a plain copy when painted, no blending.
    pm.fill(m_grid.palette().color(QPalette::Base));
    QPainter p(&pm);
    p.scale(m_imageScale, m_imageScale);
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

void GridPainter::useScale(const Device &dev)
{
    if (dev.scale == m_imageScale && dev.line == m_imageLine)
        return;
    for (QPixmap &p : m_codeGlyphs)
        p = QPixmap();
    for (QPixmap &p : m_blanks)
        p = QPixmap();
    dropGlyphs();
    m_imageScale = dev.scale;
    m_imageLine = dev.line;
    // The most device pixels a pitch spans, wherever it starts, less the line.
    const auto widest = [&](int pitch) {
        return std::max(1, int(std::ceil(pitch * dev.scale - 1e-6)) - dev.line);
    };
    m_imageSize =
        QSize(widest(m_grid.DefaultColWidth() + 1), widest(m_grid.DefaultRowHeight() + 1));
}

const QPixmap &GridPainter::blank(bool fixed, const PaintContext &ctx)
{
    QPixmap &pm = m_blanks[fixed ? 1 : 0];
    if (pm.isNull()) {
        pm = QPixmap(m_imageSize);
        pm.fill(fixed ? ctx.fixedColor : ctx.cellColor);
    }
    return pm;
}

const QPixmap &GridPainter::furniture(const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const Device &dev = ctx.dev;
    const int cw = m_grid.DefaultColWidth();
    const int rh = m_grid.DefaultRowHeight();
    const FurnitureKey key{m_grid.viewport()->size(),
                           cw,
                           rh,
                           s.cols,
                           s.rows,
                           ctx.cellColor.rgba(),
                           ctx.fixedColor.rgba(),
                           dev.scale,
                           dev.dx - std::floor(dev.dx),
                           dev.dy - std::floor(dev.dy)};
    if (key == m_furnitureKey && !m_furniture.isNull())
        return m_furniture;
    m_furnitureKey = key;
    // Device positions in the image, whose origin is the viewport's.
    const int x0 = dev.x(0);
    const int y0 = dev.y(0);
    const auto x = [&](int logical) { return dev.x(logical) - x0; };
    const auto y = [&](int logical) { return dev.y(logical) - y0; };
    m_furniture = QPixmap(QSize(x(key.size.width()), y(key.size.height())).expandedTo(QSize(1, 1)));
    QPainter p(&m_furniture);
    p.fillRect(m_furniture.rect(), ctx.cellColor);
    p.fillRect(QRect(0, 0, x(std::min(cw + 1, s.right)), y(s.bottom)), ctx.fixedColor);
    p.fillRect(QRect(0, 0, x(s.right), y(std::min(rh + 1, s.bottom))), ctx.fixedColor);
    // Grid lines as rectangles: the raster engine fills those span by span, where a pen would
    // stroke a vertical line one pixel at a time. Each ends where the next cell starts.
    const QColor lineColor(Colors::scheme().gridLines);
    const int line = dev.line;
    for (int i = 0; i < s.cols; ++i)
        p.fillRect(QRect(x((cw + 1) * (2 + i)) - line, y(rh + 1), line, y(s.bottom) - y(rh + 1)),
                   lineColor);
    for (int j = 0; j < s.rows; ++j)
        p.fillRect(QRect(x(cw + 1), y((rh + 1) * (2 + j)) - line, x(s.right) - x(cw + 1), line),
                   lineColor);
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
    const PaintContext ctx = paintContext(p);
    useScale(ctx.dev);
    // From here on in device pixels, where the images are copied as they are.
    const Device &dev = ctx.dev;
    p.setWorldTransform(
        QTransform(1 / dev.scale, 0, 0, 1 / dev.scale, -dev.dx / dev.scale, -dev.dy / dev.scale));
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
            paintArea(p, ctx.dev.rect(region.boundingRect()), ctx, drop);
        return;
    }
    for (const QRect &r : region) {
        const QRect area = ctx.dev.rect(r);
        p.setClipRect(area);
        paintArea(p, area, ctx, drop);
    }
    p.setClipping(false);
}

void GridPainter::paintArea(QPainter &p, const QRect &area, const PaintContext &ctx,
                            const std::optional<DropMark> &drop)
{
    const Device &dev = ctx.dev;
    p.drawPixmap(area.topLeft(), furniture(ctx), area.translated(-dev.x(0), -dev.y(0)));
    const Shown &s = ctx.shown;
    const int pitchX = m_grid.DefaultColWidth() + 1;
    const int pitchY = m_grid.DefaultRowHeight() + 1;
    // Shown columns and rows that meet the area (index 0 is the header), from the logical area
    // around it.
    const int left = int(std::floor((area.left() - dev.dx) / dev.scale));
    const int top = int(std::floor((area.top() - dev.dy) / dev.scale));
    const int right = int(std::ceil((area.right() + 1 - dev.dx) / dev.scale));
    const int bottom = int(std::ceil((area.bottom() + 1 - dev.dy) / dev.scale));
    const int i0 = std::max(0, left / pitchX - 1);
    const int i1 = std::min(s.cols, right / pitchX);
    const int j0 = std::max(0, top / pitchY - 1);
    const int j1 = std::min(s.rows, bottom / pitchY);
    const int line = dev.line;
    for (int i = i0; i <= i1; ++i) {
        const int col = i == 0 ? 0 : s.left + i - 1;
        const int cellLeft = dev.x(pitchX * i);
        const int cellRight = dev.x(pitchX * (i + 1)) - line; // exclusive
        if (cellRight <= area.left() || cellLeft > area.right())
            continue;
        for (int j = j0; j <= j1; ++j) {
            const int row = j == 0 ? 0 : s.top + j - 1;
            const int cellTop = dev.y(pitchY * j);
            const QRect r(cellLeft, cellTop, cellRight - cellLeft,
                          dev.y(pitchY * (j + 1)) - line - cellTop);
            if (r.intersects(area))
                paintCell(p, col, row, r, ctx, true);
        }
    }
    if (drop)
        paintDropMark(p, ctx, *drop);
}

// The cells the store reported changed, each painted whole over what the backing store holds.
// Cells of the four codes take their images; texts that are no code, header cells and the
// current cell go through paintCell.
void GridPainter::paintChangedCells(QPainter &p, const PaintContext &ctx)
{
    const Shown &s = ctx.shown;
    const int curCol = m_grid.currentCol();
    const int curRow = m_grid.currentRow();
    // By code; CellOther's cells take paintCell.
    const std::array<const QPixmap *, 5> images = {
        nullptr, &glyph(CellLive, cellText(CellLive)), &blank(false, ctx),
        &glyph(CellBirth, cellText(CellBirth)), &glyph(CellDeath, cellText(CellDeath))};
    const Device &dev = ctx.dev;
    const int pitchX = m_grid.DefaultColWidth() + 1;
    const int pitchY = m_grid.DefaultRowHeight() + 1;
    const int line = dev.line;
    const auto paintColumn = [&](const ChangedRows &rows) {
        const int col = rows.col();
        // Header cells, the current cell and other texts go the whole way through paintCell.
        if (col == 0) {
            rows.forEachRow([&](int row) {
                paintCell(p, col, row, deviceCell(cellOrigin(col, row, s), dev), ctx, false);
            });
            return;
        }
        const int current = col == curCol ? curRow : 0;
        const auto whole = [&](int row, CellCode code) {
            return (code == CellOther) | (row == 0) | (row == current);
        };
        const int x = cellOrigin(col, 0, s).x();
        const int left = dev.x(x);
        const int width = dev.x(x + pitchX) - line - left;
        const int y0 = pitchY * (1 - s.top);
        // Top to bottom, as the image lies in memory.
        if (dev.exact) {
            // Every cell as large as the images: the plain copy, nothing to round.
            const int top0 = dev.y(y0);
            const int pitch = pitchY * dev.wholeScale;
            rows.forEachCell([&](int row, CellCode code) {
                if (whole(row, code)) {
                    paintCell(p, col, row, deviceCell(cellOrigin(col, row, s), dev), ctx, false);
                    return;
                }
                p.drawPixmap(QPoint(left, top0 + pitch * row), *images[code]);
            });
            return;
        }
        rows.forEachCell([&](int row, CellCode code) {
            if (whole(row, code)) {
                paintCell(p, col, row, deviceCell(cellOrigin(col, row, s), dev), ctx, false);
                return;
            }
            const int y = y0 + pitchY * row;
            const int top = dev.y(y);
            drawCellImage(p, QRect(left, top, width, dev.y(y + pitchY) - line - top), *images[code],
                          false);
        });
    };
    forEachChanged(m_grid.store(), m_unpainted, QRect(s.left, s.top, s.cols, s.rows), paintColumn);
}

// One cell, whole: `onFurniture` says the furniture under it is painted already.
void GridPainter::paintCell(QPainter &p, int col, int row, const QRect &r, const PaintContext &ctx,
                            bool onFurniture)
{
    const bool current = col == m_grid.currentCol() && row == m_grid.currentRow();
    if (current && !ctx.active && !ctx.editing) {
        paintCurrentHighlighted(p, col, row, r, ctx.dev);
        return;
    }
    const CellStore &store = m_grid.store();
    const CellCode code = store.code(col, row);
    const QString text = code == CellOther ? store.text(col, row) : QString();
    if (code == CellEmpty || (code == CellOther && text.isEmpty())) {
        // A blank image: on the raster engine a small opaque copy costs a third of a fill.
        if (!onFurniture)
            drawCellImage(p, r, blank(col == 0 || row == 0, ctx), ctx.dev.exact);
    } else {
        drawCellImage(p, r, glyph(code, code == CellOther ? text : cellText(code)), ctx.dev.exact);
    }
    // The current cell of the focused grid carries a dotted frame, whatever its text, as wide
    // as a grid line and inside the cell.
    if (current && ctx.active && !ctx.editing) {
        const int line = ctx.dev.line;
        p.setPen(QPen(m_grid.palette().color(QPalette::WindowText), line, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        if (line == 1) {
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            const qreal half = line / 2.0;
            p.drawRect(QRectF(r).adjusted(half, half, -half, -half));
        }
    }
}

// The current cell of a grid without the focus: highlighted, its text drawn afresh.
void GridPainter::paintCurrentHighlighted(QPainter &p, int col, int row, const QRect &r,
                                          const Device &dev) const
{
    const QPalette &palette = m_grid.palette();
    p.fillRect(r, palette.color(QPalette::Highlight));
    p.save();
    p.setClipRect(r);
    // The text in logical units again, from the cell's device corner.
    p.setWorldTransform(QTransform(dev.scale, 0, 0, dev.scale, r.left(), r.top()), true);
    p.setFont(cellFont());
    p.setPen(palette.color(QPalette::HighlightedText));
    p.drawText(QRect(2, 2, m_grid.DefaultColWidth() - 2, m_grid.DefaultRowHeight() - 2),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               shownPart(m_grid.store().text(col, row)));
    p.restore();
}

// Two grid lines wide, ending on the boundary at `at`.
void GridPainter::paintDropMark(QPainter &p, const PaintContext &ctx, const DropMark &drop) const
{
    if (drop.at < 0)
        return;
    const Device &dev = ctx.dev;
    const QColor color = m_grid.palette().color(QPalette::Highlight);
    const int width = 2 * dev.line;
    if (drop.orientation == Qt::Horizontal)
        p.fillRect(
            QRect(dev.x(0), dev.y(drop.at) - dev.line, dev.x(ctx.shown.right) - dev.x(0), width),
            color);
    else
        p.fillRect(
            QRect(dev.x(drop.at) - dev.line, dev.y(0), width, dev.y(ctx.shown.bottom) - dev.y(0)),
            color);
}
