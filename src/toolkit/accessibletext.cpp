#include "toolkit/accessibletext.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace AccessibleText {
namespace {
// The queries answer as Qt's default text interface does, items
// being the runs between the boundaries where QTextBoundaryFinder starts or ends an item (a word
// and the gap after it are two items), without its faults: it loops for ever where the item it
// looks for would start at the end of the text (the word at the end of a text that ends in a
// letter, any sentence there) or before its start (offset 0 in a text that starts with a gap),
// and it tells of no item before one as the range (-1, 0). The word or sentence at the end of
// the text is the last one, as a reader asks for it at a caret at the end of the line; offset -1
// stands for the end of the text and -2 for the caret.
//
// Each step of a query reads at most QueryReach characters from where it starts (a line break,
// the boundary before or after a position) and a few beyond for context, so a query costs the
// same in a text of ten characters and in one of ten million. An item that goes on further is
// cut where the step stopped, as if a boundary were there.
constexpr qsizetype QueryReach = 2048;
constexpr qsizetype QueryContext = 32;

// QStringView(text) from `from` to `to`, clamped, not splitting a surrogate pair at either end.
struct Piece
{
    qsizetype start = 0;
    QStringView view;
};
Piece piece(const QString &text, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
        --from;
    if (to > from && to < text.size() && text.at(to).isLowSurrogate() &&
        text.at(to - 1).isHighSurrogate())
        ++to;
    return {from, QStringView(text).sliced(from, to - from)};
}

class ItemBoundaries
{
public:
    ItemBoundaries(QTextBoundaryFinder::BoundaryType type, const QString &text)
        : m_type(type), m_text(text)
    {
    }

    bool isBoundary(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryContext, position + QueryContext);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        return isItem(finder);
    }
    // The nearest boundary before `position`; the start of the text, or of the reach, if none.
    qsizetype previous(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryReach, position + QueryContext);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        while (finder.toPreviousBoundary() > 0)
            if (isItem(finder))
                return p.start + finder.position();
        return p.start;
    }
    // The nearest boundary after `position`; the end of the text, or of the reach, if none.
    qsizetype next(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryContext, position + QueryReach);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        while (true) {
            const qsizetype at = finder.toNextBoundary();
            if (at < 0 || at >= p.view.size())
                return p.start + p.view.size();
            if (isItem(finder))
                return p.start + at;
        }
    }

private:
    static bool isItem(const QTextBoundaryFinder &finder)
    {
        return finder.boundaryReasons() &
               (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    }

    QTextBoundaryFinder::BoundaryType m_type;
    const QString &m_text;
};

// The last line break at or before `from`, -1 if none; where the reach ends first, its end
// counts as one.
qsizetype lastLineBreak(const QString &text, qsizetype from)
{
    const Piece p = piece(text, from - QueryReach, from + 1);
    const qsizetype at = p.view.lastIndexOf(u'\n');
    return at >= 0 ? p.start + at : p.start > 0 ? p.start - 1 : -1;
}

// The first line break at or after `from`, -1 if none; where the reach ends first, the
// character before its end counts as one.
qsizetype nextLineBreak(const QString &text, qsizetype from)
{
    const Piece p = piece(text, from, from + QueryReach);
    const qsizetype at = p.view.indexOf(u'\n');
    const qsizetype end = p.start + p.view.size();
    return at >= 0 ? p.start + at : end < text.size() ? end - 1 : -1;
}

QString noItem(int *startOffset, int *endOffset)
{
    *startOffset = *endOffset = -1;
    return QString();
}

