#pragma once

#include <QAccessible>
#include <QString>

// Text queries by offset (the character, word, sentence or line at, before or after an offset)
// and the attribute runs, shared by the toolkit's text interfaces (the line editor's, the value
// label's). They answer as Qt's default text interface does, without its faults: see
// accessibletext.cpp.
namespace AccessibleText {
enum class Direction
{
    Before,
    At,
    After
};

// The item of `boundaryType` at, before or after `offset` in `text`; -1 stands for the end of the
// text and -2 for the caret at `cursor`. No item is the empty text at (-1, -1).
QString textQuery(Direction direction, const QString &text, int cursor, int offset,
                  QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset);

// The text has no attributes: one run, all of it, so that a reader splits nothing.
QString wholeRun(int length, int *startOffset, int *endOffset);
} // namespace AccessibleText
