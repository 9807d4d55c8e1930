#include "toolkit/lineeditor.h"

#include "toolkit/lineeditoraccessible.h"
#include "toolkit/lineeditorshared.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

using LineEditorText::clampedSize;
using LineEditorText::firstStrong;
using LineEditorText::makeShowable;

namespace {
// QLineEdit's space between the contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

void layOut(QTextLayout &layout, Qt::LayoutDirection direction)
{
    QTextOption option = layout.textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}
} // namespace

LineEditor::LineEditor(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);
    // The keyboard convention, as a line edit takes it from the platform's theme when it is made:
    // only the Windows one has Alt+Backspace for undo.
    m_windowsScheme = QKeySequence::keyBindings(QKeySequence::Undo)
                          .contains(QKeySequence(Qt::AltModifier | Qt::Key_Backspace));
}

LineEditor::~LineEditor() = default;

// ---------------------------------------------------------------------------------------------
// Look

void LineEditor::setFrame(bool frame)
{
    m_frame = frame;
    invalidateLayout();
    updateGeometry();
    update();
}

void LineEditor::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void LineEditor::setTextMargins(int left, int top, int right, int bottom)
{
    m_textMargins = QMargins(left, top, right, bottom);
    ensureCursorVisible();
    updateGeometry();
    update();
}

QStyleOptionFrame LineEditor::frameOption() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth =
        m_frame ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The rectangle of the line's text, as QLineEdit places it.
QRect LineEditor::contentsRect() const
{
    const QStyleOptionFrame option = frameOption();
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return r.marginsRemoved(m_textMargins);
}

int LineEditor::baselineTop(const QRect &contents) const
{
    const int height = fontMetrics().height();
    switch (m_alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        return contents.bottom() + 1 - height - VerticalMargin;
    case Qt::AlignTop:
        return contents.top() + VerticalMargin;
    default:
        return contents.top() + (contents.height() - height + 1) / 2;
    }
}

void LineEditor::invalidateLayout()
{
    m_shown.reset();
}

// The window from m_scroll, with the input method's preedit string at the caret when the caret
// is in it, laid out in the paragraph's direction.
const LineEditor::Shown &LineEditor::shown() const
{
    resolveScroll();
    if (m_shown && m_shown->start == m_scroll)
        return *m_shown;
    m_shown = std::make_unique<Shown>();
    Shown &s = *m_shown;
    s.start = m_scroll;
    s.length = int(std::min<qsizetype>(m_text.size() - m_scroll, WindowChars));
    QString display = m_text.mid(s.start, s.length);
    s.preedit = !m_preedit.isEmpty() && preeditAt() >= s.start && preeditAt() <= s.start + s.length;
    if (s.preedit)
        display.insert(preeditAt() - s.start, m_preedit);
    makeShowable(display);
    s.layout.setText(display);
    s.layout.setFont(font());
    s.rtl = shownRightToLeft();
    if (s.preedit) {
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute &a : m_preeditAttributes) {
            if (a.type != QInputMethodEvent::TextFormat)
                continue;
            QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                formats.append({preeditAt() - s.start + a.start, a.length, format});
        }
        if (formats.isEmpty()) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({preeditAt() - s.start, int(m_preedit.size()), underline});
        }
        s.layout.setFormats(formats);
    }
    layOut(s.layout, s.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return s;
}

// The direction of the text as shown: the preedit string counts where it comes before the
// text's first strong character, as in a line edit's layout of both.
bool LineEditor::shownRightToLeft() const
{
    if (m_direction == Qt::LayoutDirectionAuto && !m_preedit.isEmpty() && !m_hasIsolates &&
        (m_firstStrong < 0 || preeditAt() <= m_firstStrong) && firstStrong(m_preedit, 0) >= 0)
        return QStringView(m_preedit).isRightToLeft();
    return isRightToLeft();
}

// Index in the shown window's layout of a text position.
int LineEditor::displayIndex(const Shown &s, int position) const
{
    int index = position - s.start;
    if (s.preedit && position > preeditAt())
        index += int(m_preedit.size());
    return index;
}

qreal LineEditor::xOf(int position) const
{
    const Shown &s = shown();
    const QTextLine line = s.layout.lineAt(0);
    // Positions outside the window lie beyond its leading or trailing edge.
    if (position < s.start)
        return s.rtl ? line.naturalTextWidth() + 1 : -1;
    if (position > s.start + s.length)
        return s.rtl ? -1 : line.naturalTextWidth() + 1;
    return line.cursorToX(displayIndex(s, position));
}

