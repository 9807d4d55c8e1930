// Patterns read from and written as text: the three formats, the refused texts, the RLE that is
// written, and the cells taken from and written into a cell store. QtCore only.

#include "engine/cellstore.h"
#include "engine/pattern.h"

#include <QTest>

#include <random>

namespace {
// A pattern from rows of "." dead and "O" live.
Pattern fromRows(const QStringList &rows)
{
    const int width = rows.isEmpty() ? 0 : int(rows.first().size());
    Pattern p(rows.isEmpty() ? 0 : width, rows.isEmpty() ? 0 : int(rows.size()));
    if (width == 0)
        return Pattern(0, 0);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x)
            p.setLive(x, y, rows[y][x] == u'O');
    return p;
}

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

const QStringList Glider = {QStringLiteral(".O."), QStringLiteral("..O"), QStringLiteral("OOO")};

Pattern randomPattern(std::mt19937 &rng)
{
    const int width = 1 + int(rng() % 90);
    const int height = 1 + int(rng() % 40);
    const unsigned density = rng() % 101;
    Pattern p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.setLive(x, y, rng() % 100 < density);
    return p;
}
} // namespace

Q_DECLARE_METATYPE(Pattern::Error)

class TestPattern : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void cellLimit_data();
    void cellLimit();
    void textLimit_data();
    void textLimit();
    void writesRle_data();
    void writesRle();
    void roundTrip();
    void cellsFromStore();
    void cellsIntoStore_data();
    void cellsIntoStore();
};

void TestPattern::reads_data()
{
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
    QTest::newRow("RLE break inside a count")
        << QStringLiteral("x = 12, y = 1\n1\n2o!") << QStringList{QString(12, u'O')};
    QTest::newRow("RLE break between count and letter")
        << QStringLiteral("x = 3, y = 2\n3\no$\n3o!") << QStringList{"OOO", "OOO"};
    QTest::newRow("RLE spaces between runs")
        << QStringLiteral("x = 3, y = 3\nbo $ 2bo $ 3o !") << Glider;
    QTest::newRow("RLE dot dead, state letters live")
        << QStringLiteral("x = 5, y = 1, rule = LifeHistory\n.ApBoC!") << QStringList{".OOOO"};
    QTest::newRow("RLE counted rows and a dead last row")
        << QStringLiteral("x = 5, y = 4\n5o2$2b3o!")
        << QStringList{"OOOOO", ".....", "..OOO", "....."};
    QTest::newRow("RLE header wider than its runs")
        << QStringLiteral("x = 4, y = 2\no!") << QStringList{"O...", "...."};
    QTest::newRow("RLE dead run past the width, trailing row end")
        << QStringLiteral("x = 2, y = 1\n2o5b$!") << QStringList{"OO"};
    QTest::newRow("RLE without the closing mark")
        << QStringLiteral("x = 3, y = 3\nbo$2bo$3o") << Glider;
    QTest::newRow("RLE text after the closing mark")
        << QStringLiteral("x = 3, y = 3\nbo$2bo$3o!\nzzz 12 $$") << Glider;
    QTest::newRow("RLE empty") << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n")
                               << QStringList{};
    QTest::newRow("plaintext glider with comments")
        << QStringLiteral("!Name: Glider\n!\n.O.\n..O\nOOO\n") << Glider;
    QTest::newRow("plaintext stars, short rows, blank row inside")
        << QStringLiteral("*\n\n.*") << QStringList{"O.", "..", ".O"};
    QTest::newRow("plaintext CRLF, trailing spaces, blank lines around")
        << QStringLiteral("\r\n\r\n.O  \r\n..O\r\nOOO\r\n\r\n") << Glider;
    QTest::newRow("plaintext dead border kept")
        << QStringLiteral("...\n.O.\n...") << QStringList{"...", ".O.", "..."};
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
    Pattern::Error error = Pattern::Error::NoPattern;
    const Pattern p = Pattern::read(text, &error);
    QCOMPARE(error, Pattern::Error::None);
    QCOMPARE(toRows(p), rows);
}

