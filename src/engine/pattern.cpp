/*
 * Turns pattern text into a box of cells and back, and carries such boxes into and out of a cell
 * store. Pattern::read tests the length, chooses a reader by the first line that is not blank, and
 * that reader goes through the text again from its start. The readers report trouble by throwing
 * Failure, which read() catches and turns into an error code and an empty pattern, so no exception
 * leaves it. Sizes and positions stay in 64 bits until they have been tested against the limits or
 * the box; only then are they cast to int for setLive(), which tests nothing itself.
 */
#include "engine/pattern.h"

#include "engine/cellstore.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {
using Error = Pattern::Error;

constexpr int RleLineLength = 70;

// The text's length in UTF-8: a surrogate pair takes four bytes, a lone surrogate three
// (its replacement character's), any other unit one to three.
qint64 utf8Length(QStringView text)
{
    // Examples: "a" counts 1, U+00E9 counts 2, U+20AC counts 3, and a character beyond U+FFFF,
    // stored as two units, counts 4.
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // The low half is stepped over here; visited by itself it would count three more
            // bytes.
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The text's lines, split at "\n", "\r\n" or "\r", each without its line break.
class Lines
{
public:
    explicit Lines(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }
    QStringView next()
    {
        // A text such as "a\r\n\r\nb" gives "a", an empty line and "b": "\r\n" is consumed as one
        // break, and one call never consumes two breaks. A break at the very end of the text gives
        // no further empty line, because atEnd() is then true.
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
            ++end;
        m_pos = end;
        if (m_pos < m_text.size() && m_text[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'\n' && (m_pos == end || m_pos == end + 1))
            ++m_pos;
        return m_text.sliced(start, end - start);
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Leading blanks stay, so a plaintext row that starts with a space is refused by its reader, while
// a line of blanks alone becomes an empty row.
QStringView trimmedEnd(QStringView line)
{
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    return line;
}

struct Failure
{
    Error error;
};

// A box of width x height cells, refused beyond the cell limit before anything is allocated.
Pattern makeBox(qint64 width, qint64 height)
{
    // Testing the sides first keeps the product within 64 bits: two sides of INT_MAX give about
    // 4.6e18, below the qint64 limit of about 9.2e18.
    if (width > INT_MAX || height > INT_MAX)
        throw Failure{Error::CountOverflow};
    if (width * height > Pattern::MaxCells)
        throw Failure{Error::TooManyCells};
    // One side of 0 makes both 0, so a header of 5 x 0 gives a 0 x 0 pattern.
    if (width == 0 || height == 0)
        return Pattern(0, 0);
    return Pattern(int(width), int(height));
}

// Reads decimal digits at `pos` into a value of at most INT_MAX; false when there is none.
bool readNumber(QStringView s, qsizetype &pos, qint64 &value)
{
    // The limit is tested after each digit, so the value is at most INT_MAX before the next
    // multiplication and a long row of digits cannot overflow it. Without a digit, `pos` stays
    // where it was.
    const qsizetype start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        value = value * 10 + (s[pos].unicode() - u'0');
        if (value > INT_MAX)
            throw Failure{Error::CountOverflow};
        ++pos;
    }
    return pos > start;
}

void skipSpaces(QStringView s, qsizetype &pos)
{
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
}

bool expect(QStringView s, qsizetype &pos, char16_t c)
{
    // Blanks are skipped even when the character then does not match. The callers throw in that
    // case, so none of them depends on the old position.
    skipSpaces(s, pos);
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "x = W, y = H" and optionally ", rule = R" (any rule: the cells are what is read).
std::pair<qint64, qint64> readRleHeader(QStringView line)
{
    // An empty line, which is what readRle() passes when it found no header, already fails at the
    // "x".
    qsizetype pos = 0;
    qint64 width = 0, height = 0;
    if (!expect(line, pos, u'x') || !expect(line, pos, u'='))
        throw Failure{Error::NoPattern};
    skipSpaces(line, pos);
    if (!readNumber(line, pos, width))
        throw Failure{Error::NoPattern};
    if (!expect(line, pos, u',') || !expect(line, pos, u'y') || !expect(line, pos, u'='))
        throw Failure{Error::NoPattern};
    skipSpaces(line, pos);
    if (!readNumber(line, pos, height))
        throw Failure{Error::NoPattern};
    skipSpaces(line, pos);
    // After the height comes either the end of the line or ", rule ="; what follows that "=" is
    // not looked at.
    if (pos < line.size()) {
        if (!expect(line, pos, u','))
            throw Failure{Error::NoPattern};
        skipSpaces(line, pos);
        if (!line.sliced(pos).startsWith(u"rule"))
            throw Failure{Error::NoPattern};
        // Steps over the four letters of "rule".
        pos += 4;
        if (!expect(line, pos, u'='))
            throw Failure{Error::NoPattern};
    }
    return {width, height};
}

Pattern readRle(QStringView text)
{
    Lines lines(text);
    QStringView header;
    while (!lines.atEnd()) {
        const QStringView line = lines.next().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        header = line;
        break;
    }
    const auto [width, height] = readRleHeader(header);
    Pattern pattern = makeBox(width, height);

    // The loop stopped right after reading the header, so the position is just behind that line's
    // break and the runs start here.
    const QStringView body = text.sliced(lines.position());
    // The cursor may leave the box through dead runs and row ends without an error. A run adds at
    // most INT_MAX and the text has at most MaxTextBytes characters, so the sums stay below 2^51.
    qint64 x = 0, y = 0;
    qint64 count = 0; // 0: no count given yet
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        if (c == u'\n' || c == u'\r')
            continue; // line breaks may stand anywhere, inside a count too
        if (c >= u'0' && c <= u'9') {
            if (c == u'0' && count == 0)
                throw Failure{Error::NoPattern}; // a count starts with 1..9
            count = count * 10 + (c - u'0');
            if (count > INT_MAX)
                throw Failure{Error::CountOverflow};
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (count != 0)
                throw Failure{Error::NoPattern}; // a count belongs to the letter after it
            continue;
        }
        // In a 3 x 3 box "bo$2bo$3o!" sets (1,0), then (2,1), then the three cells of row 2: "b"
        // moves the cursor to x = 1, "$" returns it to x = 0 one row down, and "3o" fills x =
        // 0..2.
        const qint64 n = count == 0 ? 1 : count;
        count = 0;
        if (c == u'!')
            return pattern;
        if (c == u'b' || c == u'.') {
            x += n;
        } else if (c == u'$') {
            x = 0;
            // With a count, "$" skips rows: "3$" leaves two empty rows between the row before it
            // and the next one.
            y += n;
        } else if (c == u'o' || (c >= u'A' && c <= u'X') || (c >= u'p' && c <= u'y')) {
            // A state of two letters ("pA") is one cell.
            if (c >= u'p' && c <= u'y' && i + 1 < body.size() && body[i + 1] >= u'A' &&
                body[i + 1] <= u'X')
                ++i;
            // The whole run is tested before its first cell is written, which keeps setLive()
            // inside the box and the loop no longer than a row. With a width of 3 and x = 2, "2o"
            // would end at 4 and is refused.
            if (y >= height || x + n > width)
                throw Failure{Error::HeaderMismatch};
            for (qint64 k = 0; k < n; ++k)
                pattern.setLive(int(x + k), int(y), true);
            x += n;
        } else {
            throw Failure{Error::NoPattern};
        }
    }
    if (count != 0)
        throw Failure{Error::NoPattern}; // a count with nothing to count
    return pattern;
}

Pattern readPlaintext(QStringView text)
{
    Lines lines(text);
    // The rows are views into `text`, so nothing is copied while the box is still unknown.
    std::vector<QStringView> rows;
    qsizetype lastFilled = -1;
    qint64 width = 0;
    while (!lines.atEnd()) {
        const QStringView line = lines.next();
        if (line.startsWith(u'!'))
            continue;
        const QStringView row = trimmedEnd(line);
        for (QChar c : row)
            if (c != u'.' && c != u'O' && c != u'*')
                throw Failure{Error::NoPattern};
        if (row.isEmpty() && lastFilled < 0)
            continue; // blank lines before the first row
        // Blank lines after the first row are kept for now, since only a later filled row shows
        // that they lie inside the pattern. For ".O", "", "O", "" the last filled index is 2, so
        // the resize below drops the fourth row and the box is 2 x 3.
        rows.push_back(row);
        if (!row.isEmpty())
            lastFilled = qsizetype(rows.size()) - 1;
        width = std::max<qint64>(width, row.size());
    }
    if (lastFilled < 0)
        throw Failure{Error::NoPattern};
    rows.resize(std::size_t(lastFilled + 1));
    Pattern pattern = makeBox(width, qint64(rows.size()));
    // Rows shorter than the box need no padding: a new Pattern has only dead cells.
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (qsizetype x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] != u'.')
                pattern.setLive(int(x), int(y), true);
    return pattern;
}

// A signed decimal of 32 bits at `pos`.
qint64 readCoordinate(QStringView line, qsizetype &pos)
{
    skipSpaces(line, pos);
    bool negative = false;
    if (pos < line.size() && (line[pos] == u'-' || line[pos] == u'+')) {
        negative = line[pos] == u'-';
        ++pos;
    }
    qint64 value = 0;
    const qsizetype start = pos;
    while (pos < line.size() && line[pos] >= u'0' && line[pos] <= u'9') {
        value = value * 10 + (line[pos].unicode() - u'0');
        // One more than INT_MAX is let through here because the sign is applied later:
        // "-2147483648" is a valid coordinate, while "2147483648" fails the test after the sign.
        if (value > qint64(INT_MAX) + 1)
            throw Failure{Error::CountOverflow};
        ++pos;
    }
    if (pos == start)
        throw Failure{Error::NoPattern};
    if (negative)
        value = -value;
    if (value > INT_MAX)
        throw Failure{Error::CountOverflow};
    return value;
}

Pattern readLife106(QStringView text)
{
    Lines lines(text);
    std::vector<std::pair<qint64, qint64>> cells;
    bool sawHeader = false;
    while (!lines.atEnd()) {
        const QStringView line = lines.next().trimmed();
        if (!sawHeader) {
            sawHeader = !line.isEmpty();
            continue; // the "#Life 1.06" line, found by the caller
        }
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype pos = 0;
        const qint64 x = readCoordinate(line, pos);
        // A blank must separate the two numbers; without this test "1-2" would read as 1 and -2.
        if (pos >= line.size() || (line[pos] != u' ' && line[pos] != u'\t'))
            throw Failure{Error::NoPattern};
        const qint64 y = readCoordinate(line, pos);
        if (pos != line.size())
            throw Failure{Error::NoPattern};
        cells.emplace_back(x, y);
    }
    // A header without cells is a valid empty pattern, not an error.
    if (cells.empty())
        return Pattern(0, 0);
    qint64 left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const auto &[x, y] : cells) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // In 64 bits even the widest spread, INT_MIN to INT_MAX, gives a correct width of 2^32. Cells
    // (-1,-1) and (1,0) give a 3 x 2 box and land on (0,0) and (2,1).
    const qint64 width = right - left + 1;
    const qint64 height = bottom - top + 1;
    // Tested before makeBox(), which would report a side beyond INT_MAX as CountOverflow rather
    // than TooManyCells.
    if (width > Pattern::MaxCells || height > Pattern::MaxCells)
        throw Failure{Error::TooManyCells};
    Pattern pattern = makeBox(width, height);
    for (const auto &[x, y] : cells)
        pattern.setLive(int(x - left), int(y - top), true);
    return pattern;
}

// Collects RLE tokens into lines of at most RleLineLength characters.
class RleLines
{
public:
    // Holds a reference to the output, which must outlive this object. The last line reaches the
    // output only through finish(), so that call has to come last.
    explicit RleLines(QString &out) : m_out(out) {}
    void run(qint64 n, QChar c)
    {
        QString token;
        if (n > 1)
            token = QString::number(n);
        token += c;
        add(token);
    }
    void finish()
    {
        add(QStringLiteral("!"));
        m_out += m_line;
        m_out += u'\n';
    }

private:
    void add(const QString &token)
    {
        // The break goes before a token that would not fit, so a count is never parted from its
        // letter: at 68 characters "12o" would make 71 and starts a new line.
        if (m_line.size() + token.size() > RleLineLength) {
            m_out += m_line;
            m_out += u'\n';
            m_line.clear();
        }
        m_line += token;
    }
    QString &m_out;
    QString m_line;
};
} // namespace

