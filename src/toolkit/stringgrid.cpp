#include "toolkit/stringgrid.h"

#include "toolkit/graphics.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
constexpr QRgb GridLineColor = qRgb(192, 192, 192);

// Where a row or column at `index` ends up when the one at `from` moves to `to`.
int movedIndex(int index, int from, int to)
{
    if (index == from)
        return to;
    if (from < to && index > from && index <= to)
        return index - 1;
    if (from > to && index >= to && index < from)
        return index + 1;
    return index;
}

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

StringGrid::StringGrid(QWidget *parent)
    : QAbstractScrollArea(parent), m_texts(DenseSize * DenseSize),
      m_codes(DenseSize * DenseSize, CodeOther)
{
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

// ---------------------------------------------------------------------------------------------
// Cell store

StringGrid::Code StringGrid::codeOf(const QString &text)
{
    if (text.size() != 1)
        return CodeOther;
    switch (text.front().unicode()) {
    case 'X':
        return CodeLive;
    case ' ':
        return CodeEmpty;
    case 'L':
        return CodeBirth;
    case 'M':
        return CodeDeath;
    default:
        return CodeOther;
    }
}

QString StringGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0)
        return QString();
    if (col < DenseSize && row < DenseSize)
        return m_texts[denseIndex(col, row)];
    return m_sparse.value(sparseKey(col, row));
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    store(col, row, text, codeOf(text));
}

// The literals share their data, so storing a code allocates nothing.
const QString StringGrid::s_codeTexts[5] = {QString(), QStringLiteral("X"), QStringLiteral(" "),
                                            QStringLiteral("L"), QStringLiteral("M")};

void StringGrid::store(int col, int row, const QString &text, Code code)
{
    if (col < 0 || row < 0)
        return;
    if (col < DenseSize && row < DenseSize) {
        const int i = denseIndex(col, row);
        if (m_codes[i] == code && (code != CodeOther || m_texts[i] == text))
            return;
        m_texts[i] = text;
        m_codes[i] = code;
    } else {
        const quint64 key = sparseKey(col, row);
        if (text.isEmpty()) {
            if (m_sparse.remove(key) == 0)
                return;
        } else {
            auto it = m_sparse.find(key);
            if (it != m_sparse.end() && *it == text)
                return;
            m_sparse.insert(key, text);
        }
    }
    cellChanged(col, row);
}

void StringGrid::syncEditor()
{
    if (!isEditing())
        return;
    const QString text = cell(m_curCol, m_curRow);
    if (m_editor->text() != text) {
        m_settingEditorText = true;
        m_editor->setText(text);
        m_settingEditorText = false;
    }
}

void StringGrid::scheduleFlush()
{
    QMetaObject::invokeMethod(this, &StringGrid::flushDirty, Qt::QueuedConnection);
}

void StringGrid::flushDirty()
{
    const int count = m_dirtyCount;
    m_dirtyCount = 0;
    if (count == 0)
        return;
    // A few scattered cells repaint one by one; many repaint their bounding rectangle, which
    // paints faster than a region of many pieces.
    QRegion region;
    if (count <= DirtyListSize) {
        for (int i = 0; i < count; ++i)
            region += cellRect(m_dirtyCells[i].first, m_dirtyCells[i].second);
    } else {
        const int pitchX = m_colWidth + 1;
        const int pitchY = m_rowHeight + 1;
        auto spanX = [&](int col) { return col == 0 ? 0 : pitchX * (1 + col - leftCol()); };
        auto spanY = [&](int row) { return row == 0 ? 0 : pitchY * (1 + row - topRow()); };
        const int x0 = spanX(std::max(m_dirtyColLo, m_dirtyColLo == 0 ? 0 : leftCol()));
        const int y0 = spanY(std::max(m_dirtyRowLo, m_dirtyRowLo == 0 ? 0 : topRow()));
        const int x1 = spanX(m_dirtyColHi) + m_colWidth;
        const int y1 = spanY(m_dirtyRowHi) + m_rowHeight;
        region = QRect(QPoint(x0, y0), QPoint(x1, y1)) & viewport()->rect();
    }
    if (!region.isEmpty())
        viewport()->update(region);
}

// ---------------------------------------------------------------------------------------------
// Extent and look

void StringGrid::setColCount(int count)
{
    count = std::max(count, 2);
    if (count == m_colCount)
        return;
    m_colCount = count;
    if (m_curCol >= m_colCount) {
        closeEditor();
        m_curCol = m_colCount - 1;
    }
    updateScrollBars();
    ensureVisible(m_curCol, m_curRow);
    placeEditor();
    viewport()->update();
}

