#pragma once

// What the line editor's source files share.

#include <QString>
#include <QStringView>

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

// The first character of `text` from `from` with a strong direction, or -1; `text` holds no
// isolates.
qsizetype firstStrong(QStringView text, qsizetype from);
} // namespace LineEditorText
