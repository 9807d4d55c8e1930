// Patterns read from and written as text: the four formats, the refused texts, the RLE that is
// written, and the cells taken from and written into a cell store. QtCore only.

#include "engine/cellstore.h"
#include "engine/pattern.h"

#include <QMetaEnum>
#include <QTest>

#include <random>

namespace {
// A pattern from rows of "." dead and "O" live.
Pattern fromRows(const QStringList &rows)
{
    // The first row sets the width for the whole pattern. A shorter row further down would be
    // indexed past its end, and a longer one would lose its extra cells, so callers pass rows of
    // equal length.
    const int width = rows.isEmpty() ? 0 : int(rows.first().size());
    Pattern p(rows.isEmpty() ? 0 : width, rows.isEmpty() ? 0 : int(rows.size()));
    // Rows without a single column become the 0 x 0 pattern, whatever their number.
    if (width == 0)
        return Pattern(0, 0);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x)
            p.setLive(x, y, rows[y][x] == u'O');
    return p;
}

// The inverse of fromRows: a pattern without rows gives an empty list, which is what the tables
// expect for empty patterns. It visits the whole box, dead cells included, so it suits small
// boxes; sparseBoxes compares the live cells instead.
QStringList toRows(const Pattern &p)
{
    QStringList rows;
    for (int y = 0; y < p.height(); ++y) {
        QString row;
        for (int x = 0; x < p.width(); ++x)
            row += p.live(x, y) ? u'O' : u'.';
        rows << row;
    }
    return rows;
}

// The box is tight, with a live cell in each border row and column. That lets formats that keep a
// dead border and formats that drop it share this one expected result.
const QStringList Glider = {QStringLiteral(".O."), QStringLiteral("..O"), QStringLiteral("OOO")};

// Width is 1 to 90, height 1 to 40 and density 0 to 100 percent. The engine's raw numbers are used
// without a standard distribution, whose results may differ between libraries, so a seed gives the
// same pattern everywhere.
Pattern randomPattern(std::mt19937 &rng)
{
    const int width = 1 + int(rng() % 90);
    const int height = 1 + int(rng() % 40);
    const unsigned density = rng() % 101;
    Pattern p(width, height);
    // The draw lies in 0..99 and is compared with "<", so density 0 gives a wholly dead box and
    // density 100 a wholly live one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.setLive(x, y, rng() % 100 < density);
    return p;
}

// The size of a text in the unit of MaxTextBytes. QString::size() counts UTF-16 units instead, so
// a two-byte Cyrillic letter would count as 1.
qsizetype utf8Bytes(const QString &text)
{
    return text.toUtf8().size();
}
} // namespace

// Reasons by name in the test's messages.
char *toString(const Pattern::Reason &reason)
{
    // QCOMPARE finds this overload by argument-dependent lookup, which searches the namespace of
    // Pattern and would pass over the unnamed namespace above. QtTest frees the result with
    // delete[], hence qstrdup.
    return qstrdup(QMetaEnum::fromType<Pattern::Reason>().valueToKey(int(reason)));
}

char *toString(const Pattern::Refusal &refusal)
{
    // Joins the reason and the offset, for example "Blank at 3", so that a mismatch in either half
    // shows in a failed comparison.
    return qstrdup(
        QByteArray(QMetaEnum::fromType<Pattern::Reason>().valueToKey(int(refusal.reason))) +
        " at " + QByteArray::number(refusal.offset));
}

// QtTest calls the private slots in the order of declaration and runs a test once per row of the
// table its "_data" slot fills. roundTrip and cellsFromStore have no table and run once. The tests
// share no state: patterns, stores and refusals are local to each run.
class TestPattern : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void textLimit_data();
    void textLimit();
    void cellLimit_data();
    void cellLimit();
    void sparseBoxes_data();
    void sparseBoxes();
    void writesRle_data();
    void writesRle();
    void roundTrip();
    void cellsFromStore();
    void cellsIntoStore_data();
    void cellsIntoStore();
};

