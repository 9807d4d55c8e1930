// Fuzzes the pattern reader with any text. Whatever it accepts must survive the writer: the RLE
// written for the pattern is read back as the same pattern, in lines of at most 70 characters.
// A refused text gives no cells and a reason at an offset inside it; an accepted one never has
// more than the live cell limit, nor a live cell outside its box.
//
// Input: one flags byte (bit 0: the text is raw UTF-16, else UTF-8), then the text.

#include "fuzzinput.h"

#include "engine/pattern.h"

#include <QList>

namespace {
QByteArray describe(const Pattern &p)
{
    return QByteArray::number(p.width()) + " x " + QByteArray::number(p.height());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    const bool utf16 = in.u8() & 1;
    const QString text = in.text(size, utf16);

    Pattern::Refusal refusal;
    const Pattern pattern = Pattern::read(text, &refusal);
    if (refusal.reason != Pattern::Reason::None) {
        if (!pattern.isEmpty())
            fuzz::fail("a refused text gave cells", fuzz::escaped(text));
        if (refusal.offset < 0 || refusal.offset > text.size())
            fuzz::fail("a refusal outside the text", fuzz::escaped(text));
        return 0;
    }
    if (qint64(pattern.liveCells().size()) > Pattern::MaxLiveCells)
        fuzz::fail("a pattern beyond the live cell limit", describe(pattern));
    for (const Pattern::Cell &cell : pattern.liveCells())
        if (cell.x < 0 || cell.y < 0 || cell.x >= pattern.width() || cell.y >= pattern.height())
            fuzz::fail("a live cell outside the box", describe(pattern));

    const QString rle = pattern.toRle();
    for (const QStringView line : QStringView(rle).split(u'\n'))
        if (line.size() > 70)
            fuzz::fail("an RLE line of more than 70 characters", fuzz::escaped(rle));
    Pattern::Refusal again;
    const Pattern back = Pattern::read(rle, &again);
    if (again.reason != Pattern::Reason::None)
        fuzz::fail("the written RLE is refused", fuzz::escaped(rle));
    if (!(back == pattern))
        fuzz::fail("the written RLE reads as another pattern",
                   describe(pattern) + " from " + fuzz::escaped(text) + " written as " +
                       fuzz::escaped(rle));
    return 0;
}
