// Fuzzes the board engine alone (CellStore and Board) with random command sequences against a
// plain model: an array of texts and the rules written out as the sweeps do them, one cell at a
// time in columns-outer, rows-inner order. After every command each cell's code and text must
// be the model's, past the cells a step can reach too.
//
// Input: a soup in columns and rows 0..23 (a count, then column, row and text of each cell), then
// commands until the input ends, each a command byte and its arguments: two bounds, a byte that
// picks near or far indexes, and two indexes (see bound(), index() and moveTarget()).

#include "fuzzinput.h"

#include "engine/board.h"
#include "engine/cellstore.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

namespace {
// The lines a step can reach: the bounds are signed 8-bit, so at most 127, and a step reads its
// neighbours in line 128. The store keeps these cells apart from the ones beyond, so the far
// indexes straddle that edge.
constexpr int Reach = std::numeric_limits<std::int8_t>::max() + 1;
constexpr int Span = Reach + 3; // indexes 0..130
constexpr int MaxOps = 8;

const QString Texts[] = {
    QString(),           QStringLiteral("X"), QStringLiteral(" "),  QStringLiteral("L"),
    QStringLiteral("M"), QStringLiteral("x"), QStringLiteral("XX"), QStringLiteral(" X"),
    QStringLiteral("Ж")};

// Bounds of every signed 8-bit value, most of them small (a sweep of the model costs its area)
// and now and then one at an edge of the store or of the range.
std::int8_t bound(fuzz::Reader &in)
{
    static constexpr std::int8_t Edges[] = {-128, -1, 0, 1, 2, 62, 63, 64, 65, 99, 126, 127};
    const int b = in.u8();
    if (b < 192)
        return static_cast<std::int8_t>(b % 24 - 2);
    if (b < 224)
        return Edges[b % std::size(Edges)];
    return static_cast<std::int8_t>(in.u8());
}

// A command: the sweeps and the step most often, the moves (whose cost in the store grows with
// the lines they cross) least.
int command(fuzz::Reader &in)
{
    static constexpr int Upper[] = {32, 64, 96, 160, 176, 200, 246, 251, 256};
    const int b = in.u8();
    return int(std::upper_bound(std::begin(Upper), std::end(Upper), b) - std::begin(Upper));
}

// A cell or line index from one byte: mostly near the soup, now and then about the end of
// what a step can reach.
int index(std::uint8_t b, bool far)
{
    return far ? Reach - 8 + b % (Span - Reach + 8) : b % 24;
}

// Where a move from line `from` goes: mostly at most four lines away, one move in eight
// anywhere in the same part (near the soup, or about the end of the reach). The store's
// cost of a move grows with the lines it crosses, and a long move takes no path a short one
// does not.
int moveTarget(std::uint8_t b, int from, bool far)
{
    return b < 224 ? std::clamp(from + b % 9 - 4, 0, Span - 1) : index(b, far);
}

// The board as the rules read it: each cell's text, as its code where it is one.
struct Model
{
    enum Code : quint8
    {
        Other,
        Live,
        Empty,
        Birth,
        Death
    };
    std::array<std::array<quint8, Span>, Span> codes{}; // [column][row]
    std::array<std::array<QString, Span>, Span> others; // the text where the code is Other
    // Where a text that is no code was ever written, followed through the moves: the only cells
    // where the store may hold such a text, right or wrong.
    std::array<std::array<bool, Span>, Span> texted{};
    std::array<int, Span> textedInColumn{}; // how many cells of each column are texted
    // Every written or moved cell lies in columns 0..cols-1 and rows 0..rows-1: outside, every
    // code is Other and every text empty, and the loops over the model stop there.
    int cols = 0;
    int rows = 0;