// Accepted texts with the complete box they must give, dead borders included. A row therefore
// checks both where the live cells stand and how the format settles the size of the box.
void TestPattern::reads_data()
{
    // Column names and types must agree with the QFETCH lines in reads(), and the values of a row
    // must be streamed in this order; a mismatch stops the test at run time, not at compile time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("RLE glider with comments and rule")
        << QStringLiteral("#N Glider\n#C A comment\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n")
        << Glider;
    QTest::newRow("RLE header without rule")
        << QStringLiteral("x = 3, y = 3\nbo$2bo$3o!") << Glider;
    QTest::newRow("RLE header without spaces, another rule")
        << QStringLiteral("x=3,y=3,rule=B36/S23\nbo$2bo$3o!") << Glider;
    QTest::newRow("RLE CRLF lines and a break inside the runs")
        << QStringLiteral("x = 3, y = 3\r\nbo$2b\r\no$3o!\r\n") << Glider;
    // Digits go on across a line break: "1", a break and "2o" make 12 live cells. A space after a
    // count is refused instead, see DetachedCount in refuses_data.
    QTest::newRow("RLE break inside a count")
        << QStringLiteral("x = 12, y = 1\n1\n2o!") << QStringList{QString(12, u'O')};
    QTest::newRow("RLE break between count and letter")
        << QStringLiteral("x = 3, y = 2\n3\no$\n3o!") << QStringList{"OOO", "OOO"};
    QTest::newRow("RLE spaces between runs")
        << QStringLiteral("x = 3, y = 3\nbo $ 2bo $ 3o !") << Glider;
    // Five cells from six characters: "." is dead, then "A", "pB", "o" and "C" are live. The "p"
    // belongs to the letter after it; counted as a cell of its own it would widen the box to 6.
    QTest::newRow("RLE dot dead, state letters live")
        << QStringLiteral("x = 5, y = 1, rule = LifeHistory\n.ApBoC!") << QStringList{".OOOO"};
    // "2$" ends row 0 and passes over row 1, so "2b3o" lands in row 2. Row 3 comes from the
    // header's y = 4 alone.
    QTest::newRow("RLE counted rows and a dead last row")
        << QStringLiteral("x = 5, y = 4\n5o2$2b3o!")
        << QStringList{"OOOOO", ".....", "..OOO", "....."};
    QTest::newRow("RLE header wider than its runs")
        << QStringLiteral("x = 4, y = 2\no!") << QStringList{"O...", "...."};
    // Dead cells past the width do not widen the box, and a closing "$" does not add a row: the
    // result stays 2 x 1.
    QTest::newRow("RLE dead run past the width, trailing row end")
        << QStringLiteral("x = 2, y = 1\n2o5b$!") << QStringList{"OO"};
    QTest::newRow("RLE without the closing mark")
        << QStringLiteral("x = 3, y = 3\nbo$2bo$3o") << Glider;
    QTest::newRow("RLE text after the closing mark")
        << QStringLiteral("x = 3, y = 3\nbo$2bo$3o!\nzzz 12 $$") << Glider;
    QTest::newRow("RLE empty") << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n")
                               << QStringList{};
    // Live cells do enlarge the box: three in the first row and one in the second turn the
    // header's 2 x 1 into 3 x 2.
    QTest::newRow("RLE header smaller than its runs")
        << QStringLiteral("x = 2, y = 1\n3o$o!") << QStringList{"OOO", "O.."};
    QTest::newRow("RLE empty header, a live cell")
        << QStringLiteral("x = 0, y = 0\no!") << QStringList{"O"};
    // The dead run counts towards the place of the next live cell, which stands in column 5, so
    // the width grows from 2 to 6.
    QTest::newRow("RLE live cell after a dead run past the width")
        << QStringLiteral("x = 2, y = 1\n5bo!") << QStringList{".....O"};
    QTest::newRow("RLE comment lines between the runs")
        << QStringLiteral("x = 3, y = 3\nbo$\n#C between\n  #N indented\r\n2bo$3o!") << Glider;
    // Comment lines may come between a count and its letter: the 2 is kept over "#C" and applied
    // to the "o". The header's width of 3 supplies the dead third cell.
    QTest::newRow("RLE comment line inside a count")
        << QStringLiteral("x = 3, y = 1\n#C\n2\n#C\no$\n#C\n!") << QStringList{"OO."};
    QTest::newRow("RLE Rule capitalised, header indented")
        << QStringLiteral("  x = 3, y = 3, Rule = B3/S23\nbo$2bo$3o!") << Glider;
    QTest::newRow("RLE RULE in capitals")
        << QStringLiteral("x = 3, y = 3, RULE = B3/S23\nbo$2bo$3o!") << Glider;
    QTest::newRow("plaintext glider with comments")
        << QStringLiteral("!Name: Glider\n!\n.O.\n..O\nOOO\n") << Glider;
    // Short rows are filled up with dead cells to the widest row, here 2. A blank line between
    // rows is a dead row, while blank lines around the pattern are dropped, as the next entry
    // shows.
    QTest::newRow("plaintext stars, short rows, blank row inside")
        << QStringLiteral("*\n\n.*") << QStringList{"O.", "..", ".O"};
    QTest::newRow("plaintext CRLF, trailing spaces, blank lines around")
        << QStringLiteral("\r\n\r\n.O  \r\n..O\r\nOOO\r\n\r\n") << Glider;
    // Dots state the box outright, so a border made of them survives. Life 1.05 below trims such a
    // border.
    QTest::newRow("plaintext dead border kept")
        << QStringLiteral("...\n.O.\n...") << QStringList{"...", ".O.", "..."};
    QTest::newRow("plaintext spaces for dead cells") << QStringLiteral(" O\n  O\nOOO") << Glider;
    // Leading spaces are dead cells counted from column 0, not indentation to strip: "  .O" puts
    // its live cell in column 3, "   .O" in column 4.
    QTest::newRow("plaintext indented rows, dots and spaces")
        << QStringLiteral("!Name: indented\n  .O\n   .O\n  OOO")
        << QStringList{"...O.", "....O", "..OOO"};
    QTest::newRow("plaintext row of spaces inside")
        << QStringLiteral("O\n   \n O") << QStringList{"O.", "..", ".O"};
    QTest::newRow("Life 1.05 glider with #D, #N and a block")
        << QStringLiteral("#Life 1.05\n#D Glider\n#D by hand\n#N\n#P -1 -1\n.*.\n..*\n***\n")
        << Glider;
    // The second block starts at column 3 of row 1, so its two cells stand in columns 3 and 4 and
    // the common box is 5 x 2.
    QTest::newRow("Life 1.05 blocks, #R rule, CRLF")
        << QStringLiteral("#Life 1.05\r\n#R 23/3\r\n#P 0 0\r\n*\r\n#P 3 1\r\n**\r\n")
        << QStringList{"O....", "...OO"};
    QTest::newRow("Life 1.05 block line without a place")
        << QStringLiteral("#Life 1.05\n#D Acorn\n#P\n.*\n...*\n**..***")
        << QStringList{".O.....", "...O...", "OO..OOO"};
    QTest::newRow("Life 1.05 rows without a block line")
        << QStringLiteral("#Life 1.05\n.*\n*.") << QStringList{".O", "O."};
    // The box comes from the live cells: they stand at (7, 6), (6, 8) and (7, 8), which leaves
    // columns 6 and 7 and rows 6 to 8. The dead row 7 stays because it lies between live ones.
    QTest::newRow("Life 1.05 dead rows and columns of a block left out")
        << QStringLiteral("#Life 1.05\n#P 5 5\n...\n..*\n.\n.**\n...")
        << QStringList{".O", "..", "OO"};
    QTest::newRow("Life 1.05 overlapping blocks")
        << QStringLiteral("#Life 1.05\n#P 0 0\n**\n#P 1 0\n**") << QStringList{"OOO"};
    QTest::newRow("Life 1.05 empty") << QStringLiteral("#Life 1.05\n#D nothing\n") << QStringList{};
    // Coordinates are shifted so that the smallest x and y become 0: here both are -1, and "0 -1"
    // becomes column 1 of row 0.
    QTest::newRow("Life 1.06 glider, negative coordinates")
        << QStringLiteral("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n") << Glider;
    QTest::newRow("Life 1.06 comments, duplicates, CRLF")
        << QStringLiteral("#Life 1.06\r\n#D far apart\r\n5 7\r\n5 7\r\n8 7\r\n")
        << QStringList{"O..O"};
    QTest::newRow("Life 1.06 empty") << QStringLiteral("#Life 1.06\n") << QStringList{};
}