// The caret in the layout: inside the preedit string where the input method puts it there.
qreal LineEditor::caretX() const
{
    const Shown &s = shown();
    if (s.preedit)
        return s.layout.lineAt(0).cursorToX(m_cursor - s.start + m_preeditCursor);
    return xOf(m_cursor);
}

qreal LineEditor::textWidth() const
{
    return std::max(1, contentsRect().width() - 2 * HorizontalMargin);
}

// Where the layout's x = 0 is in the editor: a right-to-left window has its first character at
// the right edge.
qreal LineEditor::layoutLeft() const
{
    const Shown &s = shown();
    const qreal left = contentsRect().left() + HorizontalMargin;
    return s.rtl ? left + textWidth() - s.layout.lineAt(0).naturalTextWidth() + m_pixelScroll
                 : left - m_pixelScroll;
}

// The width of [from, to) and, at the caret, of the preedit string, laid out on its own.
qreal LineEditor::widthOf(int from, int to) const
{
    QString part = m_text.mid(from, to - from);
    if (!m_preedit.isEmpty() && preeditAt() >= from && preeditAt() <= to)
        part.insert(preeditAt() - from, m_preedit);
    makeShowable(part);
    QTextLayout layout(part, font());
    layOut(layout, Qt::LeftToRight);
    return layout.lineAt(0).naturalTextWidth();
}

// How far the caret is from the leading edge (left, or right in a right-to-left paragraph) of the
// window that starts at `scroll`; that window becomes the shown one.
qreal LineEditor::leadAt(int scroll) const
{
    m_scroll = scroll;
    m_pixelScroll = 0;
    const Shown &s = shown();
    const qreal x = caretX();
    return s.rtl ? s.layout.lineAt(0).naturalTextWidth() - x : x;
}

// The start of the whole character at or after a position.
int LineEditor::characterStart(int position) const
{
    if (position <= 0 || position >= m_text.size())
        return std::clamp(position, 0, clampedSize(m_text));
    return nextCharacter(previousCharacter(position));
}

