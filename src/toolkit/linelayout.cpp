#include "toolkit/linelayout.h"

#include "toolkit/linecontrol.h"
#include "toolkit/lineeditorshared.h"

#include <QTextOption>

#include <algorithm>

using LineEditorText::clampedSize;
using LineEditorText::makeShowable;

namespace {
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

// The window from m_scroll, with the input method's preedit string at the caret when the caret
// is in it, laid out in the paragraph's direction.
const LineLayout::Shown &LineLayout::shown() const
{
    resolveScroll();
    if (m_shown && m_shown->start == m_scroll)
        return *m_shown;
    m_shown = std::make_unique<Shown>();
    Shown &s = *m_shown;
    const QString &text = m_text.text();
    const QString &preedit = m_text.preedit();
    const int preeditAt = m_text.preeditAt();
    s.start = m_scroll;
    s.length = int(std::min<qsizetype>(text.size() - m_scroll, WindowChars));
    QString display = text.mid(s.start, s.length);
    s.preedit = !preedit.isEmpty() && preeditAt >= s.start && preeditAt <= s.start + s.length;
    if (s.preedit)
        display.insert(preeditAt - s.start, preedit);
    makeShowable(display);
    s.layout.setText(display);
    s.layout.setFont(m_surface.font());
    s.rtl = m_text.direction().shownRightToLeft(text, preedit, preeditAt);
    if (s.preedit)
        s.layout.setFormats(m_text.preeditState().formats(preeditAt - s.start));
    layOut(s.layout, s.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return s;
}

int LineLayout::scroll() const
{
    resolveScroll();
    return m_scroll;
}

std::pair<int, int> LineLayout::laidOutPositions() const
{
    const Shown &s = shown();
    return {s.start, s.start + s.length};
}

int LineLayout::displayIndex(const Shown &s, int position) const
{
    int index = position - s.start;
    if (s.preedit && position > m_text.preeditAt())
        index += int(m_text.preedit().size());
    return index;
}

qreal LineLayout::xOf(int position) const
{
    const Shown &s = shown();
    const QTextLine line = s.layout.lineAt(0);
    if (position < s.start)
        return s.rtl ? line.naturalTextWidth() + 1 : -1;
    if (position > s.start + s.length)
        return s.rtl ? -1 : line.naturalTextWidth() + 1;
    return line.cursorToX(displayIndex(s, position));
}

qreal LineLayout::caretX() const
{
    const Shown &s = shown();
    if (s.preedit)
        return s.layout.lineAt(0).cursorToX(m_text.cursorPosition() - s.start +
                                            m_text.preeditState().cursor());
    return xOf(m_text.cursorPosition());
}

qreal LineLayout::origin() const
{
    const Shown &s = shown();
    return s.rtl ? m_surface.width() - s.layout.lineAt(0).naturalTextWidth() + m_pixelScroll
                 : -m_pixelScroll;
}

int LineLayout::positionAt(qreal x) const
{
    const Shown &s = shown();
    const int index = s.layout.lineAt(0).xToCursor(x - origin());
    return std::clamp(s.start + index, 0, clampedSize(m_text.text()));
}

// [from, to) of the text and, at the caret, the preedit string, as shown.
QString LineLayout::withPreedit(int from, int to) const
{
    QString part = m_text.text().mid(from, to - from);
    const int preeditAt = m_text.preeditAt();
    if (!m_text.preedit().isEmpty() && preeditAt >= from && preeditAt <= to)
        part.insert(preeditAt - from, m_text.preedit());
    makeShowable(part);
    return part;
}

// The width of [from, to) and, at the caret, of the preedit string, laid out on its own.
qreal LineLayout::widthOf(int from, int to) const
{
    QTextLayout layout(withPreedit(from, to), m_surface.font());
    layOut(layout, Qt::LeftToRight);
    return layout.lineAt(0).naturalTextWidth();
}

// How far the caret is from the leading edge (left, or right in a right-to-left paragraph) of the
// window that starts at `scroll`; that window becomes the shown one.
qreal LineLayout::leadAt(int scroll) const
{
    m_scroll = scroll;
    m_pixelScroll = 0;
    const Shown &s = shown();
    const qreal x = caretX();
    return s.rtl ? s.layout.lineAt(0).naturalTextWidth() - x : x;
}

// The start of the whole character at or after a position.
int LineLayout::characterStart(int position) const
{
    const QString &text = m_text.text();
    if (position <= 0 || position >= text.size())
        return std::clamp(position, 0, clampedSize(text));
    return m_text.nextCharacter(m_text.previousCharacter(position));
}

// A surface that is not showing finds its scroll position when something first asks where a
// character is (a paint, the caret's rectangle, a click, a screen reader), from the text, caret
// and size it has then, as QLineEdit finds its own at the paint: so a dialog built hidden lays out
// no text, in a font that nothing shows yet, until it is used.
void LineLayout::ensureCursorVisible()
{
    if (!m_surface.showing()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    scrollToCursor();
}

void LineLayout::resolveScroll() const
{
    if (!m_scrollPending)
        return;
    m_scrollPending = false;
    // The layout itself is never const; only the readers that get here are.
    const_cast<LineLayout *>(this)->scrollToCursor();
}

// The first start in [from, to] for which `fits` holds, `fits` holding for every later one and
// taken to hold at `to`.
template <typename Fits> int LineLayout::firstFitting(int from, int to, const Fits &fits) const
{
    while (from < to) {
        const int middle = characterStart(from + (to - from) / 2);
        if (middle >= to)
            return fits(from) ? from : to;
        if (fits(middle))
            to = middle;
        else
            from = std::min(to, m_text.nextCharacter(middle));
    }
    return to;
}

// A first guess from the widths alone at the first start in [from, to] from which `to` is no
// more than `width` in; right where no tab or change of direction intervenes.
int LineLayout::scrollGuess(int from, int to, qreal width) const
{
    QTextLayout layout(withPreedit(from, to), m_surface.font());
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
int LineLayout::scrollBringingCaretIn(int scroll, qreal width) const
{
    if (leadAt(scroll) <= width)
        return scroll;
    const auto caretFits = [&](int start) { return leadAt(start) <= width; };
    const int cursor = m_text.cursorPosition();
    const int first = scrollGuess(scroll, cursor, width);
    if (first > scroll && caretFits(first) && !caretFits(m_text.previousCharacter(first)))
        return first;
    return firstFitting(scroll, cursor, caretFits);
}

// The window's start moved back from `scroll` while the end of the text leaves the width
// unfilled, within a window's length of the end.
int LineLayout::scrollFillingEnd(int scroll, qreal width) const
{
    const int size = clampedSize(m_text.text());
    if (scroll == 0 || size - scroll >= WindowChars || widthOf(scroll, size) >= width)
        return scroll;
    const auto filled = [&](int start) { return widthOf(start, size) <= width; };
    return std::min(scroll, firstFitting(std::max(0, size - WindowChars), scroll, filled));
}

// Each candidate is checked on the window as it is shown, so tabs and mixed directions come out
// as painted.
void LineLayout::scrollToCursor()
{
    const int size = clampedSize(m_text.text());
    const int cursor = m_text.cursorPosition();
    const qreal width = m_surface.width();
    const int old = m_scroll;
    // The window holds the caret, no more than its length of characters after its start.
    int scroll = std::clamp(m_scroll, 0, size);
    if (cursor < scroll)
        scroll = characterStart(cursor) > cursor ? m_text.previousCharacter(cursor) : cursor;
    if (cursor - scroll > WindowChars)
        scroll = characterStart(cursor - WindowChars);
    scroll = scrollFillingEnd(scrollBringingCaretIn(scroll, width), width);
    // A caret further in than the width even from the window's first character (in a long
    // preedit string) is brought in by pixels.
    m_pixelScroll = std::max<qreal>(0, leadAt(scroll) - width);
    m_scroll = scroll;
    if (scroll != old)
        m_surface.scrolled();
}