void TestPattern::reads()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    // The refusal starts with a value no success reports, so the comparison below also proves that
    // a successful read resets it.
    Pattern::Refusal refusal{Pattern::Reason::Blank, -1};
    const Pattern p = Pattern::read(text, &refusal);
    QCOMPARE(refusal, Pattern::Refusal{});
    QCOMPARE(toRows(p), rows);
}

// Each refused text with its reason and where in the text the reader found it; `at` is the text
// the offset points to (its first occurrence), or the empty text for the text's end.
void TestPattern::refuses_data()
{
    using R = Pattern::Reason;
    QTest::addColumn<QString>("text");
    QTest::addColumn<R>("reason");
    QTest::addColumn<qsizetype>("offset");

    // Computes the offset from a piece of the text instead of a hand-counted number. The piece
    // must be long enough for its first occurrence to be the intended one. QVERIFY2 returns from
    // the lambda alone, so a piece that is not found fails the test and leaves out its row.
    const auto row = [](const char *name, const QString &text, R reason, const QString &at) {
        const qsizetype offset = at.isEmpty() ? text.size() : text.indexOf(at);
        QVERIFY2(offset >= 0, name);
        QTest::newRow(name) << text << reason << offset;
    };
    row("empty text", QString(), R::Blank, {});
    row("blanks only", QStringLiteral(" \n\t\r\n"), R::Blank, {});
    row("prose", QStringLiteral("Hello, world"), R::UnknownCellMark, QStringLiteral("H"));
    row("RLE comments, no header", QStringLiteral("#N Glider\n#C bo$2bo$3o!\n"), R::NoRleHeader,
        {});
    row("RLE runs without a header", QStringLiteral("#N Glider\nbo$2bo$3o!"), R::BadRleHeader,
        QStringLiteral("bo$"));
    // With the y missing, the error is placed where the header line ends, at its line break.
    row("RLE header without y", QStringLiteral("x = 3\n3o!"), R::BadRleHeader,
        QStringLiteral("\n3o"));
    row("RLE header, letters for numbers", QStringLiteral("x = a, y = 1\no!"), R::BadRleHeader,
        QStringLiteral("a"));
    row("RLE header, junk after the size", QStringLiteral("x = 1, y = 1 z\no!"), R::BadRleHeader,
        QStringLiteral("z"));
    // The offset points past "rule" to the "s": the known key is matched first, and what follows
    // it is then not the expected "=".
    row("RLE header, another key than rule", QStringLiteral("x = 1, y = 1, rules = B3\no!"),
        R::BadRleHeader, QStringLiteral("s ="));
    row("RLE unknown letter", QStringLiteral("x = 3, y = 1\n3c!"), R::UnknownRunLetter,
        QStringLiteral("c"));
    row("RLE comment mark inside a line", QStringLiteral("x = 3, y = 1\n3o #C\n!"),
        R::UnknownRunLetter, QStringLiteral("#C"));
    // The offset of a bad count is that of its first digit, not of the place where its letter is
    // missing.
    row("RLE count with nothing to count", QStringLiteral("x = 3, y = 1\no12"), R::DanglingCount,
        QStringLiteral("12"));
    row("RLE space after a count", QStringLiteral("x = 3, y = 1\n3 o!"), R::DetachedCount,
        QStringLiteral(" o"));
    row("RLE count with leading zero", QStringLiteral("x = 3, y = 1\nb03o!"), R::LeadingZero,
        QStringLiteral("03"));
    // 2^31 is the smallest count refused; 2^31 - 1 is still read, as the rows in sparseBoxes_data
    // show.
    row("RLE run count past 32 bits", QStringLiteral("x = 3, y = 1\nb2147483648o!"),
        R::CountOverflow, QStringLiteral("2147483648"));
    // This count is beyond 64 bits as well, so summing the digits in a wider integer and checking
    // at the end would not be enough.
    row("RLE dead run count past 32 bits", QStringLiteral("x = 3, y = 1\n99999999999999999999b!"),
        R::CountOverflow, QStringLiteral("999"));
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and pass for a valid count.
    row("RLE row count past 32 bits", QStringLiteral("x = 3, y = 1\n4294967297$o!"),
        R::CountOverflow, QStringLiteral("429"));
    row("RLE header size past 32 bits", QStringLiteral("x = 99999999999, y = 0\n!"),
        R::CountOverflow, QStringLiteral("999"));
    row("RLE header size 2^31", QStringLiteral("x = 1, y = 2147483648\n!"), R::CountOverflow,
        QStringLiteral("2147483648"));
    // Counts of 2^31 - 1 each, but the live cell would stand at column 2^31 - 1 of a box 2^31 wide.
    row("RLE live cell past the 32-bit box", QStringLiteral("x = 1, y = 1\n2147483647bo!"),
        R::CountOverflow, QStringLiteral("o!"));
    // Both row counts fit by themselves, but their sum, 2^32 - 2, is no valid row. The refusal
    // comes at the live cell, since it is the live cell that would need such a box.
    row("RLE live cell far below", QStringLiteral("x = 1, y = 1\n2147483647$2147483647$o!"),
        R::CountOverflow, QStringLiteral("o!"));
    // 999999 cells and the one in the second row make exactly 10^6, so the last "o" is the first
    // cell too many.
    row("RLE one live cell over the limit", QStringLiteral("x = 1, y = 1\n999999o$bo$o!"),
        R::TooManyLiveCells, QStringLiteral("o!"));
    row("RLE a run of 2^31 - 1 live cells", QStringLiteral("x = 1, y = 1\n2147483647o!"),
        R::TooManyLiveCells, QStringLiteral("o!"));
    row("plaintext foreign letter", QStringLiteral(".O.\n.X."), R::UnknownCellMark,
        QStringLiteral("X"));
    row("plaintext tab inside a row", QStringLiteral(".O\t.O"), R::UnknownCellMark,
        QStringLiteral("\t"));
    row("plaintext comments only", QStringLiteral("!Name: nothing\n!\n"), R::Blank, {});
    // "!" opens a comment only in the first column; after a space it is read as a cell mark.
    row("plaintext comment indented", QStringLiteral(".O\n !comment"), R::UnknownCellMark,
        QStringLiteral("!c"));
    // "O" is live in plaintext but unknown in Life 1.05, whose rows take "." and "*".
    row("Life 1.05 letter in a row", QStringLiteral("#Life 1.05\n#P 0 0\n.*O"), R::UnknownCellMark,
        QStringLiteral("O"));
    row("Life 1.05 space in a row", QStringLiteral("#Life 1.05\n*. *"), R::UnknownCellMark,
        QStringLiteral(" *"));
    row("Life 1.05 block without y", QStringLiteral("#Life 1.05\n#P 3\n*"), R::BadBlockPosition,
        QStringLiteral("\n*"));
    row("Life 1.05 block with a word", QStringLiteral("#Life 1.05\n#P 0 a\n*"), R::BadBlockPosition,
        QStringLiteral("a"));
    row("Life 1.05 block with three numbers", QStringLiteral("#Life 1.05\n#P 0 1 2\n*"),
        R::BadBlockPosition, QStringLiteral(" 2"));
    row("Life 1.05 block position past 32 bits", QStringLiteral("#Life 1.05\n#P -2147483649 0\n*"),
        R::CountOverflow, QStringLiteral("-2"));
    // A row of three from x = 2^31 - 2: its last cell is beyond 32 bits.
    QTest::newRow("Life 1.05 row running past 32 bits")
        << QStringLiteral("#Life 1.05\n#P 2147483646 0\n***") << R::CountOverflow << qsizetype(29);
    row("Life 1.06 three numbers", QStringLiteral("#Life 1.06\n1 2 3"), R::BadCoordinates,
        QStringLiteral(" 3"));
    // The text is 12 characters long, 11 for the first line and its break and one for the number,
    // so the offset is the text's end, where the second number is missing.
    QTest::newRow("Life 1.06 one number")
        << QStringLiteral("#Life 1.06\n1") << R::BadCoordinates << qsizetype(12);
    row("Life 1.06 word", QStringLiteral("#Life 1.06\n0 0\nx y"), R::BadCoordinates,
        QStringLiteral("x"));
    row("Life 1.06 sign alone", QStringLiteral("#Life 1.06\n- 1"), R::BadCoordinates,
        QStringLiteral("-"));
    row("Life 1.06 coordinate past 32 bits", QStringLiteral("#Life 1.06\n0 0\n3000000000 0"),
        R::CountOverflow, QStringLiteral("3000"));
    row("Life 1.06 coordinate -2^31 - 1", QStringLiteral("#Life 1.06\n0 -2147483649"),
        R::CountOverflow, QStringLiteral("-2147483649"));
    // The coordinates fit, the box from one to the other does not: it is 2^31 + 1 wide.
    row("Life 1.06 box wider than 2^31 - 1", QStringLiteral("#Life 1.06\n-2 0\n0 5\n2147483647 0"),
        R::CountOverflow, QStringLiteral("2147483647 0"));
    // A square of 10^6 cells in columns 0 to 999, then a cell in column -1, which repeats none of
    // them. The text takes about 1001000 bytes, so the limit on cells is reached and not the one
    // on text. The refusal is expected at the text's end, not at the extra cell.
    const QString cells = QStringLiteral("*").repeated(1000);
    row("Life 1.05 one live cell over the limit",
        QStringLiteral("#Life 1.05\n") + (cells + u'\n').repeated(1000) +
            QStringLiteral("#P -1 0\n*"),
        R::TooManyLiveCells, {});
}

