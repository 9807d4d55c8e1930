/*
 * Finds the end of a caret step by laying out a piece of the shown text around the position and
 * asking QTextLayout for the neighbouring boundary. shownPiece() builds each piece with the
 * preedit string spliced in, and boundary() widens it fourfold until the answer no longer depends
 * on where it was cut.
 */
#include "toolkit/linesteps.h"

#include "toolkit/lineeditorshared.h"

#include <QString>

#include <algorithm>
#include <climits>

using LineEditorText::makeShowable;

namespace {
// Characters around a position that decide where the character or word at it ends.
constexpr int CharacterContext = 64;

// [from, to) of the text as shown.
QString shownPiece(const LineSteps::ShownText &shown, qint64 from, qint64 to)
{
    const qint64 at = shown.preedit.isEmpty() ? -1 : shown.preeditAt;
    if (at < 0 || to <= at)
        return shown.text.mid(from, to - from).toString();
    const qint64 afterPreedit = at + shown.preedit.size();
    QString piece;
    if (from < at)
        piece += shown.text.mid(from, at - from);
    piece += shown.preedit.mid(std::max<qint64>(0, from - at),
                               std::min(to, afterPreedit) - std::max(from, at));
    if (to > afterPreedit) {
        // Behind the preedit, shown indices run ahead of text indices by its length: with a
        // preedit of 3 at 5, shown index 10 is text index 7.
        const qint64 textFrom = std::max(from, afterPreedit) - shown.preedit.size();
        piece += shown.text.mid(textFrom, to - shown.preedit.size() - textFrom);
    }
    return piece;
}
} // namespace

int LineSteps::boundary(const ShownText &shown, int position, bool forward,
                        QTextLayout::CursorMode mode)
{
    const int size = int(std::min<qsizetype>(shown.text.size(), INT_MAX));
    if (forward ? position >= size : position <= 0)
        return forward ? size : 0;
    const qint64 shownSize = size + shown.preedit.size();
    for (qint64 context = CharacterContext;; context *= 4) {
        const qint64 from = std::max<qint64>(0, position - context);
        const qint64 to = std::min<qint64>(shownSize, position + context);
        QString piece = shownPiece(shown, from, to);
        makeShowable(piece);
        QTextLayout layout(piece);
        const int step = forward ? layout.nextCursorPosition(int(position - from), mode)
                                 : layout.previousCursorPosition(int(position - from), mode);
        const qint64 result = from + step;
        // A step ending on a cut edge may have met only the piece's end, not a real boundary.
        // Forward from 1000 in a long text, the piece is 936 to 1064; a result of 1064 is tried
        // again with 744 to 1256.
        const bool cut = forward ? (result >= to && to < shownSize) : (result <= from && from > 0);
        if (!cut || (from == 0 && to >= shownSize))
            return int(std::clamp<qint64>(result, 0, size));
    }
}
