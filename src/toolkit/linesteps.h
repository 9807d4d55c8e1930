#pragma once

#include <QStringView>
#include <QTextLayout>

// Where the caret's steps by character (grapheme cluster) and word end, by Qt's own rules on the
// text as shown (control characters as spaces): laid out only around the position, in a piece
// that grows until the step ends inside it, so a step in a text of millions of characters costs
// a layout of a few dozen.
namespace LineSteps {
// A line's text as shown: with a preedit string at preeditAt, where preedit is not empty.
struct ShownText
{
    QStringView text;
    QStringView preedit;
    int preeditAt = 0;
};

// The next (`forward`) or previous boundary of `mode` from `position` in `shown.text`. As in a
// line edit, the step is taken in the text as shown, and a step's end in the preedit string is
// taken as a place in the text.
int boundary(const ShownText &shown, int position, bool forward, QTextLayout::CursorMode mode);
} // namespace LineSteps