// A hidden editor finds its scroll position when something first asks where a character is (a
// paint, the caret's rectangle, a click, a screen reader), from the text, caret and size it has
// then, as QLineEdit finds its own at the paint: so a dialog built hidden lays out no text, in a
// font that nothing shows yet, until it is used.
void LineEditor::ensureCursorVisible()
{
    if (!isVisible()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    scrollToCursor();
}

void LineEditor::resolveScroll() const
{
    if (!m_scrollPending)
        return;
    m_scrollPending = false;
    // The editor itself is never const; only the readers that get here are.
    const_cast<LineEditor *>(this)->scrollToCursor();
}

// The first start in [from, to] for which `fits` holds, `fits` holding for every later one and
// taken to hold at `to`.
template <typename Fits> int LineEditor::firstFitting(int from, int to, const Fits &fits) const
{
    while (from < to) {
        const int middle = characterStart(from + (to - from) / 2);
        if (middle >= to)
            return fits(from) ? from : to;
        if (fits(middle))
            to = middle;
        else
            from = std::min(to, nextCharacter(middle));
    }
    return to;
}

// A first guess from the widths alone at the first start in [from, to] from which `to` is no
// more than `width` in; right where no tab or change of direction intervenes.
int LineEditor::scrollGuess(int from, int to, qreal width) const
{
    QString part = m_text.mid(from, to - from);
    if (!m_preedit.isEmpty() && preeditAt() >= from && preeditAt() <= to)
        part.insert(preeditAt() - from, m_preedit);
    makeShowable(part);
    QTextLayout layout(part, font());
    layOut(layout, Qt::LeftToRight);
    const QTextLine line = layout.lineAt(0);
    const qreal total = line.naturalTextWidth();
    if (total <= width)
        return from;
    int i = line.xToCursor(total - width, QTextLine::CursorBetweenCharacters);
    if (line.cursorToX(i) < total - width)
        i = layout.nextCursorPosition(i);
    return characterStart(std::min(to, from + std::min(i, int(to - from))));
}

// The window's start moved on from `scroll` until the caret is no further in than `width`.
int LineEditor::scrollBringingCaretIn(int scroll, qreal width) const
{
    if (leadAt(scroll) <= width)
        return scroll;
    const auto caretFits = [&](int start) { return leadAt(start) <= width; };
    const int first = scrollGuess(scroll, m_cursor, width);
    if (first > scroll && caretFits(first) && !caretFits(previousCharacter(first)))
        return first;
    return firstFitting(scroll, m_cursor, caretFits);
}

// The window's start moved back from `scroll` while the end of the text leaves the editor's
// width unfilled, within a window's length of the end.
int LineEditor::scrollFillingEnd(int scroll, qreal width) const
{
    const int size = clampedSize(m_text);
    if (scroll == 0 || size - scroll >= WindowChars || widthOf(scroll, size) >= width)
        return scroll;
    const auto filled = [&](int start) { return widthOf(start, size) <= width; };
    return std::min(scroll, firstFitting(std::max(0, size - WindowChars), scroll, filled));
}

// Scrolls by whole characters so that the caret is in view and, where the text allows, no space
// is left empty at the trailing side. Each candidate is checked on the window as it is shown, so
// tabs and mixed directions come out as painted.
void LineEditor::scrollToCursor()
{
    const int size = clampedSize(m_text);
    const qreal width = textWidth();
    const int old = m_scroll;
    // The window holds the caret, no more than its length of characters after its start.
    int scroll = std::clamp(m_scroll, 0, size);
    if (m_cursor < scroll)
        scroll = characterStart(m_cursor) > m_cursor ? previousCharacter(m_cursor) : m_cursor;
    if (m_cursor - scroll > WindowChars)
        scroll = characterStart(m_cursor - WindowChars);
    scroll = scrollFillingEnd(scrollBringingCaretIn(scroll, width), width);
    // A caret further in than the editor is wide even from the window's first character (in a
    // long preedit string) is brought in by pixels.
    m_pixelScroll = std::max<qreal>(0, leadAt(scroll) - width);
    m_scroll = scroll;
    if (scroll != old)
        update();
}

QRect LineEditor::cursorRect() const
{
    const QRect contents = contentsRect();
    const int x = qRound(layoutLeft() + caretX());
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(x - 1, baselineTop(contents), width + 2, fontMetrics().height());
}

QRect LineEditor::characterRect(int position) const
{
    const Shown &s = shown();
    if (position < s.start || position >= s.start + s.length)
        return QRect();
    const QRect contents = contentsRect();
    const qreal left = layoutLeft();
    const int x0 = qRound(left + xOf(position));
    const int x1 = qRound(left + xOf(nextCharacter(position)));
    const QRect r(QPoint(std::min(x0, x1), baselineTop(contents)),
                  QPoint(std::max(x0, x1) - 1, baselineTop(contents) + fontMetrics().height() - 1));
    return r & contents;
}

std::pair<int, int> LineEditor::laidOutPositions() const
{
    const Shown &s = shown();
    return {s.start, s.start + s.length};
}

int LineEditor::positionAt(int x) const
{
    return displayPositionAt(x);
}

// The position in the text as shown, the preedit string counted in, as a line edit takes it for
// the mouse; never past the text's end.
int LineEditor::displayPositionAt(int x) const
{
    const Shown &s = shown();
    const int index = s.layout.lineAt(0).xToCursor(x - layoutLeft());
    return std::clamp(s.start + index, 0, clampedSize(m_text));
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QStyleOptionFrame panel = frameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    const QRect contents = contentsRect();
    p.setClipRect(contents);
    const Shown &s = shown();
    const QPointF origin(layoutLeft(), baselineTop(contents));
    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max(selectionStart(), s.start);
        const int to = std::min(selectionEnd(), s.start + s.length);
        if (from < to) {
            QTextCharFormat format;
            format.setBackground(pal.brush(QPalette::Highlight));
            format.setForeground(pal.brush(QPalette::HighlightedText));
            const int start = displayIndex(s, from);
            selections.append({start, displayIndex(s, to) - start, format});
        }
    }
    s.layout.draw(&p, origin, selections, QRectF(contents));
    if (m_cursorOn && hasFocus()) {
        const QRect caret = cursorRect();
        p.fillRect(QRect(caret.left() + 1, caret.top(), caret.width() - 2, caret.height()),
                   pal.color(QPalette::Text));
    }
}

void LineEditor::restartBlink()
{
    if (!hasFocus()) {
        m_blink.stop();
        m_cursorOn = false;
        return;
    }
    m_cursorOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LineEditor::updateCursor()
{
    update(cursorRect());
}

void LineEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorOn = !m_cursorOn;
        updateCursor();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

QSize LineEditor::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = std::max(fm.height(), 14) + 2 * VerticalMargin + m_textMargins.top() +
                  m_textMargins.bottom();
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin + m_textMargins.left() +
                  m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LineEditor::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height() + std::max(2 * VerticalMargin, fm.leading()) + m_textMargins.top() +
                  m_textMargins.bottom();
    const int w = fm.maxWidth() + m_textMargins.left() + m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}