void TestPattern::refuses()
{
    QFETCH(QString, text);
    QFETCH(Pattern::Reason, reason);
    QFETCH(qsizetype, offset);
    // Starts with the default value, which reads() expects of a success, so a reader that refused
    // without filling it in would fail here.
    Pattern::Refusal got;
    const Pattern p = Pattern::read(text, &got);
    QCOMPARE(got.reason, reason);
    QCOMPARE(got.offset, offset);
    // A refused text gives an empty pattern, not the cells read before the error.
    QVERIFY(p.isEmpty());
    QVERIFY(p.liveCells().empty());
}

// 10^6 live cells are a pattern, one more is none, in the formats that can hold them in 1 MiB;
// the box may be any size.
void TestPattern::cellLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // The header says 1 x 1, so the box must also grow to a width of 10^6.
    QTest::newRow("RLE one run of 10^6") << QStringLiteral("x = 1, y = 1\n1000000o!") << true;
    QTest::newRow("RLE 1000 rows of 1000")
        << (QStringLiteral("x = 1000, y = 1000\n") + QStringLiteral("1000o$").repeated(1000))
        << true;
    // The extra "o" follows the last "$" and so stands in row 1000, below the full square.
    QTest::newRow("RLE 10^6 and one more")
        << (QStringLiteral("x = 1000, y = 1000\n") + QStringLiteral("1000o$").repeated(1000) + u'o')
        << false;
    // 1001 characters a row make 1001000 bytes for the square, which stays under 1 MiB.
    const QString row = QString(1000, u'O') + u'\n';
    QTest::newRow("plaintext 1000 x 1000") << row.repeated(1000) << true;
    QTest::newRow("plaintext 1000 x 1000 and one more") << (row.repeated(1000) + u'O') << false;
    const QString stars =
        QStringLiteral("#Life 1.05\n") + (QString(1000, u'*') + u'\n').repeated(1000);
    QTest::newRow("Life 1.05 1000 x 1000") << stars << true;
    // Blocks may overlap: a cell named twice is one cell.
    QTest::newRow("Life 1.05 10^6 and a repeat")
        << (stars + QStringLiteral("#P 999 999\n*")) << true;
    // Column 1000 lies just right of the square, so unlike the cell (999, 999) above it is a new
    // one.
    QTest::newRow("Life 1.05 10^6 and one more")
        << (stars + QStringLiteral("#P 1000 999\n*")) << false;
}