    static Code codeOf(const QString &t)
    {
        if (t == u"X")
            return Live;
        if (t == u" ")
            return Empty;
        if (t == u"L")
            return Birth;
        if (t == u"M")
            return Death;
        return Other;
    }
    void set(int c, int r, const QString &t)
    {
        codes[c][r] = codeOf(t);
        others[c][r] = codes[c][r] == Other ? t : QString();
        if (!texted[c][r] && !others[c][r].isEmpty()) {
            texted[c][r] = true;
            ++textedInColumn[c];
        }
        grow(c + 1, r + 1);
    }
    void setCode(int c, int r, Code code)
    {
        codes[c][r] = code;
        if (!others[c][r].isNull())
            others[c][r] = QString();
    }
    void grow(int c, int r)
    {
        cols = std::min(Span, std::max(cols, c));
        rows = std::min(Span, std::max(rows, r));
    }
    quint8 at(int c, int r) const
    {
        return c >= 0 && r >= 0 && c < Span && r < Span ? codes[c][r] : Other;
    }
    int neighbours(int c, int r, bool deathsToo) const
    {
        int n = 0;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                if (dc == 0 && dr == 0)
                    continue;
                const quint8 k = at(c + dc, r + dr);
                n += k == Live || (deathsToo && k == Death);
            }
        return n;
    }
    void births(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol - 1; ++c)
            for (int r = 1; r <= lastRow - 1; ++r)
                if (codes[c][r] == Empty && neighbours(c, r, false) == 3)
                    setCode(c, r, Birth);
    }
    void deaths(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                if (codes[c][r] == Live) {
                    const int n = neighbours(c, r, true);
                    if (n < 2 || n > 3)
                        setCode(c, r, Death);
                }
    }
    void commit(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r) {
                if (codes[c][r] == Birth)
                    setCode(c, r, Live);
                if (codes[c][r] == Death)
                    setCode(c, r, Empty);
            }
    }
    void clear(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                setCode(c, r, Empty);
        if (lastCol >= 1 && lastRow >= 1)
            grow(lastCol + 1, lastRow + 1);
    }
    // The line at `from` goes to `to`, the ones between shift one place towards `from`.
    template <class Line> static void move(Line &line, int from, int to)
    {
        if (from < to)
            std::rotate(line.begin() + from, line.begin() + from + 1, line.begin() + to + 1);
        else if (from > to)
            std::rotate(line.begin() + to, line.begin() + from, line.begin() + from + 1);
    }
    void moveRow(int from, int to)
    {
        for (int c = 0; c < cols; ++c) {
            move(codes[c], from, to);
            move(others[c], from, to);
            move(texted[c], from, to);
        }
        grow(0, std::max(from, to) + 1);
    }
    void moveColumn(int from, int to)
    {
        move(codes, from, to);
        move(others, from, to);
        move(texted, from, to);
        move(textedInColumn, from, to);
        grow(std::max(from, to) + 1, 0);
    }
    void reset()
    {
        for (int c = 0; c < cols; ++c) {
            if (textedInColumn[c] > 0) {
                for (int r = 0; r < rows; ++r)
                    if (texted[c][r])
                        others[c][r] = QString();
                std::fill_n(texted[c].begin(), rows, false);
                textedInColumn[c] = 0;
            }
            std::fill_n(codes[c].begin(), rows, Other);
        }
        cols = rows = 0;
    }
    QString text(int c, int r) const
    {
        static const QString literals[] = {QString(), QStringLiteral("X"), QStringLiteral(" "),
                                           QStringLiteral("L"), QStringLiteral("M")};
        return codes[c][r] == Other ? others[c][r] : literals[codes[c][r]];
    }
};

Model model;
CellStore *store = nullptr;
// The commands so far, for a failure's message and the trace: written out only when asked for.
struct Command
{
    int op, lastCol, lastRow, a, b;
};
std::array<Command, MaxOps> done;
int doneCount = 0;

QByteArray describeDone()
{
    QByteArray out;
    for (int i = 0; i < doneCount; ++i) {
        const Command &k = done[static_cast<std::size_t>(i)];
        out += " " + QByteArray::number(k.op) + "(" + QByteArray::number(k.lastCol) + "," +
               QByteArray::number(k.lastRow) + "," + QByteArray::number(k.a) + "," +
               QByteArray::number(k.b) + ")";
    }
    return out;
}

[[noreturn]] void differs(int c, int r)
{
    fuzz::fail("the store differs from the model",
               "cell (" + QByteArray::number(c) + ", " + QByteArray::number(r) + ") holds \"" +
                   fuzz::escaped(store->text(c, r)) + "\", the model \"" +
                   fuzz::escaped(model.text(c, r)) + "\" after" + describeDone());
}

