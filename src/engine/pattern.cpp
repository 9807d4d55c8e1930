#include "engine/pattern.h"

#include "engine/cellstore.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {
using Reason = Pattern::Reason;

constexpr int RleLineLength = 70;

struct Failure
{
    Reason reason;
    qsizetype offset;
};

[[noreturn]] void refuse(Reason reason, qsizetype offset)
{
    throw Failure{reason, offset};
}

// The index of the unit whose UTF-8 bytes take the text past `limit` bytes, or -1: a surrogate
// pair takes four bytes, a lone surrogate three (its replacement character's), any other unit
// one to three.
qsizetype utf8Overflow(QStringView text, qint64 limit)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text[i + 1].unicode());
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        if (bytes > limit)
            return i;
        if (pair)
            ++i;
    }
    return -1;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text's lines, split at "\n", "\r\n" or "\r", each without its line break.
class Lines
{
public:
    explicit Lines(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }
    // The next line; `start` is where it starts in the text.
    QStringView next(qsizetype *start = nullptr)
    {
        const qsizetype begin = m_pos;
        if (start)
            *start = begin;
        qsizetype end = begin;
        while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
            ++end;
        m_pos = end;
        if (m_pos < m_text.size() && m_text[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'\n')
            ++m_pos;
        return m_text.sliced(begin, end - begin);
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

// How many blanks the line starts with.
qsizetype indent(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && isBlank(line[n]))
        ++n;
    return n;
}

void skipSpaces(QStringView s, qsizetype &pos)
{
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
}

// A decimal at `pos` after spaces, signed when `signedNumber`, from INT_MIN (or 0) to INT_MAX.
// Without digits it is refused as `bad`, out of that range as CountOverflow, either at its start;
// `base` is the line's offset in the text.
qint64 readNumber(QStringView line, qsizetype &pos, qsizetype base, Reason bad, bool signedNumber)
{
    skipSpaces(line, pos);
    const qsizetype start = pos;
    const bool negative = signedNumber && pos < line.size() && line[pos] == u'-';
    if (signedNumber && pos < line.size() && (line[pos] == u'-' || line[pos] == u'+'))
        ++pos;
    const qint64 limit = negative ? qint64(INT_MAX) + 1 : INT_MAX;
    const qsizetype digits = pos;
    qint64 value = 0;
    for (; pos < line.size() && isDigit(line[pos]); ++pos) {
        value = value * 10 + (line[pos].unicode() - u'0');
        if (value > limit)
            refuse(Reason::CountOverflow, base + start);
    }
    if (pos == digits)
        refuse(bad, base + start);
    return negative ? -value : value;
}
} // namespace

// Collects the live cells of a pattern being read and refuses what goes past the limits. Cells
// of RLE and plaintext come once each, so their number is checked as they come; Life 1.0x may
// name a cell twice, so its number is checked once the repeats are gone.
class PatternBuilder
{
public:
    // A box that starts at (0, 0) (RLE, plaintext) or at the live cells' top-left (Life 1.0x).
    explicit PatternBuilder(bool fromOrigin) : m_fromOrigin(fromOrigin)
    {
        if (fromOrigin) {
            m_left = m_top = 0;
        } else {
            m_right = m_bottom = INT_MIN;
        }
    }

    // `n` live cells from (x, y) rightwards, found at `at` in the text.
    void addRun(qint64 x, qint64 y, qint64 n, qsizetype at)
    {
        if (m_fromOrigin && qint64(m_cells.size()) + n > Pattern::MaxLiveCells)
            refuse(Reason::TooManyLiveCells, at);
        include(x, y, at);
        include(x + n - 1, y, at);
        for (qint64 k = 0; k < n; ++k)
            m_cells.push_back({int(y), int(x + k)});
    }
    void add(qint64 x, qint64 y, qsizetype at) { addRun(x, y, 1, at); }

    // The box at least `width` x `height` from the origin, or the live cells' bounding box.
    Pattern finish(qint64 width, qint64 height, qsizetype end)
    {
        if (!std::is_sorted(m_cells.begin(), m_cells.end())) // RLE and plaintext come in order
            std::sort(m_cells.begin(), m_cells.end());
        m_cells.erase(std::unique(m_cells.begin(), m_cells.end()), m_cells.end());
        if (qint64(m_cells.size()) > Pattern::MaxLiveCells)
            refuse(Reason::TooManyLiveCells, end);
        Pattern pattern;
        if (m_cells.empty() && !m_fromOrigin)
            return pattern;
        pattern.m_width = int(std::max(width, m_right - m_left + 1));
        pattern.m_height = int(std::max(height, m_bottom - m_top + 1));
        if (pattern.m_width == 0 || pattern.m_height == 0)
            return Pattern(0, 0);
        for (Pattern::Cell &cell : m_cells)
            cell = {int(cell.y - m_top), int(cell.x - m_left)};
        pattern.m_live = std::move(m_cells);
        return pattern;
    }

private:
    // Widens the box to hold (x, y): a coordinate past the signed 32 bits, or a box wider or
    // higher than MaxCount, is refused.
    void include(qint64 x, qint64 y, qsizetype at)
    {
        if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
            refuse(Reason::CountOverflow, at);
        m_left = std::min(m_left, x);
        m_right = std::max(m_right, x);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
        if (m_right - m_left + 1 > Pattern::MaxCount || m_bottom - m_top + 1 > Pattern::MaxCount)
            refuse(Reason::CountOverflow, at);
    }

