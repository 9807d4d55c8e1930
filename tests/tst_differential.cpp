// Differential test of the board commands: the main window and a plain reference model run the
// same random command sequences, and every cell, bound and counter is compared after each command.
//
// LIFE_DIFF_SEQUENCES sets the number of random sequences, LIFE_DIFF_SEED the seed of the first
// one (sequence i uses seed + i).

#include "game.h"
#include "param.h"
#include "support.h"
#include "toolkit/confirm.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through a macro and Clang through __has_feature. The latter is
// queried in a nested #if because a preprocessor that does not know it could not parse the call.
// The result only lowers the default number of random sequences.
#define LIFE_DIFF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIFE_DIFF_SANITIZED 1
#endif
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// The reference. It shares nothing with the program: the board is a plain array of texts, and
// every command is the rule written out as directly as possible.

constexpr int RefSize = 140; // stored texts per direction; nothing ever reaches beyond 101
constexpr int MemSize = 100;
// Random writes stay below this limit too, and moves stay between 1 and 99, so no command puts a
// text where the comparison would not look.
constexpr int Compared = 102; // cells 0..101 in both directions are compared

const QString Live = QStringLiteral("X");
// One space, which is not the same as an empty string. A birth needs exactly this text, so a cell
// that was never filled holds an empty string and stays barren until a command writes a space into
// it.
const QString Empty = QStringLiteral(" ");
const QString Birth = QStringLiteral("L");
const QString Death = QStringLiteral("M");

// Both limits are inclusive.
struct FieldRange
{
    int min, max;
};
// In the order of the dialog's fields: columns, rows, mutation rate. Reference::fields,
// Command::fields and Generator::m_fields use the same index.
constexpr FieldRange FieldRanges[3] = {{10, 100}, {10, 100}, {1, 12}};

// Optional leading spaces, then an optional sign and decimal digits within 32 bits, or "$" and
// hexadecimal digits within 32 bits; nothing after them.
std::optional<std::int32_t> wholeNumber(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i == text.size())
        return std::nullopt;
    if (text[i] == QLatin1Char('$')) {
        ++i;
        if (i == text.size())
            return std::nullopt;
        std::uint64_t v = 0;
        for (; i < text.size(); ++i) {
            const char16_t ch = text[i].unicode();
            int digit = -1;
            if (ch >= u'0' && ch <= u'9')
                digit = ch - u'0';
            else if (ch >= u'a' && ch <= u'f')
                digit = ch - u'a' + 10;
            else if (ch >= u'A' && ch <= u'F')
                digit = ch - u'A' + 10;
            if (digit < 0)
                return std::nullopt;
            v = v * 16 + std::uint64_t(digit);
            // Checked after each digit, so v never exceeds 36 bits on the way and the 64-bit
            // arithmetic cannot overflow, however long the text is.
            if (v > 0xffffffffu)
                return std::nullopt;
        }
        // All 32 bits are taken as a bit pattern, so "$FFFFFFFF" gives -1 and then falls below
        // every field's minimum, while "$7FFFFFFF" stays positive and ends at the maximum.
        return std::int32_t(std::uint32_t(v));
    }
    bool negative = false;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        v = v * 10 + (ch - u'0');
        // Exactly 2^31 must pass here because the sign is applied later: "-2147483648" is a valid
        // number. The positive 2147483648 is turned down by the check after the negative case.
        if (v > std::int64_t(1) << 31)
            return std::nullopt;
    }
    if (negative)
        return std::int32_t(-v);
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(v);
}

// Text that is no number counts as the minimum, and a number out of range goes to the nearer
// limit. For 10..100, "abc" and "99999999999" give 10, "500" gives 100 and "$20" gives 32. The
// generator uses this as well, so its idea of the board size agrees with the reference.
int fieldValue(const QString &text, FieldRange range)
{
    const std::int32_t n = wholeNumber(text).value_or(range.min);
    return n < range.min ? range.min : n > range.max ? range.max : n;
}

// The complete expected state of the window. Each method is the counterpart of one command and
// changes only what that command should change; applyToReference() picks the method, and
// difference() reads the members directly.
struct Reference
{
    QString cells[RefSize][RefSize]; // [column][row]
    QString memory[MemSize][MemSize];
    // At the start the count and the last playing column are both 25, so column 25 takes part in
    // the game although the grid shows columns 0 to 24. After parameters() the last column is
    // always one less than the count.
    int colCount = 25;
    int rowCount = 25;
    // Eight bits are enough because fieldValue() limits the sizes to 100 and the rate to 12 before
    // they are stored.
    std::int8_t lastCol = 25;
    std::int8_t lastRow = 25;
    std::int8_t mutationRate = 7;
    std::int32_t moveCount = 0;
    // The text of the counter box, kept apart from moveCount because the two may disagree: it is a
    // space until the first full step, and setting the count directly leaves the text alone.
    QString counter = Empty;
    // The dialog texts outlive a command. A Parameters command that sets no text for a field
    // applies the one left from earlier.
    QString fields[3] = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1")};

    Reference()
    {
        for (int c = 1; c <= 25; ++c)
            for (int r = 1; r <= 25; ++r)
                cells[c][r] = Empty;
    }

    // Outside the array a cell reads as an empty string, which counts neither as alive nor as
    // marked, so neighbours() needs no border cases.
    QString at(int c, int r) const
    {
        if (c < 0 || r < 0 || c >= RefSize || r >= RefSize)
            return QString();
        return cells[c][r];
    }
    void put(int c, int r, const QString &text)
    {
        if (c < 0 || r < 0 || c >= RefSize || r >= RefSize)
            return;
        cells[c][r] = text;
    }