// The cells of `area` (columns x, rows y, clipped to 0..Span-1): their codes, and the texts of
// those that ever held a text that is no code.
void compare(QRect area)
{
    area &= QRect(0, 0, Span, Span);
    if (area.isEmpty())
        return;
    std::array<CellCode, Span> got;
    for (int c = area.left(); c <= area.right(); ++c) {
        store->readCodes(c, area.top(), std::span(got).first(std::size_t(area.height())));
        // Eight cells at a time where they are the same, as nearly all are: the model's codes
        // have the store's numbers.
        static_assert(sizeof(CellCode) == 1 && int(Model::Death) == int(CellDeath));
        for (int r = area.top(); r <= area.bottom(); r += 8) {
            const CellCode *have = &got[std::size_t(r - area.top())];
            const quint8 *want = &model.codes[c][r];
            if (area.bottom() - r >= 7 && std::memcmp(have, want, 8) == 0)
                continue;
            for (int i = 0; i < std::min(8, area.bottom() + 1 - r); ++i)
                if (have[i] != CellCode(want[i]))
                    differs(c, r + i);
        }
        if (c < model.cols && model.textedInColumn[c] > 0)
            for (int r = area.top(); r <= std::min(area.bottom(), model.rows - 1); ++r)
                if (model.texted[c][r] && store->text(c, r) != model.text(c, r))
                    differs(c, r);
    }
}

QRect swept(int lastCol, int lastRow)
{
    return lastCol < 1 || lastRow < 1 ? QRect() : QRect(1, 1, lastCol, lastRow);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    // Everything a run allocates it frees again, so that libFuzzer sees no growth to look into.
    store = new CellStore;
    // A start from a soup of every text in the first rows and columns, drawn from the input.
    const int soup = in.inRange(0, 127);
    for (int i = 0; i < soup; ++i) {
        const int c = in.inRange(0, 23), r = in.inRange(0, 23);
        const QString &t = Texts[in.inRange(0, int(std::size(Texts)) - 1)];
        store->setText(c, r, t);
        model.set(c, r, t);
    }
    Board board(*store);
    for (int i = 0; i < MaxOps && !in.atEnd(); ++i) {
        const int op = command(in);
        const std::int8_t lastCol = bound(in);
        const std::int8_t lastRow = bound(in);
        const bool far = in.u8() >= 224;
        const int a = index(in.u8(), far);
        const std::uint8_t last = in.u8();
        const int b = op >= 7 ? moveTarget(last, a, far) : index(last, far);
        done[static_cast<std::size_t>(doneCount++)] = {op, lastCol, lastRow, a, b};
        QRect changed; // the cells the command may change
        switch (op) {
        case 0:
            board.markBirths(lastCol, lastRow);
            model.births(lastCol, lastRow);
            changed = swept(lastCol, lastRow);
            break;
        case 1:
            board.markDeaths(lastCol, lastRow);
            model.deaths(lastCol, lastRow);
            changed = swept(lastCol, lastRow);
            break;
        case 2:
            board.commitMarks(lastCol, lastRow);
            model.commit(lastCol, lastRow);
            changed = swept(lastCol, lastRow);
            break;
        case 3:
            board.step(lastCol, lastRow);
            model.births(lastCol, lastRow);
            model.deaths(lastCol, lastRow);
            model.commit(lastCol, lastRow);
            changed = swept(lastCol, lastRow);
            break;
        case 4:
            board.clear(lastCol, lastRow);
            model.clear(lastCol, lastRow);
            changed = swept(lastCol, lastRow);
            break;
        case 5: {
            const bool live = lastCol & 1;
            board.rewrite(a, b, live);
            model.set(a, b, live ? QStringLiteral("X") : QStringLiteral(" "));
            changed = QRect(a, b, 1, 1);
            break;
        }
        case 6: {
            const QString &t = Texts[std::uint8_t(lastCol) % std::size(Texts)];
            store->setText(a, b, t);
            model.set(a, b, t);
            changed = QRect(a, b, 1, 1);
            break;
        }
        case 7:
            store->moveRow(a, b);
            model.moveRow(a, b);
            changed = QRect(0, std::min(a, b), Span, std::abs(a - b) + 1);
            break;
        case 8:
            store->moveColumn(a, b);
            model.moveColumn(a, b);
            changed = QRect(std::min(a, b), 0, std::abs(a - b) + 1, Span);
            break;
        }
        if (fuzz::tracing())
            fuzz::trace(describeDone());
        compare(changed);
    }
    // Everything, the cells no command should have changed included: all a step can reach, and
    // beyond it one line further than anything was ever written (each cell there costs the store
    // a lookup).
    compare(QRect(0, 0, Reach, Reach));
    const int cols = model.cols + 1;
    const int rows = model.rows + 1;
    if (cols > Reach)
        compare(QRect(Reach, 0, cols - Reach, rows));
    if (rows > Reach)
        compare(QRect(0, Reach, std::min(cols, Reach), rows - Reach));
    model.reset();
    delete store;
    store = nullptr;
    doneCount = 0;
    return 0;
}