    bool m_fromOrigin;
    qint64 m_left = INT_MAX, m_top = INT_MAX, m_right = -1, m_bottom = -1;
    std::vector<Pattern::Cell> m_cells;
};

namespace {
// "x = W, y = H" and optionally ", rule = R" (any rule: the cells are what is read; "rule" in
// any case, as Golly reads it).
class RleHeader
{
public:
    RleHeader(QStringView line, qsizetype base) : m_line(line), m_base(base)
    {
        expect(u'x');
        expect(u'=');
        width = number();
        expect(u',');
        expect(u'y');
        expect(u'=');
        height = number();
        skipSpaces(m_line, m_pos);
        if (m_pos == m_line.size())
            return;
        expect(u',');
        skipSpaces(m_line, m_pos);
        if (!m_line.sliced(m_pos).startsWith(u"rule", Qt::CaseInsensitive))
            refuse(Reason::BadRleHeader, m_base + m_pos);
        m_pos += 4;
        expect(u'=');
    }

    qint64 width = 0;
    qint64 height = 0;

private:
    void expect(char16_t c)
    {
        skipSpaces(m_line, m_pos);
        if (m_pos >= m_line.size() || m_line[m_pos] != c)
            refuse(Reason::BadRleHeader, m_base + m_pos);
        ++m_pos;
    }
    qint64 number() { return readNumber(m_line, m_pos, m_base, Reason::BadRleHeader, false); }

    QStringView m_line;
    qsizetype m_base;
    qsizetype m_pos = 0;
};

// The runs of an RLE after its header, one character at a time: line breaks may stand anywhere
// (inside a count too), a line whose first character that is no blank is "#" is a comment.
class RleRuns
{
public:
    RleRuns(QStringView text, qsizetype start) : m_text(text), m_pos(start) {}

    void read(PatternBuilder &cells)
    {
        for (; m_pos < m_text.size(); ++m_pos) {
            const char16_t c = m_text[m_pos].unicode();
            if (c == u'\n' || c == u'\r') {
                m_lineStart = true;
            } else if (c == u' ' || c == u'\t') {
                if (m_countStart >= 0)
                    refuse(Reason::DetachedCount, m_pos); // a count belongs to what follows it
            } else if (c == u'#' && m_lineStart) {
                skipLine();
            } else if (c == u'!') {
                return;
            } else {
                m_lineStart = false;
                if (isDigit(c))
                    addDigit(c);
                else
                    run(c, takeCount(), cells);
            }
        }
        if (m_countStart >= 0)
            refuse(Reason::DanglingCount, m_countStart);
    }

private:
    void skipLine()
    {
        while (m_pos + 1 < m_text.size() && m_text[m_pos + 1] != u'\n' &&
               m_text[m_pos + 1] != u'\r')
            ++m_pos;
    }

    void addDigit(char16_t c)
    {
        if (m_countStart < 0) {
            if (c == u'0')
                refuse(Reason::LeadingZero, m_pos); // a count starts with 1..9
            m_countStart = m_pos;
        }
        m_count = m_count * 10 + (c - u'0');
        if (m_count > Pattern::MaxCount)
            refuse(Reason::CountOverflow, m_countStart);
    }

    qint64 takeCount()
    {
        const qint64 n = m_countStart < 0 ? 1 : m_count;
        m_count = 0;
        m_countStart = -1;
        return n;
    }

    void run(char16_t c, qint64 n, PatternBuilder &cells)
    {
        const qsizetype at = m_pos;
        if (c == u'b' || c == u'.') {
            m_x += n;
        } else if (c == u'$') {
            m_x = 0;
            m_y += n;
        } else if (isLiveState(c)) {
            cells.addRun(m_x, m_y, n, at);
            m_x += n;
        } else {
            refuse(Reason::UnknownRunLetter, m_pos);
        }
    }