void TestPattern::cellLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Pattern::Refusal refusal;
    const Pattern p = Pattern::read(text, &refusal);
    QCOMPARE(refusal.reason, accepted ? Pattern::Reason::None : Pattern::Reason::TooManyLiveCells);
    QCOMPARE(p.isEmpty(), !accepted);
    // Each accepted row of the table describes exactly the largest number of cells, so a lost or
    // doubled cell shows here.
    if (accepted)
        QCOMPARE(qint64(p.liveCells().size()), Pattern::MaxLiveCells);
}

// Boxes far beyond the board, up to 2^31 - 1 across, with a few live cells: the box and the cells
// are read as they are, and written back as they are.
void TestPattern::sparseBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QList<QPoint>>("live");

    // The largest width or height; the last column or row of such a box is Max - 1.
    constexpr int Max = 2147483647;
    // One live cell and 2147483645 dead ones put the second live cell in column 2147483646, the
    // last one of the box.
    QTest::newRow("RLE header of 2^31 - 1 squared")
        << QStringLiteral("x = 2147483647, y = 2147483647\no2147483645bo!") << QSize(Max, Max)
        << QList<QPoint>{{0, 0}, {Max - 1, 0}};
    QTest::newRow("RLE runs reaching the far corner of a small header")
        << QStringLiteral("x = 1, y = 1\n2147483646$2147483646bo!") << QSize(Max, Max)
        << QList<QPoint>{{Max - 1, Max - 1}};
    // The box has 1001000 cells, more than the limit of 10^6, but the limit counts live cells and
    // there is one.
    QTest::newRow("RLE box over 10^6 cells, one live cell")
        << QStringLiteral("x = 1001, y = 1000\n$bo!") << QSize(1001, 1000) << QList<QPoint>{{1, 1}};
    QTest::newRow("Life 1.05 blocks far apart")
        << QStringLiteral("#Life 1.05\n#P -1000000000 0\n*\n#P 1000000000 3\n.*")
        << QSize(2000000002, 4) << QList<QPoint>{{0, 0}, {2000000001, 3}};
    // From -2^31 to -2 is a distance of 2^31 - 2, hence a width of 2^31 - 1. The cell at y = -5
    // comes first in the list because live cells are ordered by row, then by column.
    QTest::newRow("Life 1.06 from -2^31, 2^31 - 1 across")
        << QStringLiteral("#Life 1.06\n-2147483648 0\n-2 -5\n") << QSize(Max, 6)
        << QList<QPoint>{{Max - 1, 0}, {0, 5}};
    QTest::newRow("Life 1.06 up to 2^31 - 1")
        << QStringLiteral("#Life 1.06\n2147483647 2147483647\n2147483646 1") << QSize(2, Max)
        << QList<QPoint>{{0, 0}, {1, Max - 1}};
}