void TestPattern::refuses_data()
{
    using E = Pattern::Error;
    QTest::addColumn<QString>("text");
    QTest::addColumn<E>("error");

    QTest::newRow("empty text") << QString() << E::NoPattern;
    QTest::newRow("blanks only") << QStringLiteral(" \n\t\r\n") << E::NoPattern;
    QTest::newRow("prose") << QStringLiteral("Hello, world") << E::NoPattern;
    QTest::newRow("RLE comments, no header")
        << QStringLiteral("#N Glider\nbo$2bo$3o!") << E::NoPattern;
    QTest::newRow("RLE header without y") << QStringLiteral("x = 3\n3o!") << E::NoPattern;
    QTest::newRow("RLE header, letters for numbers")
        << QStringLiteral("x = a, y = 1\no!") << E::NoPattern;
    QTest::newRow("RLE header, junk after the size")
        << QStringLiteral("x = 1, y = 1 z\no!") << E::NoPattern;
    QTest::newRow("RLE unknown letter") << QStringLiteral("x = 3, y = 1\n3c!") << E::NoPattern;
    QTest::newRow("RLE count with nothing to count")
        << QStringLiteral("x = 3, y = 1\n3") << E::NoPattern;
    QTest::newRow("RLE space after a count")
        << QStringLiteral("x = 3, y = 1\n3 o!") << E::NoPattern;
    QTest::newRow("RLE count with leading zero")
        << QStringLiteral("x = 3, y = 1\n03o!") << E::NoPattern;
    QTest::newRow("RLE row longer than the header")
        << QStringLiteral("x = 2, y = 1\n3o!") << E::HeaderMismatch;
    QTest::newRow("RLE more rows than the header")
        << QStringLiteral("x = 3, y = 1\n3o$o!") << E::HeaderMismatch;
    QTest::newRow("RLE live cell after a dead run past the width")
        << QStringLiteral("x = 2, y = 1\n5bo!") << E::HeaderMismatch;
    QTest::newRow("RLE empty header, a live cell")
        << QStringLiteral("x = 0, y = 0\no!") << E::HeaderMismatch;
    QTest::newRow("RLE run count past 32 bits")
        << QStringLiteral("x = 3, y = 1\n2147483648o!") << E::CountOverflow;
    QTest::newRow("RLE dead run count past 32 bits")
        << QStringLiteral("x = 3, y = 1\n99999999999999999999b!") << E::CountOverflow;
    QTest::newRow("RLE row count past 32 bits")
        << QStringLiteral("x = 3, y = 1\n4294967297$o!") << E::CountOverflow;
    QTest::newRow("RLE header size past 32 bits")
        << QStringLiteral("x = 99999999999, y = 0\n!") << E::CountOverflow;
    QTest::newRow("plaintext foreign letter") << QStringLiteral(".O.\n.X.") << E::NoPattern;
    QTest::newRow("plaintext indented row") << QStringLiteral(" .O") << E::NoPattern;
    QTest::newRow("plaintext comments only")
        << QStringLiteral("!Name: nothing\n!\n") << E::NoPattern;
    QTest::newRow("Life 1.06 three numbers") << QStringLiteral("#Life 1.06\n1 2 3") << E::NoPattern;
    QTest::newRow("Life 1.06 one number") << QStringLiteral("#Life 1.06\n1") << E::NoPattern;
    QTest::newRow("Life 1.06 word") << QStringLiteral("#Life 1.06\nx y") << E::NoPattern;
    QTest::newRow("Life 1.06 coordinate past 32 bits")
        << QStringLiteral("#Life 1.06\n3000000000 0") << E::CountOverflow;
    QTest::newRow("Life 1.06 box past the cell limit")
        << QStringLiteral("#Life 1.06\n-2147483648 -2147483648\n2147483647 2147483647")
        << E::TooManyCells;
    QTest::newRow("text one byte over 1 MiB")
        << QString(Pattern::MaxTextBytes + 1, u'.') << E::TextTooLong;
    // Fewer units than 1 MiB, more bytes: Cyrillic takes two bytes in UTF-8.
    QTest::newRow("comment of 600,000 Cyrillic letters")
        << (u'!' + QString(600000, QChar(0x416)) + QStringLiteral("\nO")) << E::TextTooLong;
}

