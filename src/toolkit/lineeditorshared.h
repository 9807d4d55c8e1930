#pragma once

// What the line editor's text model and widget share.

#include <QString>

#include <algorithm>
#include <climits>

namespace LineEditorText {
// Positions in the text are ints: a text longer than INT_MAX counts as INT_MAX characters.
inline int clampedSize(const QString &text)
{
    return int(std::min<qsizetype>(text.size(), INT_MAX));
}

// What a line shows for characters that would break it or show nothing, as QLineEdit does.
inline void makeShowable(QString &text)
{
    for (QChar &c : text)
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
}
} // namespace LineEditorText