void TestPattern::sparseBoxes()
{
    QFETCH(QString, text);
    QFETCH(QSize, box);
    QFETCH(QList<QPoint>, live);
    Pattern::Refusal refusal;
    const Pattern p = Pattern::read(text, &refusal);
    QCOMPARE(refusal.reason, Pattern::Reason::None);
    QCOMPARE(QSize(p.width(), p.height()), box);
    QList<QPoint> got;
    for (const Pattern::Cell &cell : p.liveCells())
        got << QPoint(cell.x, cell.y);
    // Compares the order as well as the places. Walking the box cell by cell, as toRows does, is
    // out of the question at these sizes.
    QCOMPARE(got, live);
    QVERIFY(Pattern::read(p.toRle()) == p);
}

// The text limit on both sides, in characters of one, two and four bytes in UTF-8 (a surrogate
// pair is one character of four bytes): exactly MaxTextBytes is read, one byte more is refused at
// the character that passes the limit.
void TestPattern::textLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("refusedAt"); // -1: read

    struct Filler
    {
        const char *name;
        QString character;
        qsizetype bytes;
    };
    // One character for each length UTF-8 knows. The last one takes two UTF-16 units in a QString,
    // so its offsets move in steps of two.
    const Filler fillers[] = {{"1-byte", QStringLiteral("a"), 1},
                              {"2-byte", QString(QChar(0x416)), 2},
                              {"3-byte", QString(QChar(0x4E2D)), 3},
                              {"4-byte", QString::fromUcs4(U"\U0001F600"), 4}};
    for (const Filler &f : fillers) {
        // "!" + fillers + "\nO" + dots to make up the bytes the fillers cannot.
        const auto text = [&f](qsizetype bytes) {
            // The 3 stands for "!", the line break and "O", a byte each. For 1048576 bytes and
            // 3-byte characters, 1048573 bytes remain: 349524 characters and one dot.
            const qsizetype n = (bytes - 3) / f.bytes;
            return u'!' + f.character.repeated(n) + QStringLiteral("\nO") +
                   QString((bytes - 3) % f.bytes, u'.');
        };
        const QString at = text(Pattern::MaxTextBytes);
        QTest::addRow("%s, at the limit", f.name) << at << qsizetype(-1);
        const QString over = text(Pattern::MaxTextBytes + 1);
        // The text ends in "O" or a dot, both one byte and one unit long, so the character that
        // passes the limit is the last unit.
        QTest::addRow("%s, one byte over", f.name) << over << over.size() - 1;
        // The last filler is the one that passes the limit.
        const QString crossing = QStringLiteral("O\n!") +
                                 f.character.repeated((Pattern::MaxTextBytes - 3) / f.bytes + 1);
        // The offset is that of the character's first unit: for the surrogate pair it lies two
        // units before the end, not between its halves.
        QTest::addRow("%s, its last character over", f.name)
            << crossing << crossing.size() - f.character.size();
    }
}