void StringGrid::setRowCount(int count)
{
    count = std::max(count, 2);
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    if (m_curRow >= m_rowCount) {
        closeEditor();
        m_curRow = m_rowCount - 1;
    }
    updateScrollBars();
    ensureVisible(m_curCol, m_curRow);
    placeEditor();
    viewport()->update();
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

// The cell editor is made when first needed: most runs of the grid never edit a cell before
// the first paint, and a line edit costs a text layout as it is built.
QLineEdit *StringGrid::ensureEditor()
{
    if (m_editor)
        return m_editor;
    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("InplaceEditor"));
    m_editor->setFrame(false);
    m_editor->setMaxLength(INT_MAX);
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_editor->setTextMargins(0, 1, 0, 0);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textChanged, this, &StringGrid::editorTextChanged);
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
    m_glyphs.clear();
    styleEditor();
    updateScrollBars();
    placeEditor();
    viewport()->update();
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
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting: one background fill, the header strips, long grid lines, then a cached image for
// each cell whose text shows anything.

const QPixmap &StringGrid::glyph(Code code, const QString &text)
{
    QPixmap *slot = nullptr;
    if (code != CodeOther) {
        slot = &m_codeGlyphs[code];
    } else {
        if (m_glyphs.size() > 4096)
            m_glyphs.clear();
        slot = &m_glyphs[text];
    }
    if (slot->isNull()) {
        const qreal dpr = devicePixelRatioF();
        QPixmap pm(QSize(std::max(m_colWidth, 1), std::max(m_rowHeight, 1)) * dpr);
        pm.setDevicePixelRatio(dpr);
        // Opaque on the cell colour: a plain copy when painted, no blending.
        pm.fill(palette().color(QPalette::Base));
        QPainter p(&pm);
        p.setFont(cellFont());
        p.setPen(m_fontColor);
        // Only what can fit is laid out: a very long text costs no more than a cell's worth.
        QString shown = text.left(std::max(m_colWidth, 8) * 2);
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        p.drawText(QRect(2, 2, m_colWidth, m_rowHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        *slot = pm;
    }
    return *slot;
}

void StringGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRegion &region = event->region();
    if (region.rectCount() <= 1) {
        paintArea(p, event->rect());
        return;
    }
    for (const QRect &r : region) {
        p.setClipRect(r);
        paintArea(p, r);
    }
}

void StringGrid::paintArea(QPainter &p, const QRect &area)
{
    const int cw = m_colWidth;
    const int rh = m_rowHeight;
    const int left = leftCol();
    const int top = topRow();
    const int vw = viewport()->width();
    const int vh = viewport()->height();

    // Columns and rows shown, in viewport pixels.
    const int shownCols = std::max(0, std::min(m_colCount - left, (vw - (cw + 1)) / (cw + 1) + 1));
    const int shownRows = std::max(0, std::min(m_rowCount - top, (vh - (rh + 1)) / (rh + 1) + 1));
    const int right = std::min(vw, (cw + 1) * (1 + shownCols));
    const int bottom = std::min(vh, (rh + 1) * (1 + shownRows));

    p.fillRect(area, palette().color(QPalette::Base));
    const QColor fixedColor = Colors::clBtnFace();
    p.fillRect(QRect(0, 0, std::min(cw + 1, right), bottom), fixedColor);
    p.fillRect(QRect(0, 0, right, std::min(rh + 1, bottom)), fixedColor);

    // Grid lines as one-pixel rectangles: the raster engine fills those span by span, where a
    // pen would stroke a vertical line one pixel at a time.
    const QColor lineColor(GridLineColor);
    for (int i = 0; i < shownCols; ++i) {
        const int x = (cw + 1) * (1 + i) + cw;
        if (x >= area.left() && x <= area.right())
            p.fillRect(QRect(x, rh + 1, 1, bottom - 1 - rh), lineColor);
    }
    for (int j = 0; j < shownRows; ++j) {
        const int y = (rh + 1) * (1 + j) + rh;
        if (y >= area.top() && y <= area.bottom())
            p.fillRect(QRect(cw + 1, y, right - 1 - cw, 1), lineColor);
    }

    const bool editing = isEditing();
    const bool active = hasFocus() || (m_editor && m_editor->hasFocus());
    auto paintCell = [&](int col, int row, const QRect &r) {
        if (!r.intersects(area))
            return;
        const bool current = col == m_curCol && row == m_curRow;
        if (current && !active && !editing) {
            p.fillRect(r, palette().color(QPalette::Highlight));
            p.save();
            p.setClipRect(r);
            p.setFont(cellFont());
            p.setPen(palette().color(QPalette::HighlightedText));
            p.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       cell(col, row).left(std::max(cw, 8) * 2));
            p.restore();
            return;
        }
        const Code code = this->code(col, row);
        if (code == CodeEmpty)
            return;
        if (code == CodeOther) {
            const QString text = cell(col, row);
            if (text.isEmpty())
                return;
            p.drawPixmap(r.topLeft(), glyph(CodeOther, text));
        } else {
            p.drawPixmap(r.topLeft(), glyph(code, codeText(code)));
        }
    };

    // Visible range of cells that meet the painted area.
    const int c0 = std::max(0, area.left() / (cw + 1) - 1);
    const int c1 = std::min(shownCols, area.right() / (cw + 1));
    const int r0 = std::max(0, area.top() / (rh + 1) - 1);
    const int r1 = std::min(shownRows, area.bottom() / (rh + 1));
    for (int i = c0; i <= c1; ++i) {
        const int col = i == 0 ? 0 : left + i - 1;
        if (col >= m_colCount)
            break;
        const int x = (cw + 1) * i;
        for (int j = r0; j <= r1; ++j) {
            const int row = j == 0 ? 0 : top + j - 1;
            if (row >= m_rowCount)
                break;
            paintCell(col, row, QRect(x, (rh + 1) * j, cw, rh));
        }
    }

    // The current cell of the focused grid carries a dotted frame, whatever its text.
    if (active && !editing) {
        const QRect r = cellRect(m_curCol, m_curRow);
        if (!r.isEmpty() && r.intersects(area)) {
            p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    if (m_drag != Drag::None) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        if (m_drag == Drag::Row) {
            const QRect r = cellRect(0, m_dragTo);
            if (!r.isEmpty()) {
                const int y = m_dragTo > m_dragFrom ? r.bottom() + 1 : r.top();
                p.drawLine(0, y, right, y);
            }
        } else {
            const QRect r = cellRect(m_dragTo, 0);
            if (!r.isEmpty()) {
                const int x = m_dragTo > m_dragFrom ? r.right() + 1 : r.left();
                p.drawLine(x, 0, x, bottom);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Moving rows and columns. Every stored text in the moved range goes along, wherever it is
// stored; a text outside the range stays where it is.

void StringGrid::moveRow(int from, int to)
{
    moveLine(Qt::Horizontal, from, to);
}

void StringGrid::moveColumn(int from, int to)
{
    moveLine(Qt::Vertical, from, to);
}

// A row runs horizontally, a column vertically; `from` and `to` index the lines across.
void StringGrid::moveLine(Qt::Orientation line, int from, int to)
{
    if (from < 0 || to < 0 || from == to)
        return;
    const bool rows = line == Qt::Horizontal;
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    struct Moved
    {
        int col, row;
        QString text;
    };
    std::vector<Moved> moved;
    for (int a = lo; a <= std::min(hi, DenseSize - 1); ++a) {
        for (int b = 0; b < DenseSize; ++b) {
            const int col = rows ? b : a;
            const int row = rows ? a : b;
            const QString &text = m_texts[denseIndex(col, row)];
            if (!text.isEmpty())
                moved.push_back({col, row, text});
        }
    }
    for (auto it = m_sparse.cbegin(); it != m_sparse.cend(); ++it) {
        const int col = static_cast<int>(it.key() >> 32);
        const int row = static_cast<int>(it.key() & 0xffffffffu);
        const int index = rows ? row : col;
        if (index >= lo && index <= hi)
            moved.push_back({col, row, it.value()});
    }
    for (const Moved &m : moved)
        store(m.col, m.row, QString(), CodeOther);
    for (const Moved &m : moved) {
        if (rows)
            setCell(m.col, movedIndex(m.row, from, to), m.text);
        else
            setCell(movedIndex(m.col, from, to), m.row, m.text);
    }
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Current cell and editing

void StringGrid::setCurrentCell(int col, int row)
{
    col = std::clamp(col, 1, m_colCount - 1);
    row = std::clamp(row, 1, m_rowCount - 1);
    if (col != m_curCol || row != m_curRow) {
        closeEditor();
        m_curCol = col;
        m_curRow = row;
    }
    ensureVisible(col, row);
    placeEditor();
    viewport()->update();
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
    m_editor->setText(cell(m_curCol, m_curRow));
    m_settingEditorText = false;
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (mode == EditorOpen::SelectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
    viewport()->update();
}

void StringGrid::closeEditor()
{
    if (!isEditing())
        return;
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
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
    setCell(m_curCol, m_curRow, text);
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
        const int len = m_editor->text().size();
        const int selStart =
            m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
        const int selEnd =
            m_editor->hasSelectedText() ? selStart + m_editor->selectedText().size() : selStart;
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
        // A menu or a modal box takes the focus for a while; the editor stays open for them.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            closeEditor();
        viewport()->update();
    } else if (event->type() == QEvent::FocusIn) {
        viewport()->update();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void StringGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void StringGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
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
        viewport()->update();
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
    viewport()->update();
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
    viewport()->update();
}