void TestPattern::refuses()
{
    QFETCH(QString, text);
    QFETCH(Pattern::Error, error);
    Pattern::Error got = Pattern::Error::None;
    const Pattern p = Pattern::read(text, &got);
    QCOMPARE(got, error);
    QVERIFY(p.isEmpty());
}

// 10^6 cells are a pattern, one row or column more is none, in every format.
void TestPattern::cellLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("RLE 1000 x 1000") << QStringLiteral("x = 1000, y = 1000\no!") << true;
    QTest::newRow("RLE 1001 x 1000") << QStringLiteral("x = 1001, y = 1000\no!") << false;
    QTest::newRow("RLE 9901 x 101, one cell over")
        << QStringLiteral("x = 9901, y = 101\no!") << false;
    QTest::newRow("RLE 1000000 x 1") << QStringLiteral("x = 1000000, y = 1\no!") << true;
    QTest::newRow("Life 1.06 1000 x 1000") << QStringLiteral("#Life 1.06\n0 0\n999 999") << true;
    QTest::newRow("Life 1.06 1000 x 1001") << QStringLiteral("#Life 1.06\n0 0\n999 1000") << false;
    const QString row = QString(999, u'.') + u'O';
    QTest::newRow("plaintext 1000 x 1000") << (row + u'\n').repeated(1000) << true;
    QTest::newRow("plaintext 1001 x 1000") << (row + QStringLiteral(".\n")).repeated(1000) << false;
}

void TestPattern::cellLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Pattern::Error error = Pattern::Error::None;
    const Pattern p = Pattern::read(text, &error);
    QCOMPARE(error, accepted ? Pattern::Error::None : Pattern::Error::TooManyCells);
    QCOMPARE(p.isEmpty(), !accepted);
    if (accepted)
        QCOMPARE(qint64(p.width()) * p.height(), Pattern::MaxCells);
}

void TestPattern::writesRle_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("rle");

    QTest::newRow("glider") << Glider
                            << QStringLiteral("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    QTest::newRow("empty") << QStringList{} << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n");
    QTest::newRow("empty rows counted, dead row ends left out")
        << QStringList{"O..O", "O...", "....", "....", ".OO."}
        << QStringLiteral("x = 4, y = 5, rule = B3/S23\no2bo$o3$b2o!\n");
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
    QCOMPARE(fromRows(rows).toRle(), rle);
}