void TestPattern::textLimit()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, refusedAt);
    Pattern::Refusal refusal;
    const Pattern p = Pattern::read(text, &refusal);
    if (refusedAt < 0) {
        // Checks the table itself: without exactly MaxTextBytes in the text, the row would not
        // test the edge.
        QCOMPARE(utf8Bytes(text), Pattern::MaxTextBytes);
        QCOMPARE(refusal.reason, Pattern::Reason::None);
        // The fillers stand in a comment line and the dots are dead, which leaves the "O".
        QCOMPARE(p.liveCells().size(), std::size_t(1));
    } else {
        // The extra parentheses keep the macro from taking the comma inside the braces as the end
        // of an argument.
        QCOMPARE(refusal, (Pattern::Refusal{Pattern::Reason::TextTooLong, refusedAt}));
    }
}

void TestPattern::writesRle_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("rle");

    QTest::newRow("glider") << Glider
                            << QStringLiteral("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    QTest::newRow("empty") << QStringList{} << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n");
    // "3$" ends the second row and passes over the two empty ones. The dead cells after "O" and
    // after ".OO" are not written; the header's width restores them.
    QTest::newRow("empty rows counted, dead row ends left out")
        << QStringList{"O..O", "O...", "....", "....", ".OO."}
        << QStringLiteral("x = 4, y = 5, rule = B3/S23\no2bo$o3$b2o!\n");
    // No "$" is written for the dead rows at the end, so y = 3 in the header is all that records
    // them.
    QTest::newRow("dead last rows left out, box kept")
        << QStringList{".O", "..", ".."} << QStringLiteral("x = 2, y = 3, rule = B3/S23\nbo!\n");
    QTest::newRow("dead first row")
        << QStringList{"..", "O."} << QStringLiteral("x = 2, y = 2, rule = B3/S23\n$o!\n");
    // 36 tokens "bo" are 72 characters: the line breaks after 35, and "!" follows the last.
    QTest::newRow("line of 70, then the rest")
        << QStringList{QStringLiteral(".O").repeated(36)}
        << (QStringLiteral("x = 72, y = 1, rule = B3/S23\n") + QStringLiteral("bo").repeated(35) +
            QStringLiteral("\nbo!\n"));
    // A run is never split: after 69 characters "12o" would reach column 72.
    QTest::newRow("run not split at the line end")
        << QStringList{QStringLiteral(".O").repeated(34) + u'.' + QString(12, u'O')}
        << (QStringLiteral("x = 81, y = 1, rule = B3/S23\n") + QStringLiteral("bo").repeated(34) +
            QStringLiteral("b\n12o!\n"));
}

void TestPattern::writesRle()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, rle);
    // Compares the whole text, with the header, the line breaks and the closing newline.
    QCOMPARE(fromRows(rows).toRle(), rle);
}

// Random boxes of every density, dead borders included, come back cell for cell, and no line of
// the text is longer than 70 characters.
void TestPattern::roundTrip()
{
    // The fixed seed repeats the same 500 patterns in each run, so the number in a failure message
    // leads back to its pattern.
    std::mt19937 rng(20241219);
    for (int i = 0; i < 500; ++i) {
        const Pattern p = randomPattern(rng);
        const QString rle = p.toRle();
        for (const QString &line : rle.split(u'\n'))
            QVERIFY2(line.size() <= 70, qPrintable(line));
        Pattern::Refusal refusal{Pattern::Reason::Blank, -1};
        const Pattern back = Pattern::read(rle, &refusal);
        QCOMPARE(refusal.reason, Pattern::Reason::None);
        // A plain comparison would report just that the two differ; the message shows the rows
        // read back and the RLE they came from.
        if (!(back == p))
            QFAIL(qPrintable(QStringLiteral("pattern %1 (%2 x %3) came back as\n%4\nfrom\n%5")
                                 .arg(i)
                                 .arg(p.width())
                                 .arg(p.height())
                                 .arg(toRows(back).join(u'\n'), rle)));
    }
}