    // "o" or a state letter of a rule of more states; a state of two letters ("pA") is one cell.
    bool isLiveState(char16_t c)
    {
        if (c == u'o' || (c >= u'A' && c <= u'X'))
            return true;
        if (c < u'p' || c > u'y')
            return false;
        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= u'A' && m_text[m_pos + 1] <= u'X')
            ++m_pos;
        return true;
    }

    QStringView m_text;
    qsizetype m_pos;
    qint64 m_x = 0, m_y = 0; // where the next run starts; dead runs may go past the box
    qint64 m_count = 0;
    qsizetype m_countStart = -1; // where the count being read starts; -1: none
    bool m_lineStart = true;
};

Pattern readRle(QStringView text)
{
    Lines lines(text);
    QStringView header;
    qsizetype headerStart = text.size();
    while (!lines.atEnd() && header.isEmpty()) {
        qsizetype start = 0;
        const QStringView line = lines.next(&start);
        const qsizetype blanks = indent(line);
        if (blanks < line.size() && line[blanks] != u'#') {
            header = trimmedEnd(line.sliced(blanks));
            headerStart = start + blanks;
        }
    }
    if (header.isEmpty())
        refuse(Reason::NoRleHeader, text.size());
    const RleHeader size(header, headerStart);
    PatternBuilder cells(true);
    RleRuns(text, lines.position()).read(cells);
    return cells.finish(size.width, size.height, text.size());
}

// A row of plaintext or Life 1.05 with its first cell at (x, y): each character one of `dead` or
// `live`. `base` is the row's offset in the text.
void readCellRow(QStringView row, qsizetype base, qint64 x, qint64 y, QStringView dead,
                 QStringView live, PatternBuilder &cells)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (live.contains(row[i]))
            cells.add(x + i, y, base + i);
        else if (!dead.contains(row[i]))
            refuse(Reason::UnknownCellMark, base + i);
    }
}

// Spaces are dead cells, so indented rows keep their place; a line of blanks is an empty row.
Pattern readPlaintext(QStringView text)
{
    Lines lines(text);
    PatternBuilder cells(true);
    qint64 rows = 0;   // rows from the first that is not blank
    qint64 height = 0; // up to the last that is not blank
    qint64 width = 0;
    while (!lines.atEnd()) {
        qsizetype start = 0;
        const QStringView line = lines.next(&start);
        if (line.startsWith(u'!'))
            continue;
        const QStringView row = trimmedEnd(line);
        if (row.isEmpty() && rows == 0)
            continue; // blank lines before the first row
        readCellRow(row, start, 0, rows, u". ", u"O*", cells);
        ++rows;
        if (!row.isEmpty())
            height = rows;
        width = std::max<qint64>(width, row.size());
    }
    if (height == 0)
        refuse(Reason::Blank, text.size()); // comments only
    return cells.finish(width, height, text.size());
}

// "#P x y" lines start blocks of rows ("#P" alone one at 0 0); the other "#" lines (#D, #N, #R
// ...) say nothing about the cells.
Pattern readLife105(QStringView text)
{
    Lines lines(text); // "#Life 1.05" is one of the "#" lines
    PatternBuilder cells(false);
    qint64 left = 0, row = 0;
    while (!lines.atEnd()) {
        qsizetype start = 0;
        const QStringView raw = lines.next(&start);
        const qsizetype base = start + indent(raw);
        const QStringView line = trimmedEnd(raw.sliced(indent(raw)));
        if (line == u"#P") {
            left = row = 0; // as some writers put a block of their own place
        } else if (line.startsWith(u"#P")) {
            qsizetype pos = 2;
            left = readNumber(line, pos, base, Reason::BadBlockPosition, true);
            row = readNumber(line, pos, base, Reason::BadBlockPosition, true);
            if (pos != line.size())
                refuse(Reason::BadBlockPosition, base + pos);
        } else if (!line.isEmpty() && !line.startsWith(u'#')) {
            readCellRow(line, base, left, row++, u".", u"*", cells);
        }
    }
    return cells.finish(0, 0, text.size());
}

Pattern readLife106(QStringView text)
{
    Lines lines(text); // "#Life 1.06" is one of the "#" lines
    PatternBuilder cells(false);
    while (!lines.atEnd()) {
        qsizetype start = 0;
        const QStringView raw = lines.next(&start);
        const qsizetype base = start + indent(raw);
        const QStringView line = trimmedEnd(raw.sliced(indent(raw)));
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype pos = 0;
        const qint64 x = readNumber(line, pos, base, Reason::BadCoordinates, true);
        if (pos >= line.size() || (line[pos] != u' ' && line[pos] != u'\t'))
            refuse(Reason::BadCoordinates, base + pos);
        const qint64 y = readNumber(line, pos, base, Reason::BadCoordinates, true);
        if (pos != line.size())
            refuse(Reason::BadCoordinates, base + pos);
        cells.add(x, y, base);
    }
    return cells.finish(0, 0, text.size());
}