    // The eight neighbours: the row above left to right, left, right, the row below.
    int neighbours(int c, int r, bool deathsToo) const
    {
        // Cells outside the playing field are read like the others: for c = 1 this looks at column
        // 0, for c = lastCol at the column after it. A live text there counts.
        const int dc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        const int dr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            const QString t = at(c + dc[i], r + dr[i]);
            if (t == Live || (deathsToo && t == Death))
                ++count;
        }
        return count;
    }

    // Births stop one line short of lastCol and lastRow, while deaths and commits include those
    // lines. The scan order has no influence, because new marks are not counted as alive and a
    // marked cell is no longer empty; running it twice changes nothing more.
    void markBirths()
    {
        for (int c = 1; c <= lastCol - 1; ++c)
            for (int r = 1; r <= lastRow - 1; ++r)
                if (at(c, r) == Empty && neighbours(c, r, false) == 3)
                    put(c, r, Birth);
    }
    // Marks are written while the scan is still going, so a neighbour already marked must still
    // count as alive. With live cells at (5,4), (5,5) and (5,6), the first is marked before the
    // second is examined; counting the mark gives (5,5) two neighbours and it survives, ignoring
    // it would leave one and kill it.
    void markDeaths()
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                if (at(c, r) == Live) {
                    const int n = neighbours(c, r, true);
                    if (n < 2 || n > 3)
                        put(c, r, Death);
                }
    }
    // Works on whatever marks are present, whether set by a phase command or written as plain cell
    // text. Any other text, such as "x" or "XX", stays as it is.
    void commitMarks()
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r) {
                if (at(c, r) == Birth)
                    put(c, r, Live);
                if (at(c, r) == Death)
                    put(c, r, Empty);
            }
    }
    // Births must come before deaths, since markBirths() does not count death marks. For the
    // column (5,4) to (5,6), marking deaths first would leave (4,5) with one live neighbour
    // instead of three, and the new cell would never appear.
    void fullStep()
    {
        markBirths();
        markDeaths();
        commitMarks();
        // Added as unsigned because signed overflow is undefined. The step after 2147483647 gives
        // -2147483648.
        moveCount = std::int32_t(std::uint32_t(moveCount) + 1u);
        counter = QString::number(moveCount);
    }
    // The counter box goes back to a space, not to "0". Cells beyond lastCol or lastRow keep their
    // texts, which matters after the board has been shrunk.
    void clear()
    {
        moveCount = 0;
        counter = Empty;
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                put(c, r, Empty);
    }
    // The draws are scripted: the i-th draw below n is raw[i] mod n. `bounds` gets the bounds
    // drawn below, in order.
    void mutate(const std::vector<std::uint32_t> &raw, std::vector<std::uint32_t> &bounds)
    {
        // Driver's draw source follows the same rule: note the bound, take the next raw draw mod
        // that bound, and give 0 once the script is used up. The two must stay alike or the
        // mutations drift apart.
        std::size_t next = 0;
        const auto below = [&](std::uint32_t n) {
            bounds.push_back(n);
            return next < raw.size() ? raw[next++] % n : 0;
        };
        // Gives 0 to mutationRate - 1 rewrites: at rate 7 a raw draw of 83 means 83 mod 7 = 6. At
        // rate 1 the bound is 1, so nothing is rewritten and this is the only draw.
        const std::uint32_t n = below(std::uint32_t(mutationRate));
        for (std::uint32_t i = 0; i < n; ++i) {
            // Column, row and content are drawn in this order, each in its own statement, because
            // each consumes the next scripted value. With lastCol 25 the bound is 24 and the
            // column falls in 1..24, so the last line is not hit.
            const int col = 1 + int(below(std::uint32_t(lastCol - 1)));
            const int row = 1 + int(below(std::uint32_t(lastRow - 1)));
            const std::uint32_t k = below(4);
            // Only k = 3 makes a live cell, so one value in four does. The other three empty the
            // cell, whatever text it held.
            put(col, row, k > 2 ? Live : Empty);
        }
    }
    // Cell (1,1) goes to entry (0,0). Only the present playing field is stored, so entries saved
    // from a larger board remain beside the new ones.
    void memoryWrite()
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                memory[c - 1][r - 1] = at(c, r);
    }
    // Copies empty strings as well: reading a memory that was never written turns the spaces of
    // the playing field into empty strings, and no births happen there until something writes
    // spaces again.
    void memoryRead()
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                put(c, r, memory[c - 1][r - 1]);
    }
    // A confirmed clear covers all 100 by 100 entries whatever the board size, and leaves spaces
    // rather than empty strings.
    void memoryClear(bool yes)
    {
        if (!yes)
            return;
        for (auto &column : memory)
            for (QString &entry : column)
                entry = Empty;
    }
    void parameters()
    {
        // Changes sizes and rate but no cell. Texts beyond a shrunk board stay and can return
        // later, and cells gained by growing are not filled with spaces. A text of "10" gives ten
        // columns and a last playing column of 9.
        const int x = fieldValue(fields[0], FieldRanges[0]);
        const int y = fieldValue(fields[1], FieldRanges[1]);
        const int z = fieldValue(fields[2], FieldRanges[2]);
        lastCol = std::int8_t(x);
        lastRow = std::int8_t(y);
        mutationRate = std::int8_t(z);
        colCount = lastCol;
        rowCount = lastRow;
        lastCol = std::int8_t(lastCol - 1);
        lastRow = std::int8_t(lastRow - 1);
    }
    // The line at `from` goes to `to`; the ones in between shift by one towards `from`.
    void moveRow(int from, int to)
    {
        // Runs over every stored column, not only the shown ones, so hidden texts travel with
        // their row. Moving 3 to 7 shifts rows 4..7 to 3..6 and puts the old row 3 at 7. With
        // equal positions neither loop does anything and the saved text goes back where it was.
        for (int c = 0; c < RefSize; ++c) {
            const QString moved = cells[c][from];
            if (from < to)
                for (int r = from; r < to; ++r)
                    cells[c][r] = cells[c][r + 1];
            else
                for (int r = from; r > to; --r)
                    cells[c][r] = cells[c][r - 1];
            cells[c][to] = moved;
        }
    }
    void moveColumn(int from, int to)
    {
        for (int r = 0; r < RefSize; ++r) {
            // Saved first, because the first shift overwrites the cell at `from`.
            const QString moved = cells[from][r];
            if (from < to)
                for (int c = from; c < to; ++c)
                    cells[c][r] = cells[c + 1][r];
            else
                for (int c = from; c > to; --c)
                    cells[c][r] = cells[c - 1][r];
            cells[to][r] = moved;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Commands

enum class Kind
{
    // A new kind needs a case in describe(), Driver::apply() and applyToReference(), and a share
    // of the percentages in Generator::next(). If it can change the memory, touchesMemory() must
    // name it, or a difference there shows only after the last command.
    FullStep,
    Births,
    Deaths,
    Commit,
    Clear,
    Mutate,
    MemoryWrite,
    MemoryRead,
    MemoryClear,
    Parameters,
    MoveRow,
    MoveColumn,
    Write,
    SetMoveCount
};

struct CellWrite
{
    int col, row;
    QString text;
};

// One flat record for all kinds. Only the members belonging to `kind` are read; the others keep
// their defaults.
struct Command
{
    Kind kind = Kind::FullStep;
    int from = 0, to = 0;             // moves
    std::vector<std::uint32_t> draws; // mutation: raw draws, each taken mod the bound asked
    bool yes = false;                 // memory clear
    // An empty text and no text differ: the first empties the field, the second leaves it as the
    // previous command or the start state set it.
    std::array<std::optional<QString>, 3>
        fields;                    // parameters: the texts set, or none to keep the old
    std::vector<CellWrite> writes; // one or a burst of cell writes
    std::int32_t moveCount = 0;    // set the move counter (reaches the wrap quickly)
};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Written as a braced list, for example {83,0}, so the output can be pasted as an initializer.
QString listed(const std::vector<std::uint32_t> &values)
{
    QStringList items;
    for (std::uint32_t v : values)
        items << QString::number(v);
    return QLatin1Char('{') + items.join(u',') + QLatin1Char('}');
}

// As a line of driver code, so that a failing sequence can be replayed by hand.
QString describe(const Command &cmd)
{
    switch (cmd.kind) {
    case Kind::FullStep:
        return QStringLiteral("form.N2Click();");
    case Kind::Births:
        return QStringLiteral("form.Button1Click();");
    case Kind::Deaths:
        return QStringLiteral("form.Button2Click();");
    case Kind::Commit:
        return QStringLiteral("form.Button3Click();");
    case Kind::Clear:
        return QStringLiteral("form.N8Click();");
    case Kind::Mutate:
        return QStringLiteral("draws = %1; form.Button6Click();").arg(listed(cmd.draws));
    case Kind::MemoryWrite:
        return QStringLiteral("form.N6Click();");
    case Kind::MemoryRead:
        return QStringLiteral("form.N7Click();");
    case Kind::MemoryClear:
        return QStringLiteral("answer = QMessageBox::%1; form.N5Click();")
            .arg(cmd.yes ? QStringLiteral("Yes") : QStringLiteral("No"));
    case Kind::Parameters: {
        QString s;
        for (int i = 0; i < 3; ++i)
            if (cmd.fields[i])
                s += QStringLiteral("Form2->SpinEdit%1->setText(%2); ")
                         .arg(i + 1)
                         .arg(quoted(*cmd.fields[i]));
        return s + QStringLiteral("form.N1Click(); // closed at once");
    }
    case Kind::MoveRow:
        return QStringLiteral("grid.moveRow(%1, %2);").arg(cmd.from).arg(cmd.to);
    case Kind::MoveColumn:
        return QStringLiteral("grid.moveColumn(%1, %2);").arg(cmd.from).arg(cmd.to);
    case Kind::Write: {
        // A burst can hold hundreds of writes. The first 16 are written out and the rest are only
        // counted, which keeps a report readable; shrink() usually leaves far fewer.
        constexpr std::size_t Listed = 16;
        QString s;
        for (std::size_t i = 0; i < cmd.writes.size() && i < Listed; ++i)
            s += QStringLiteral("grid.setCell(%1, %2, %3); ")
                     .arg(cmd.writes[i].col)
                     .arg(cmd.writes[i].row)
                     .arg(quoted(cmd.writes[i].text));
        if (cmd.writes.size() > Listed)
            s += QStringLiteral("// and %1 more writes").arg(cmd.writes.size() - Listed);
        return s.trimmed();
    }
    case Kind::SetMoveCount:
        return QStringLiteral("form.MoveCount = %1;").arg(cmd.moveCount);
    }
    return QString();
}

// Random sequences. The generator follows the board size through the Parameters commands it
// makes, so that positions and moves mostly land in and around the playing field.
class Generator
{
public:
    // The seed decides everything. The output of std::mt19937 is fixed by the C++ standard and
    // pick() reduces it with a plain modulo, so a reported seed gives the same commands with any
    // standard library. Adding, removing or reordering draws changes what every seed means.
    explicit Generator(std::uint32_t seed) : m_rng(seed) {}

    std::vector<Command> sequence()
    {
        // Filled in order, because next() depends on the board size left by the Parameters
        // commands before it.
        std::vector<Command> cmds(std::size_t(pick(20, 50)));
        for (Command &cmd : cmds)
            cmd = next();
        return cmds;
    }

private:
    // Both ends are included, and hi must not be below lo. pick(20, 50) takes the raw value mod 31
    // and adds 20.
    int pick(int lo, int hi) { return lo + int(m_rng() % std::uint32_t(hi - lo + 1)); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    QString cellText()
    {
        // Near misses of the four meaningful texts, besides the two marks themselves: wrong case,
        // a look-alike letter, stray spaces, doubled, empty and very long. Only an exact
        // comparison treats all of them correctly.
        static const QString others[] = {
            Birth,
            Death,
            QStringLiteral("x"),
            QStringLiteral("Х"), // Cyrillic Kha
            QStringLiteral(" X"),
            QStringLiteral("X "),
            QString(),
            QStringLiteral("XX"),
            QStringLiteral("Живая клетка, набранная пользователем"),
            QString(300, QLatin1Char('X')),
        };
        // 45 % live and 30 % empty; the remaining 25 % is shared evenly by the odd texts above.
        const int p = pick(1, 100);
        if (p <= 45)
            return Live;
        if (p <= 75)
            return Empty;
        return others[pick(0, int(std::size(others)) - 1)];
    }

    // Enough for the most rewrites at the highest rate (1 + 3 * 11), each below 10,000, so that a
    // failing sequence reads easily.
    std::vector<std::uint32_t> mutationDraws()
    {
        std::vector<std::uint32_t> draws(34);
        for (std::uint32_t &d : draws)
            d = std::uint32_t(pick(0, 9999));
        return draws;
    }

    CellWrite cellWrite()
    {
        CellWrite w;
        if (chance(75)) {
            w.col = pick(0, std::min(m_lastCol + 1, Compared - 1));
            w.row = pick(0, std::min(m_lastRow + 1, Compared - 1));
        } else {
            w.col = pick(0, Compared - 1);
            w.row = pick(0, Compared - 1);
        }
        w.text = cellText();
        return w;
    }

    QString fieldText(FieldRange range)
    {
        // Drawn before the choice below, since several of the odd texts are built around a valid
        // number.
        const int inRange = pick(range.min, range.max);
        if (chance(70))
            return QString::number(inRange);
        // 22 equally likely forms for the remaining 30 %, with the last value going to the
        // default. They cover each way through wholeNumber(): for 42, "  42", "+42" and "$2a" are
        // numbers, whereas "42 ", "42.5" and "42a" are not and stand for the minimum.
        switch (pick(0, 21)) {
        case 0:
            return QString();
        case 1:
            return QStringLiteral("abc");
        case 2:
            return QString::number(range.min - pick(1, 20));
        case 3:
            return QString::number(range.max + pick(1, 400));
        case 4:
            return QStringLiteral("0");
        case 5:
            return QStringLiteral("-7");
        case 6:
            return QStringLiteral("99999999999");
        case 7:
            return QStringLiteral("2147483648");
        case 8:
            return QStringLiteral("-2147483648");
        case 9:
            return QStringLiteral("  ") + QString::number(inRange);
        case 10:
            return QString::number(inRange) + QLatin1Char(' ');
        case 11:
            return QLatin1Char('+') + QString::number(inRange);
        case 12:
            return QString::number(inRange) + QStringLiteral(".5");
        case 13:
            return QLatin1Char('$') + QString::number(inRange, 16);
        case 14:
            return QLatin1Char('$') + QString::number(inRange, 16).toUpper();
        case 15:
            return QStringLiteral("$7FFFFFFF");
        case 16:
            return QStringLiteral("$1FFFFFFFF");
        case 17:
            return QStringLiteral("$");
        case 18:
            return QStringLiteral("-");
        case 19:
            return QString::number(inRange) + QLatin1Char('a');
        case 20:
            return QStringLiteral("0x20");
        default:
            return QString::number(range.max);
        }
    }

    Command next()
    {
        Command cmd;
        // The thresholds are cumulative percentages: a full step takes 1..16, a births phase
        // 17..21, and so on. Only 100 remains for setting the move counter.
        const int p = pick(1, 100);
        if (p <= 16) {
            cmd.kind = Kind::FullStep;
        } else if (p <= 21) {
            cmd.kind = Kind::Births;
        } else if (p <= 26) {
            cmd.kind = Kind::Deaths;
        } else if (p <= 31) {
            cmd.kind = Kind::Commit;
        } else if (p <= 34) {
            cmd.kind = Kind::Clear;
        } else if (p <= 42) {
            cmd.kind = Kind::Mutate;
            cmd.draws = mutationDraws();
        } else if (p <= 47) {
            cmd.kind = Kind::MemoryWrite;
        } else if (p <= 52) {
            cmd.kind = Kind::MemoryRead;
        } else if (p <= 55) {
            cmd.kind = Kind::MemoryClear;
            cmd.yes = chance(50);
        } else if (p <= 59) {
            cmd.kind = Kind::Parameters;
            for (int i = 0; i < 3; ++i) {
                if (chance(85))
                    cmd.fields[i] = fieldText(FieldRanges[i]);
                // Remembers the dialog's text even when it is no number, because a later
                // Parameters command may leave this field alone and apply the same text again.
                if (cmd.fields[i])
                    m_fields[i] = *cmd.fields[i];
            }
            m_colCount = fieldValue(m_fields[0], FieldRanges[0]);
            m_rowCount = fieldValue(m_fields[1], FieldRanges[1]);
            // The same step down by one as in Reference::parameters(). Without it, writes would be
            // aimed at the wrong edge of the board.
            m_lastCol = m_colCount - 1;
            m_lastRow = m_rowCount - 1;
        } else if (p <= 64) {
            cmd.kind = Kind::MoveRow;
            cmd.from = pick(1, m_rowCount - 1);
            cmd.to = pick(1, m_rowCount - 1);
        } else if (p <= 69) {
            cmd.kind = Kind::MoveColumn;
            cmd.from = pick(1, m_colCount - 1);
            cmd.to = pick(1, m_colCount - 1);
        } else if (p <= 87) {
            cmd.kind = Kind::Write;
            cmd.writes.push_back(cellWrite());
        } else if (p <= 99) {
            // A soup: enough live cells for the steps to have something to do.
            cmd.kind = Kind::Write;
            const int n = pick(10, 250);
            for (int i = 0; i < n; ++i) {
                CellWrite w = cellWrite();
                // Replaces the drawn text in 85 % of the writes. About 41 % of a soup ends up
                // live: 0.85 * 0.40 from here plus 0.15 * 0.45 from cellText().
                if (chance(85))
                    w.text = chance(40) ? Live : Empty;
                cmd.writes.push_back(w);
            }
        } else {
            cmd.kind = Kind::SetMoveCount;
            // One to three full steps then reach the wrap. From the maximum minus 2, the third
            // step goes to the smallest 32-bit value.
            cmd.moveCount = std::numeric_limits<std::int32_t>::max() - pick(0, 2);
        }
        return cmd;
    }

    std::mt19937 m_rng;
    int m_colCount = 25;
    int m_rowCount = 25;
    // Equal to the count at the start, as in Reference, and one less than it after the first
    // Parameters command.
    int m_lastCol = 25;
    int m_lastRow = 25;
    QString m_fields[3] = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1")};
};

// ---------------------------------------------------------------------------------------------
// The driver: the real main window, the Parameters dialog closed as soon as it runs modally, and
// the confirmation answered by a hook.

class Driver
{
public:
    Driver() = default;
    // The draw source given to the window captures `this`, so a driver has to stay at the address
    // where it was built.
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    // Whether the window became active when it was shown; a run on one that did not fails.
    bool active() const { return m_active; }

    // The window in its start state: a new one, or the reused one with everything put back.
    TForm1 &start(bool fresh)
    {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist.
        if (fresh || !m_form) {
            m_form = std::make_unique<TForm1>();
            // Replaces the random source of the mutation with the scripted draws and records each
            // bound asked for. The bounds show a wrong range or order of draws even when the
            // resulting cells happen to agree.
            m_form->setMutationDrawSource([this](quint32 bound) {
                m_bounds.push_back(bound);
                return m_next < m_draws.size() ? m_draws[m_next++] % bound : 0;
            });
            // Shown and active, as in a run: each closing of the Parameters dialog then hands
            // the activation back to the main window. With no active window to return to, Qt 6.4
            // keeps one more focus connection per opening and every opening gets slower. Nothing
            // here looks at pixels, so nothing is painted.
            m_form->setUpdatesEnabled(false);
            // Recorded only for a new window. A reused one keeps the result from when it was first
            // shown.
            m_active = showActive(*m_form);
        } else {
            StringGrid &grid = *m_form->StringGrid1;
            // Covers the whole extent the reference stores, well past the shown grid, since hidden
            // texts from the previous sequence would otherwise come back through moves and larger
            // boards. Empty strings are written because the reference starts that way outside
            // 1..25.
            for (int c = 0; c < RefSize; ++c)
                for (int r = 0; r < RefSize; ++r)
                    grid.setCell(c, r, QString());
            grid.setColCount(25);
            grid.setRowCount(25);
            for (auto &column : m_form->Memory)
                column.fill(QString());
        }
        m_form->FormActivate();
        // One dialog serves all windows of a driver, so its texts carry over from the previous
        // sequence even to a new window. These three must equal the start values of
        // Reference::fields.
        m_parameters.dialog.SpinEdit1->setText(QStringLiteral("10"));
        m_parameters.dialog.SpinEdit2->setText(QStringLiteral("10"));
        m_parameters.dialog.SpinEdit3->setText(QStringLiteral("1"));
        return *m_form;
    }

    // Runs one command on the window; returns what went wrong around it, if anything.
    QString apply(const Command &cmd)
    {
        TForm1 &form = *m_form;
        StringGrid &grid = *form.StringGrid1;
        // Cleared for each command, so that whatever is recorded afterwards was asked by this one.
        m_answers.questions.clear();
        switch (cmd.kind) {
        case Kind::FullStep:
            form.N2Click();
            break;
        case Kind::Births:
            form.Button1Click();
            break;
        case Kind::Deaths:
            form.Button2Click();
            break;
        case Kind::Commit:
            form.Button3Click();
            break;
        case Kind::Clear:
            form.N8Click();
            break;
        case Kind::Mutate:
            // Each mutation starts its own script from the first draw and its own list of bounds,
            // which run() compares straight afterwards.
            m_draws = cmd.draws;
            m_next = 0;
            m_bounds.clear();
            form.Button6Click();
            break;
        case Kind::MemoryWrite:
            form.N6Click();
            break;
        case Kind::MemoryRead:
            form.N7Click();
            break;
        case Kind::MemoryClear:
            m_answers.answer = cmd.yes ? QMessageBox::Yes : QMessageBox::No;
            form.N5Click();
            // Exactly one question with this wording is required, so a clear that asks nothing or
            // asks twice fails even if the memory ends up right. This case returns by itself
            // because the check after the switch expects no question at all.
            if (m_answers.questions != QStringList{QStringLiteral("Хотите очистить память?")})
                return QStringLiteral("questions asked: [%1]").arg(m_answers.questions.join(u'|'));
            return QString();
        case Kind::Parameters: {
            SpinEdit *fields[3] = {Form2->SpinEdit1, Form2->SpinEdit2, Form2->SpinEdit3};
            // The texts must be in place before the dialog opens, because runModal() closes it at
            // once. Form2 is used here as the program sees it, not through the driver's own
            // member.
            for (int i = 0; i < 3; ++i)
                if (cmd.fields[i])
                    fields[i]->setText(*cmd.fields[i]);
            const ModalRun run = runModal([&] { form.N1Click(); });
            if (run.window != QLatin1String("Form2"))
                return QStringLiteral("the Parameters dialog did not run modally");
            // What the message loop does after the command: the activation moves back.
            QCoreApplication::processEvents();
            if (!form.isActiveWindow())
                return QStringLiteral("the main window is not active after the dialog closed");
            break;
        }
        case Kind::MoveRow:
            grid.moveRow(cmd.from, cmd.to);
            break;
        case Kind::MoveColumn:
            grid.moveColumn(cmd.from, cmd.to);
            break;
        case Kind::Write:
            for (const CellWrite &w : cmd.writes)
                grid.setCell(w.col, w.row, w.text);
            break;
        case Kind::SetMoveCount:
            // Set directly, without touching the counter box, exactly as applyToReference() does
            // it.
            form.MoveCount = cmd.moveCount;
            break;
        }
        if (!m_answers.questions.isEmpty())
            return QStringLiteral("unexpected question: %1").arg(m_answers.questions.join(u'|'));
        return QString();
    }

    // The bounds the last mutation drew below, in order.
    const std::vector<std::uint32_t> &drawBounds() const { return m_bounds; }

private:
    // Declared before m_form, so the dialog and the answering hook exist before any window is
    // built and are destroyed after it: members go in reverse order.
    ParametersDialog m_parameters;
    ConfirmAnswers m_answers{QMessageBox::No};
    std::unique_ptr<TForm1> m_form;
    bool m_active = false; // the window became active when it was shown
    std::vector<std::uint32_t> m_draws;
    std::size_t m_next = 0;
    std::vector<std::uint32_t> m_bounds;
};

// What the reference did beyond its state: the bounds of the mutation's draws.
struct ReferenceTrace
{
    std::vector<std::uint32_t> drawBounds;
};

// The counterpart of Driver::apply(): both get the same command, one drives the window and the
// other the model. A case changed in only one of them shows up as a difference.
void applyToReference(Reference &ref, const Command &cmd, ReferenceTrace &trace)
{
    switch (cmd.kind) {
    case Kind::FullStep:
        ref.fullStep();
        break;
    case Kind::Births:
        ref.markBirths();
        break;
    case Kind::Deaths:
        ref.markDeaths();
        break;
    case Kind::Commit:
        ref.commitMarks();
        break;
    case Kind::Clear:
        ref.clear();
        break;
    case Kind::Mutate:
        // The trace lives through the whole run, so bounds from an earlier mutation have to go
        // first.
        trace.drawBounds.clear();
        ref.mutate(cmd.draws, trace.drawBounds);
        break;
    case Kind::MemoryWrite:
        ref.memoryWrite();
        break;
    case Kind::MemoryRead:
        ref.memoryRead();
        break;
    case Kind::MemoryClear:
        ref.memoryClear(cmd.yes);
        break;
    case Kind::Parameters:
        for (int i = 0; i < 3; ++i)
            if (cmd.fields[i])
                ref.fields[i] = *cmd.fields[i];
        ref.parameters();
        break;
    case Kind::MoveRow:
        ref.moveRow(cmd.from, cmd.to);
        break;
    case Kind::MoveColumn:
        ref.moveColumn(cmd.from, cmd.to);
        break;
    case Kind::Write:
        for (const CellWrite &w : cmd.writes)
            ref.put(w.col, w.row, w.text);
        break;
    case Kind::SetMoveCount:
        ref.moveCount = cmd.moveCount;
        break;
    }
}

// Keeps a 300-character cell from flooding the report: the first 24 characters are shown, followed
// by the full length.
QString shown(const QString &text)
{
    return text.size() > 24
               ? quoted(text.left(24)) + QStringLiteral("...(%1 chars)").arg(text.size())
               : quoted(text);
}

// Exact equality, inlined: the comparison after every command is most of the test's time.
bool same(const QString &a, const QString &b)
{
    // Compares length and characters only, so a null string equals an empty one. An empty string
    // and a space still differ.
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

// Every compared cell and variable; the empty result means equal.
QString difference(const TForm1 &form, const Reference &ref, bool withMemory)
{
    QStringList diffs;
    // Takes values of different widths; widening them to 64 bits lets one lambda report both the
    // 8-bit and the 32-bit counters.
    const auto check = [&](const char *what, auto got, auto want) {
        if (got != want)
            diffs << QStringLiteral("%1 is %2, expected %3")
                         .arg(QLatin1String(what))
                         .arg(qint64(got))
                         .arg(qint64(want));
    };
    check("LastCol", form.LastCol, ref.lastCol);
    check("LastRow", form.LastRow, ref.lastRow);
    check("MutationRate", form.MutationRate, ref.mutationRate);
    check("MoveCount", form.MoveCount, ref.moveCount);
    check("ColCount", form.StringGrid1->ColCount(), ref.colCount);
    check("RowCount", form.StringGrid1->RowCount(), ref.rowCount);
    if (form.StaticText1->text() != ref.counter)
        diffs << QStringLiteral("counter box shows %1, expected %2")
                     .arg(shown(form.StaticText1->text()), shown(ref.counter));

    const StringGrid &grid = *form.StringGrid1;
    int cellDiffs = 0;
    for (int c = 0; c < Compared; ++c)
        for (int r = 0; r < Compared; ++r) {
            const QString got = grid.cell(c, r);
            // The order of the two conditions matters: the counter rises only for a cell that
            // differs. With eight wrong cells, five are described and the line after the loop
            // gives the total of 8.
            if (!same(got, ref.cells[c][r]) && ++cellDiffs <= 5)
                diffs << QStringLiteral("cell (%1, %2) holds %3, expected %4")
                             .arg(c)
                             .arg(r)
                             .arg(shown(got), shown(ref.cells[c][r]));
        }
    if (cellDiffs > 5)
        diffs << QStringLiteral("... %1 cells differ in all").arg(cellDiffs);

    // Another 10,000 texts to compare, so run() asks for this only at the start, after memory
    // commands and after the last command.
    if (withMemory) {
        int memDiffs = 0;
        for (int c = 0; c < MemSize; ++c)
            for (int r = 0; r < MemSize; ++r)
                if (!same(form.Memory[c][r], ref.memory[c][r]) && ++memDiffs <= 5)
                    diffs << QStringLiteral("Memory entry (%1, %2) holds %3, expected %4")
                                 .arg(c + 1)
                                 .arg(r + 1)
                                 .arg(shown(form.Memory[c][r]), shown(ref.memory[c][r]));
        if (memDiffs > 5)
            diffs << QStringLiteral("... %1 memory entries differ in all").arg(memDiffs);
    }
    return diffs.join(QStringLiteral("\n    "));
}

bool touchesMemory(Kind kind)
{
    return kind == Kind::MemoryWrite || kind == Kind::MemoryRead || kind == Kind::MemoryClear;
}

struct Outcome
{
    int failedAt = -1; // index of the command after which the states differed; -1: none, -2: start
    QString why;
    // Also true for -2, so code that uses failedAt as an index has to rule out the start state
    // first.
    bool failed() const { return failedAt != -1; }
};

// Plays one sequence on the window and on a new reference side by side, and stops at the first
// command after which anything differs. Later commands would only pile consequences on top of the
// first difference.
Outcome run(Driver &driver, const std::vector<Command> &cmds, bool fresh)
{
    // Kept on the heap: it holds 140 * 140 + 100 * 100 = 29,600 strings, a large load for a stack
    // frame.
    auto ref = std::make_unique<Reference>();
    TForm1 &form = driver.start(fresh);
    Outcome out;
    if (!driver.active()) {
        out.failedAt = -2;
        out.why = QStringLiteral("the main window did not become active");
        return out;
    }
    // Checks the reset itself. Anything a reused window kept from the previous sequence is
    // reported as a start-state failure instead of being blamed on a command.
    out.why = difference(form, *ref, true);
    if (!out.why.isEmpty()) {
        out.failedAt = -2;
        return out;
    }
    ReferenceTrace trace;
    for (int i = 0; i < int(cmds.size()); ++i) {
        const Command &cmd = cmds[std::size_t(i)];
        out.why = driver.apply(cmd);
        applyToReference(*ref, cmd, trace);
        // The first reason found is kept: a problem around the command comes before wrong draw
        // bounds, and those come before differing cells.
        if (out.why.isEmpty() && cmd.kind == Kind::Mutate &&
            driver.drawBounds() != trace.drawBounds)
            out.why = QStringLiteral("the mutation drew below %1, expected %2")
                          .arg(listed(driver.drawBounds()), listed(trace.drawBounds));
        // The memory is also compared after the last command, whatever its kind. A stray change by
        // another command is therefore still caught, though it may be reported at a later position
        // than where it happened.
        if (out.why.isEmpty())
            out.why = difference(
                form, *ref, touchesMemory(cmds[std::size_t(i)].kind) || i == int(cmds.size()) - 1);
        if (!out.why.isEmpty()) {
            out.failedAt = i;
            return out;
        }
    }
    return out;
}

// Drops commands, and single writes of a burst, while the sequence still fails from a new window.
// Nothing when the sequence passes from a new window.
std::optional<std::vector<Command>> shrink(Driver &driver, std::vector<Command> cmds,
                                           Outcome &outcome)
{
    // Overwrites the caller's outcome only when the candidate fails, so outcome always describes
    // the sequence currently kept in cmds. Any failure counts, even if it differs from the first
    // one.
    const auto failing = [&](const std::vector<Command> &candidate) {
        const Outcome o = run(driver, candidate, true);
        if (!o.failed())
            return false;
        outcome = o;
        return true;
    };
    // Commands after the failing one were never run and can go without another try. A start-state
    // failure has no index, and the list then stays whole.
    const auto truncate = [&] {
        if (outcome.failedAt >= 0)
            cmds.resize(std::size_t(outcome.failedAt) + 1);
    };
    if (!failing(cmds))
        return std::nullopt;
    truncate();
    // Repeats until a full round removes nothing, because dropping a write can make a whole
    // command superfluous and the other way round. It ends because every accepted change makes the
    // sequence shorter.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            std::vector<Command> candidate = cmds;
            candidate.erase(candidate.begin() + std::ptrdiff_t(i));
            if (failing(candidate)) {
                cmds = std::move(candidate);
                truncate();
                changed = true;
                // The next command has moved into this place, so the index must be tried again. At
                // 0 the unsigned value wraps around and the loop's ++i brings it back to 0.
                --i;
            }
        }
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            // After a successful removal j stays, as the next write has moved up to it. The last
            // write of a burst is left alone here; removing it amounts to removing the command,
            // which the loop above tries.
            for (std::size_t j = 0; cmds[i].kind == Kind::Write && cmds[i].writes.size() > 1 &&
                                    j < cmds[i].writes.size();) {
                std::vector<Command> candidate = cmds;
                candidate[i].writes.erase(candidate[i].writes.begin() + std::ptrdiff_t(j));
                if (failing(candidate)) {
                    cmds = std::move(candidate);
                    changed = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return cmds;
}

QString listing(const std::vector<Command> &cmds)
{
    QString s;
    for (const Command &cmd : cmds)
        s += QStringLiteral("    ") + describe(cmd) + QLatin1Char('\n');
    return s;
}

// The fallback applies both when the variable is unset and when its text is not an integer.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Hand-made sequences for paths that random ones reach rarely.
struct Script
{
    std::vector<Command> cmds;

    // Each call returns the object as an rvalue, so a chain can begin at the temporary Script{}
    // and end in .cmds, which is then moved into the table row. The reference is valid only within
    // that one expression, so a chain must not be stored halfway.
    Script &&simple(Kind kind)
    {
        Command c;
        c.kind = kind;
        cmds.push_back(c);
        return std::move(*this);
    }
    Script &&write(std::vector<CellWrite> writes)
    {
        Command c;
        c.kind = Kind::Write;
        c.writes = std::move(writes);
        cmds.push_back(c);
        return std::move(*this);
    }
    Script &&params(std::optional<QString> x, std::optional<QString> y, std::optional<QString> z)
    {
        Command c;
        c.kind = Kind::Parameters;
        c.fields[0] = std::move(x);
        c.fields[1] = std::move(y);
        c.fields[2] = std::move(z);
        cmds.push_back(c);
        return std::move(*this);
    }
    Script &&mutate(std::vector<std::uint32_t> draws)
    {
        Command c;
        c.kind = Kind::Mutate;
        c.draws = std::move(draws);
        cmds.push_back(c);
        return std::move(*this);
    }
    Script &&memoryClear(bool yes)
    {
        Command c;
        c.kind = Kind::MemoryClear;
        c.yes = yes;
        cmds.push_back(c);
        return std::move(*this);
    }
    // kind must be MoveRow or MoveColumn; no other kind reads the two positions.
    Script &&move(Kind kind, int from, int to)
    {
        Command c;
        c.kind = kind;
        c.from = from;
        c.to = to;
        cmds.push_back(c);
        return std::move(*this);
    }
    Script &&moveCount(std::int32_t v)
    {
        Command c;
        c.kind = Kind::SetMoveCount;
        c.moveCount = v;
        cmds.push_back(c);
        return std::move(*this);
    }
};

// Writes for a filled rectangle, column by column. block(1, 1, 29, 29, x) gives 841 writes, the
// whole playing field of a 30 by 30 board.
std::vector<CellWrite> block(int c0, int r0, int cols, int rows, const QString &text)
{
    std::vector<CellWrite> w;
    for (int c = c0; c < c0 + cols; ++c)
        for (int r = r0; r < r0 + rows; ++r)
            w.push_back({c, r, text});
    return w;
}

// The offscreen platform warns at every show of a window with size limits; thousands of main
// windows are shown here.
QtMessageHandler previousHandler = nullptr;

// Drops exactly this one message. Everything else goes on to the handler that initTestCase()
// replaced and cleanupTestCase() puts back.
void dropSizeHintWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg &&
        text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, text);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Command>)

class TestDifferential : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(dropSizeHintWarning); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void scripted_data();
    void scripted();
    void randomSequences();
};

void TestDifferential::scripted_data()
{
    QTest::addColumn<std::vector<Command>>("commands");
    const QString x = Live;
    // Raw draws, each taken mod its bound: the most rewrites a rate allows, cells spread out,
    // kinds of every value.
    // 83 is one below a multiple of 7 and of 12: the most rewrites at the rates used below.
    std::vector<std::uint32_t> mostRewrites = {83};
    // Three draws for each of up to eleven rewrites; with the count in front that makes 34. The
    // unsigned product wraps at 32 bits by definition and scatters the values.
    for (std::uint32_t i = 0; i < 33; ++i)
        mostRewrites.push_back(i * 2654435761u);

    // The deaths phase marks (5,4), which has one neighbour. In the full step that follows, (6,5)
    // sees three live cells and the mark, so it is born; with the mark counted as alive it would
    // see four and stay empty.
    QTest::newRow("marks left by the phase buttons take part in full steps")
        << Script{}
               .write({{5, 4, x}, {5, 5, x}, {5, 6, x}, {6, 6, x}})
               .simple(Kind::Deaths)
               .simple(Kind::FullStep)
               .simple(Kind::Births)
               .simple(Kind::Births)
               .simple(Kind::FullStep)
               .simple(Kind::Commit)
               .cmds;
    // Column 25 is not shown but is played. The three cells in it cause a birth at (24,4), and
    // (25,4) dies of four neighbours, two of them in column 26 outside the field. The script {0}
    // asks for no rewrites, so that mutation makes a single draw.
    QTest::newRow("hidden column and row 25 of the start board") << Script{}
                                                                        .write({{25, 3, x},
                                                                                {25, 4, x},
                                                                                {25, 5, x},
                                                                                {24, 24, x},
                                                                                {24, 25, x},
                                                                                {25, 24, x},
                                                                                {26, 4, x},
                                                                                {26, 5, x}})
                                                                        .simple(Kind::FullStep)
                                                                        .simple(Kind::FullStep)
                                                                        .mutate(mostRewrites)
                                                                        .mutate({0})
                                                                        .cmds;
    // On the board of 10 the last playing column is 9. Cell (9,4) survives only because of its
    // three neighbours in column 10, and the clear that follows must leave those three in place.
    QTest::newRow("live cells beyond a shrunk board still count")
        << Script{}
               .params(QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("12"))
               .simple(Kind::Clear)
               .write({{10, 3, x}, {10, 4, x}, {10, 5, x}, {9, 4, x}, {3, 10, x}, {4, 10, x}})
               .params(QStringLiteral("10"), QStringLiteral("10"), std::nullopt)
               .simple(Kind::FullStep)
               .simple(Kind::Clear)
               .mutate(mostRewrites)
               .params(QStringLiteral("40"), QStringLiteral("40"), std::nullopt)
               .simple(Kind::FullStep)
               .cmds;
    // The second entry gives 100, 10 and 12: too large goes to the maximum, but past 32 bits is no
    // number and goes to the minimum. The third gives 42, 32 and 5. The entry without texts must
    // apply the previous ones again.
    QTest::newRow("field texts that are no whole numbers or out of range")
        << Script{}
               .params(QStringLiteral("abc"), QStringLiteral("99999999999"), QString())
               .params(QStringLiteral("500"), QStringLiteral("2147483648"), QStringLiteral("50"))
               .params(QStringLiteral("  42"), QStringLiteral("$20"), QStringLiteral("+5"))
               .params(QStringLiteral("42 "), QStringLiteral("1.5"), QStringLiteral("-"))
               .params(QStringLiteral("$1FFFFFFFF"), QStringLiteral("-2147483648"),
                       QStringLiteral("$c"))
               .params(std::nullopt, std::nullopt, std::nullopt)
               .params(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("0"))
               .cmds;
    // The small board overwrites only 9 by 9 entries of the 29 by 29 stored before, so the later
    // read brings back a mixture of both. A declined clear must change nothing, and an accepted
    // one must also reach entries the present board does not use.
    QTest::newRow("memory across board sizes")
        << Script{}
               .simple(Kind::MemoryRead)
               .params(QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("7"))
               .write(block(1, 1, 29, 29, x))
               .simple(Kind::MemoryWrite)
               .params(QStringLiteral("10"), QStringLiteral("10"), std::nullopt)
               .write({{2, 2, QStringLiteral("L")}, {3, 3, QStringLiteral("x")}, {4, 4, QString()}})
               .simple(Kind::MemoryWrite)
               .params(QStringLiteral("30"), QStringLiteral("30"), std::nullopt)
               .simple(Kind::Clear)
               .simple(Kind::MemoryRead)
               .memoryClear(false)
               .params(QStringLiteral("100"), QStringLiteral("100"), std::nullopt)
               .simple(Kind::MemoryRead)
               .memoryClear(true)
               .simple(Kind::MemoryRead)
               .simple(Kind::MemoryWrite)
               .cmds;
    // Hidden texts have to follow their line. Moving row 3 to 7 takes the text at (20,3) to (20,7)
    // and shifts the one at (101,7) to (101,6), both outside the board of 10; moving column 7 to 2
    // then takes (7,101) to (2,101).
    QTest::newRow("moves carry texts beyond the shown extent")
        << Script{}
               .write({{3, 20, x},
                       {20, 3, QStringLiteral("M")},
                       {7, 101, x},
                       {101, 7, x},
                       {3, 0, QStringLiteral("L")},
                       {0, 3, QStringLiteral(" X")}})
               .params(QStringLiteral("10"), QStringLiteral("10"), std::nullopt)
               .move(Kind::MoveRow, 3, 7)
               .move(Kind::MoveColumn, 7, 2)
               .move(Kind::MoveRow, 9, 1)
               .move(Kind::MoveColumn, 3, 3)
               .params(QStringLiteral("100"), QStringLiteral("100"), std::nullopt)
               .move(Kind::MoveRow, 99, 1)
               .move(Kind::MoveColumn, 1, 99)
               .cmds;
    // The counter goes 2147483647, -2147483648, -2147483647. The births phase does not count as a
    // move, the clear returns it to 0, and the last step shows 1.
    QTest::newRow("move counter wraps past the largest 32-bit value")
        << Script{}
               .moveCount(std::numeric_limits<std::int32_t>::max() - 1)
               .simple(Kind::FullStep)
               .simple(Kind::FullStep)
               .simple(Kind::FullStep)
               .simple(Kind::Births)
               .simple(Kind::Clear)
               .simple(Kind::FullStep)
               .cmds;
}

void TestDifferential::scripted()
{
    QFETCH(std::vector<Command>, commands);
    Driver driver;
    const Outcome outcome = run(driver, commands, true);
    // Handled separately because the listing below cuts the commands at failedAt + 1, which would
    // lie before the beginning for -2.
    if (outcome.failedAt == -2)
        QFAIL(qPrintable(QStringLiteral("in the start state: ") + outcome.why));
    if (outcome.failed())
        QFAIL(qPrintable(
            QStringLiteral("after command %1 of\n%2  %3")
                .arg(outcome.failedAt + 1)
                .arg(listing({commands.begin(), commands.begin() + (outcome.failedAt + 1)}),
                     outcome.why)));
}

void TestDifferential::randomSequences()
{
#ifdef LIFE_DIFF_SANITIZED
    constexpr int DefaultSequences = 100; // the sanitizer build runs each command ~17 times slower
#else
    constexpr int DefaultSequences = 2000;
#endif
    // With zero or a negative number the loop does not run and the test passes without comparing
    // anything.
    const int sequences = envInt("LIFE_DIFF_SEQUENCES", DefaultSequences);
    const auto firstSeed = std::uint32_t(envInt("LIFE_DIFF_SEED", 20250101));
    constexpr int FreshEvery = 8; // the other sequences reuse one window, put back to its start

    Driver driver;
    QElapsedTimer timer;
    timer.start();
    qint64 commands = 0;
    for (int i = 0; i < sequences; ++i) {
        const std::uint32_t seed = firstSeed + std::uint32_t(i);
        const std::vector<Command> cmds = Generator(seed).sequence();
        // The first sequence always gets a new window, so replaying a single seed runs on a new
        // one even if the failure was found on a reused one. The report says which kind it was.
        const bool fresh = i % FreshEvery == 0;
        Outcome outcome = run(driver, cmds, fresh);
        commands += qint64(cmds.size());
        if (!outcome.failed())
            continue;

        QString report = QStringLiteral("sequence with seed %1 (LIFE_DIFF_SEED=%1 "
                                        "LIFE_DIFF_SEQUENCES=1) on a %2 window differs")
                             .arg(seed)
                             .arg(fresh ? QStringLiteral("new") : QStringLiteral("reused"));
        if (outcome.failedAt == -2)
            report += QStringLiteral(" in the start state:\n  ") + outcome.why;
        else
            report += QStringLiteral(" after command %1:\n  %2\n")
                          .arg(outcome.failedAt + 1)
                          .arg(outcome.why);
        // Shrinking replays on new windows only. If the sequence passes there, the failure depends
        // on the reused window, and that is reported instead of a shortened list. Otherwise
        // outcome now belongs to the shortened sequence, so its reason fits the listing.
        const std::optional<std::vector<Command>> shortest = shrink(driver, cmds, outcome);
        if (!shortest)
            report += QStringLiteral("\nthe same sequence passes on a new window");
        else
            report += QStringLiteral("\nshortest failing sequence, from a new window:\n%1  %2")
                          .arg(listing(*shortest), outcome.why);
        // QFAIL returns from the function, so the run ends at the first failing seed and later
        // ones are not tried.
        QFAIL(qPrintable(report));
    }
    qInfo("%d sequences, %lld commands compared in %.1f s", sequences, commands,
          double(timer.elapsed()) / 1000.0);
}

QTEST_MAIN(TestDifferential)
#include "tst_differential.moc"