// All cells start dead. The sides must not be negative, as they are converted to an unsigned type
// before the multiplication; converting first also keeps the product out of int arithmetic.
Pattern::Pattern(int width, int height)
    : m_width(width), m_height(height),
      m_cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
{
}

Pattern Pattern::read(QStringView text, Error *error)
{
    const auto fail = [error](Error why) {
        if (error)
            *error = why;
        return Pattern();
    };
    // Each UTF-16 unit takes at least one byte, so too many units already means too many bytes and
    // the counting loop is spared.
    if (text.size() > MaxTextBytes || utf8Length(text) > MaxTextBytes)
        return fail(Error::TextTooLong);
    QStringView first;
    for (Lines lines(text); !lines.atEnd();) {
        first = lines.next().trimmed();
        if (!first.isEmpty())
            break;
    }
    if (first.isEmpty())
        return fail(Error::NoPattern);
    try {
        Pattern pattern;
        // This test has to come before the one for "#", which would send Life 1.06 text to the RLE
        // reader.
        if (first.startsWith(u"#Life 1.06"))
            pattern = readLife106(text);
        else if (first.startsWith(u'#') || first.startsWith(u'x'))
            pattern = readRle(text);
        else
            pattern = readPlaintext(text);
        if (error)
            *error = Error::None;
        return pattern;
    } catch (const Failure &failure) {
        return fail(failure.error);
    }
}