// Only "X" and "M" are live; the box is theirs within the area, wherever they stand.
void TestPattern::cellsFromStore()
{
    CellStore store;
    for (int c = 0; c < 30; ++c)
        for (int r = 0; r < 30; ++r)
            store.setText(c, r, QStringLiteral(" "));
    // From here on, live texts outside the area and near misses inside it surround the two cells
    // that count. Taking one of them in would change the box compared below.
    store.setText(0, 0, QStringLiteral("X"));  // header: outside the area
    store.setText(25, 5, QStringLiteral("X")); // beyond the area's last column
    store.setText(4, 3, QStringLiteral("X"));
    store.setText(6, 5, QStringLiteral("M"));
    store.setText(3, 8, QStringLiteral("L")); // to be born: dead
    store.setText(8, 8, QStringLiteral("x")); // other texts: dead
    store.setText(9, 9, QStringLiteral("X "));
    store.setText(7, 2, QString());
    // A QRect of 24 by 24 from (1, 1) ends at column and row 24, so column 25 is outside.
    const QRect area(1, 1, 24, 24);
    // The live cells (4, 3) and (6, 5) span columns 4 to 6 and rows 3 to 5, which gives the 3 x 3
    // box.
    QCOMPARE(toRows(Pattern::fromCells(store, area)), (QStringList{"O..", "...", "..O"}));

    // Apart from one "L" nothing is set in this store: cells without a text count as dead, and
    // without a live cell the box is 0 x 0, not the area.
    CellStore empty;
    empty.setText(3, 3, QStringLiteral("L"));
    QVERIFY(Pattern::fromCells(empty, area).isEmpty());
    QCOMPARE(Pattern::fromCells(empty, area).toRle(),
             QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n"));
}

void TestPattern::cellsIntoStore_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QStringList>("board"); // columns 1..6, rows 1..5 afterwards

    QTest::newRow("inside") << QPoint(2, 1) << true
                            << QStringList{"-.O.--", "-..O--", "-OOO--", "------", "------"};
    // Columns 4 to 6 and rows 3 to 5 end exactly on the limit, which still counts as fitting.
    QTest::newRow("at the last column and row")
        << QPoint(4, 3) << true << QStringList{"------", "------", "---.O.", "---..O", "---OOO"};
    QTest::newRow("beyond the last column")
        << QPoint(5, 1) << false << QStringList{"----.O", "----..", "----OO", "------", "------"};
    QTest::newRow("beyond the last row")
        << QPoint(1, 4) << false << QStringList{"------", "------", "------", ".O.---", "..O---"};
    // One cell of the box lies within the limit, its dead top left corner. It is still written, as
    // a blank.
    QTest::newRow("beyond both") << QPoint(6, 5) << false
                                 << QStringList{"------", "------", "------", "------", "-----."};
}

// Live cells become "X", dead ones " ", over the box; nothing beyond the limit is written.
void TestPattern::cellsIntoStore()
{
    QFETCH(QPoint, at);
    QFETCH(bool, fits);
    QFETCH(QStringList, board);
    // The store is filled with a mark that a paste does not write, so an untouched cell can be
    // told from one written dead.
    CellStore store;
    const QString mark = QStringLiteral("-");
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            store.setText(c, r, mark);
    const QRect limit(1, 1, 6, 5);
    // A result of false means that part of the box was cut off, not that nothing was written: the
    // boards of those rows hold the part that fits.
    QCOMPARE(fromRows(Glider).writeCells(store, at.x(), at.y(), limit), fits);
    QStringList got;
    for (int r = 1; r <= 5; ++r) {
        QString row;
        for (int c = 1; c <= 6; ++c) {
            const QString t = store.text(c, r);
            // A text that is none of the three becomes "?", which no expected board contains, so
            // it fails the comparison.
            row += t == mark                  ? u'-'
                   : t == QStringLiteral("X") ? u'O'
                   : t == QStringLiteral(" ") ? u'.'
                                              : u'?';
        }
        got << row;
    }
    QCOMPARE(got, board);
    // The board above covers the limit itself; this covers the cells around it, row and column 0
    // included.
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            if (!limit.contains(c, r))
                QCOMPARE(store.text(c, r), mark);
}

// Runs the tests with a QCoreApplication, so no display or window system is needed.
QTEST_GUILESS_MAIN(TestPattern)
#include "tst_pattern.moc"