// Random boxes of every density, dead borders included, come back cell for cell, and no line of
// the text is longer than 70 characters.
void TestPattern::roundTrip()
{
    std::mt19937 rng(20241219);
    for (int i = 0; i < 500; ++i) {
        const Pattern p = randomPattern(rng);
        const QString rle = p.toRle();
        for (const QString &line : rle.split(u'\n'))
            QVERIFY2(line.size() <= 70, qPrintable(line));
        Pattern::Error error = Pattern::Error::NoPattern;
        const Pattern back = Pattern::read(rle, &error);
        QCOMPARE(error, Pattern::Error::None);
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
    store.setText(0, 0, QStringLiteral("X"));  // header: outside the area
    store.setText(25, 5, QStringLiteral("X")); // beyond the area's last column
    store.setText(4, 3, QStringLiteral("X"));
    store.setText(6, 5, QStringLiteral("M"));
    store.setText(3, 8, QStringLiteral("L")); // to be born: dead
    store.setText(8, 8, QStringLiteral("x")); // other texts: dead
    store.setText(9, 9, QStringLiteral("X "));
    store.setText(7, 2, QString());
    const QRect area(1, 1, 24, 24);
    QCOMPARE(toRows(Pattern::fromCells(store, area)), (QStringList{"O..", "...", "..O"}));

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
    QTest::newRow("at the last column and row")
        << QPoint(4, 3) << true << QStringList{"------", "------", "---.O.", "---..O", "---OOO"};
    QTest::newRow("beyond the last column")
        << QPoint(5, 1) << false << QStringList{"----.O", "----..", "----OO", "------", "------"};
    QTest::newRow("beyond the last row")
        << QPoint(1, 4) << false << QStringList{"------", "------", "------", ".O.---", "..O---"};
    QTest::newRow("beyond both") << QPoint(6, 5) << false
                                 << QStringList{"------", "------", "------", "------", "-----."};
}

// Live cells become "X", dead ones " ", over the box; nothing beyond the limit is written.
void TestPattern::cellsIntoStore()
{
    QFETCH(QPoint, at);
    QFETCH(bool, fits);
    QFETCH(QStringList, board);
    CellStore store;
    const QString mark = QStringLiteral("-");
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            store.setText(c, r, mark);
    const QRect limit(1, 1, 6, 5);
    QCOMPARE(fromRows(Glider).writeCells(store, at.x(), at.y(), limit), fits);
    QStringList got;
    for (int r = 1; r <= 5; ++r) {
        QString row;
        for (int c = 1; c <= 6; ++c) {
            const QString t = store.text(c, r);
            row += t == mark                  ? u'-'
                   : t == QStringLiteral("X") ? u'O'
                   : t == QStringLiteral(" ") ? u'.'
                                              : u'?';
        }
        got << row;
    }
    QCOMPARE(got, board);
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            if (!limit.contains(c, r))
                QCOMPARE(store.text(c, r), mark);
}

namespace {
// A one-cell plaintext pattern under a comment of `character`s, padded with dots to exactly
// `bytes` bytes of UTF-8 (more than 4 bytes).
QString patternOfBytes(qsizetype bytes, const QString &character)
{
    const QString end = QStringLiteral("\nO");
    const qsizetype fill = bytes - 1 - end.size(); // after the "!" and before the end
    const qsizetype width = character.toUtf8().size();
    QString text = QStringLiteral("!") + character.repeated(fill / width);
    text += QString(fill % width, u'.');
    return text + end;
}
} // namespace

void TestPattern::textLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    const struct
    {
        const char *name;
        QString character;
    } kinds[] = {
        {"1-byte", QStringLiteral(".")},
        {"2-byte", QString(QChar(0x416))},            // Ж
        {"3-byte", QString(QChar(0x4E2D))},           // 中
        {"4-byte", QString::fromUcs4(U"\U0001F600")}, // a surrogate pair in UTF-16
    };
    for (const auto &kind : kinds) {
        for (const qsizetype off : {-1, 0, 1}) {
            const qsizetype bytes = Pattern::MaxTextBytes + off;
            QTest::addRow("%s characters, the limit %+lld bytes", kind.name, qint64(off))
                << patternOfBytes(bytes, kind.character) << (off <= 0);
        }
    }
}

// The limit counts the text's UTF-8 bytes: a text of exactly the limit is read, one byte more
// is not, whatever the width of its characters.
void TestPattern::textLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    const qsizetype bytes = text.toUtf8().size();
    QVERIFY(bytes >= Pattern::MaxTextBytes - 1 && bytes <= Pattern::MaxTextBytes + 1);
    const Pattern p = Pattern::read(text);
    QCOMPARE(!p.isEmpty(), read);
    if (read)
        QCOMPARE(p, fromRows({QStringLiteral("O")}));
}

QTEST_GUILESS_MAIN(TestPattern)
#include "tst_pattern.moc"