QString item(const QString &text, qsizetype start, qsizetype end, int *startOffset, int *endOffset)
{
    *startOffset = int(start);
    *endOffset = int(end);
    // The whole text is shared, not copied.
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

// Lines end after a line feed, as in Qt's default.
QString lineQuery(Direction direction, const QString &text, qsizetype offset, int *startOffset,
                  int *endOffset)
{
    const qsizetype length = text.size();
    if (direction == Direction::At) {
        const qsizetype start = offset > 0 ? lastLineBreak(text, offset - 1) + 1 : 0;
        const qsizetype lineBreak = nextLineBreak(text, std::min(offset, length - 1));
        return item(text, start, lineBreak < 0 ? length : lineBreak + 1, startOffset, endOffset);
    }
    if (direction == Direction::Before) {
        const qsizetype lineBreak = lastLineBreak(text, std::max<qsizetype>(offset - 1, 0));
        if (lineBreak < 0)
            return noItem(startOffset, endOffset);
        const qsizetype start = lineBreak > 0 ? lastLineBreak(text, lineBreak - 1) + 1 : 0;
        return item(text, start, lineBreak + 1, startOffset, endOffset);
    }
    const qsizetype lineBreak = nextLineBreak(text, std::min(offset, length - 1));
    if (lineBreak < 0)
        return noItem(startOffset, endOffset);
    // After a line break at the very end comes the empty last line.
    const qsizetype start = lineBreak + 1;
    const qsizetype nextBreak = nextLineBreak(text, std::min(start, length - 1));
    return item(text, start, nextBreak < 0 ? length : nextBreak + 1, startOffset, endOffset);
}

// Characters, words and sentences: the items between QTextBoundaryFinder's boundaries.
QString itemQuery(Direction direction, const QString &text, qsizetype offset,
                  QTextBoundaryFinder::BoundaryType type, int *startOffset, int *endOffset)
{
    const qsizetype length = text.size();
    const ItemBoundaries boundaries(type, text);
    switch (direction) {
    case Direction::At: {
        if (offset == length && type == QTextBoundaryFinder::Grapheme)
            return noItem(startOffset, endOffset);
        if (offset == length && boundaries.isBoundary(length))
            return item(text, boundaries.previous(length), length, startOffset, endOffset);
        const qsizetype start =
            boundaries.isBoundary(offset) ? offset : boundaries.previous(offset);
        return item(text, start, boundaries.next(offset), startOffset, endOffset);
    }
    case Direction::Before: {
        const qsizetype end = boundaries.isBoundary(offset) ? offset : boundaries.previous(offset);
        if (end == 0)
            return noItem(startOffset, endOffset);
        return item(text, boundaries.previous(end), end, startOffset, endOffset);
    }
    case Direction::After: {
        const qsizetype start = boundaries.next(offset);
        if (start >= length)
            return noItem(startOffset, endOffset);
        return item(text, start, boundaries.next(start), startOffset, endOffset);
    }
    }
    return noItem(startOffset, endOffset);
}

// No boundary: the whole text is the one item.
QString wholeTextQuery(Direction direction, const QString &text, int *startOffset, int *endOffset)
{
    if (direction != Direction::At)
        return noItem(startOffset, endOffset);
    return item(text, 0, text.size(), startOffset, endOffset);
}

// Whether `offset` is outside the offsets a query in `direction` can answer for: there is nothing
// before the start, nor after the end.
bool outside(Direction direction, qsizetype offset, qsizetype length)
{
    switch (direction) {
    case Direction::Before:
        return offset <= 0 || offset > length;
    case Direction::After:
        return offset < 0 || offset >= length;
    case Direction::At:
        break;
    }
    return offset < 0 || offset > length;
}

} // namespace

QString textQuery(Direction direction, const QString &text, int cursor, int offset,
                  QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset)
{
    if (offset == -1)
        offset = int(text.size());
    else if (offset == -2)
        offset = cursor;
    if (text.isEmpty() || outside(direction, offset, text.size()))
        return noItem(startOffset, endOffset);

    switch (boundaryType) {
    case QAccessible::CharBoundary:
        return itemQuery(direction, text, offset, QTextBoundaryFinder::Grapheme, startOffset,
                         endOffset);
    case QAccessible::WordBoundary:
        return itemQuery(direction, text, offset, QTextBoundaryFinder::Word, startOffset,
                         endOffset);
    case QAccessible::SentenceBoundary:
        return itemQuery(direction, text, offset, QTextBoundaryFinder::Sentence, startOffset,
                         endOffset);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineQuery(direction, text, offset, startOffset, endOffset);
    case QAccessible::NoBoundary:
    default:
        return wholeTextQuery(direction, text, startOffset, endOffset);
    }
}

QString wholeRun(int length, int *startOffset, int *endOffset)
{
    *startOffset = 0;
    *endOffset = length;
    return QString();
}
} // namespace AccessibleText