QString Pattern::toRle() const
{
    QString out = QStringLiteral("x = %1, y = %2, rule = B3/S23\n").arg(m_width).arg(m_height);
    RleLines lines(out);
    int cursorRow = 0; // the row the runs written so far end on
    for (int y = 0; y < m_height; ++y) {
        const quint8 *row = m_cells.data() + index(0, y);
        int end = m_width;
        while (end > 0 && !row[end - 1])
            --end;
        if (end == 0)
            continue;
        // Row ends are written only when a row with live cells follows, so empty rows at the end
        // leave no trace. If rows 0 and 3 have live cells, "3$" stands between them.
        if (y > cursorRow)
            lines.run(y - cursorRow, u'$');
        cursorRow = y;
        for (int x = 0; x < end;) {
            int n = 1;
            while (x + n < end && row[x + n] == row[x])
                ++n;
            lines.run(n, row[x] ? u'o' : u'b');
            x += n;
        }
    }
    lines.finish();
    return out;
}

Pattern Pattern::fromCells(const CellStore &store, const QRect &area)
{
    // Clips away negative indexes, which lets -1 mean "nothing found" below. The clipped right and
    // bottom are at most INT_MAX - 1, so the loop counters cannot overflow.
    const QRect cells = area & QRect(0, 0, INT_MAX, INT_MAX);
    const auto live = [&store](int col, int row) {
        const CellCode code = store.code(col, row);
        // A cell marked for death counts as live until the marks are committed; a cell marked for
        // birth does not count yet.
        return code == CellLive || code == CellDeath;
    };
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int c = cells.left(); c <= cells.right(); ++c)
        for (int r = cells.top(); r <= cells.bottom(); ++r)
            if (live(c, r)) {
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    if (right < 0)
        return Pattern(0, 0);
    Pattern pattern(right - left + 1, bottom - top + 1);
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            if (live(c, r))
                pattern.setLive(c - left, r - top, true);
    return pattern;
}

bool Pattern::writeCells(CellStore &store, int col, int row, const QRect &limit) const
{
    // Counts the columns from `col` through the limit's right edge, 0 when `col` is beyond it.
    // With the edge at 24, `col` 23 and a width of 3, two columns are written and the result is
    // false.
    const int cols = std::clamp(limit.right() - col + 1, 0, m_width);
    const int rows = std::clamp(limit.bottom() - row + 1, 0, m_height);
    // Dead cells are written as well, so the box replaces what was there instead of being laid
    // over it.
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y)
            store.setCode(col + x, row + y, live(x, y) ? CellLive : CellEmpty);
    return cols == m_width && rows == m_height;
}
