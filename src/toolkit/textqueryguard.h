#pragma once

#include <utility>

// Qt 6.4's AT-SPI adaptor answers a reader's GetRangeExtents by asking the text interface for
// the rectangle of each offset from the range's start to its end, both as the client sends them:
// (0, 2147483647) asks two thousand million times and overflows its counter at the end, and the
// program answers nothing else meanwhile. Its InsertText pads the text to the length the client
// names, which may be two thousand million characters. Once the bridge is up, guardTextQueries()
// puts a filter in front of the adaptor on the accessibility bus that cuts those arguments to
// the text, so that what the adaptor asks is bounded by it; every other call passes unchanged.
// Called once by the toolkit's accessibility factory.
void guardTextQueries();

// A text interface whose characters have extents only in a part of the text (a long text laid
// out a window at a time) says which: [first, last] are the only offsets whose character
// rectangle may be non-empty. The others have [0, characterCount()].
class TextExtentsWindow
{
public:
    virtual ~TextExtentsWindow() = default;
    virtual std::pair<int, int> offsetsWithExtents() const = 0;
};