Pattern readAny(QStringView text)
{
    // Counting stops at the limit, so a long text costs no more than one at the limit.
    const qsizetype tooLong = utf8Overflow(text, Pattern::MaxTextBytes);
    if (tooLong >= 0)
        refuse(Reason::TextTooLong, tooLong);
    QStringView first;
    for (Lines lines(text); !lines.atEnd() && first.isEmpty();)
        first = lines.next().trimmed();
    if (first.isEmpty())
        refuse(Reason::Blank, text.size());
    if (first.startsWith(u"#Life 1.06"))
        return readLife106(text);
    if (first.startsWith(u"#Life 1.05"))
        return readLife105(text);
    if (first.startsWith(u'#') || first.startsWith(u'x'))
        return readRle(text);
    return readPlaintext(text);
}

// Collects RLE tokens into lines of at most RleLineLength characters.
class RleLines
{
public:
    explicit RleLines(QString &out) : m_out(out) {}
    void run(qint64 n, QChar c)
    {
        if (n <= 0)
            return;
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

Pattern::Pattern(int width, int height) : m_width(width), m_height(height) {}

bool Pattern::live(int x, int y) const
{
    return std::binary_search(m_live.begin(), m_live.end(), Cell{y, x});
}

void Pattern::setLive(int x, int y, bool live)
{
    const Cell cell{y, x};
    const auto at = std::lower_bound(m_live.begin(), m_live.end(), cell);
    const bool there = at != m_live.end() && *at == cell;
    if (live && !there)
        m_live.insert(at, cell);
    else if (!live && there)
        m_live.erase(at);
}

Pattern Pattern::read(QStringView text, Refusal *refusal)
{
    try {
        Pattern pattern = readAny(text);
        if (refusal)
            *refusal = Refusal{};
        return pattern;
    } catch (const Failure &failure) {
        if (refusal)
            *refusal = Refusal{failure.reason, failure.offset};
        return Pattern();
    }
}

QString Pattern::toRle() const
{
    QString out = QStringLiteral("x = %1, y = %2, rule = B3/S23\n").arg(m_width).arg(m_height);
    RleLines lines(out);
    int cursorRow = 0;  // the row the runs written so far end on
    qint64 cursorX = 0; // and the column
    for (auto cell = m_live.begin(); cell != m_live.end();) {
        if (cell->y > cursorRow) {
            lines.run(cell->y - cursorRow, u'$');
            cursorRow = cell->y;
            cursorX = 0;
        }
        auto end = cell + 1;
        while (end != m_live.end() && end->y == cell->y && end->x == (end - 1)->x + 1)
            ++end;
        lines.run(cell->x - cursorX, u'b');
        lines.run(end - cell, u'o');
        cursorX = qint64((end - 1)->x) + 1;
        cell = end;
    }
    lines.finish();
    return out;
}

Pattern Pattern::fromCells(const CellStore &store, const QRect &area)
{
    const QRect cells = area & QRect(0, 0, INT_MAX, INT_MAX);
    std::vector<Cell> live;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int r = cells.top(); r <= cells.bottom(); ++r)
        for (int c = cells.left(); c <= cells.right(); ++c) {
            const CellCode code = store.code(c, r);
            if (code != CellLive && code != CellDeath)
                continue;
            live.push_back({r, c});
            left = std::min(left, c);
            right = std::max(right, c);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
    if (right < 0)
        return Pattern(0, 0);
    Pattern pattern(right - left + 1, bottom - top + 1);
    for (Cell &cell : live) // found row by row: in order
        cell = {cell.y - top, cell.x - left};
    pattern.m_live = std::move(live);
    return pattern;
}

// Column by column, as the store keeps its cells; each row's next live cell is kept at hand.
bool Pattern::writeCells(CellStore &store, int col, int row, const QRect &limit) const
{
    const int cols = std::clamp(limit.right() - col + 1, 0, m_width);
    const int rows = std::clamp(limit.bottom() - row + 1, 0, m_height);
    std::vector<std::vector<Cell>::const_iterator> next(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y)
        next[std::size_t(y)] = std::lower_bound(m_live.begin(), m_live.end(), Cell{y, 0});
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows; ++y) {
            auto &cell = next[std::size_t(y)];
            const bool isLive = cell != m_live.end() && cell->y == y && cell->x == x;
            store.setCode(col + x, row + y, isLive ? CellLive : CellEmpty);
            if (isLive)
                ++cell;
        }
    }
    return cols == m_width && rows == m_height;
}
