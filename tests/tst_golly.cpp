// The program against Golly, a Life engine written elsewhere (its command-line bgolly, Debian
// package golly): random soups copied from the board with Ctrl+Shift+C run in bgolly for N
// generations, and the pattern bgolly writes, pasted back with Ctrl+Shift+V, must give the board
// that N presses of F5 give.
//
// Why a bounded plane of the soup's size: a soup of w x h cells in columns 1..w and rows 1..h,
// with the bounds at w + 1 and h + 1, lives in a box it can never leave. Column w + 1 and row h + 1
// are swept for deaths but see no births, so they stay " "; column and row 0 hold the empty text,
// which is never born. Every cell outside the box is dead for good, which is Golly's bounded plane
// "B3/S23:Pw,h". Golly places an RLE pattern whose header size equals the plane's at the plane's
// top-left corner, so the soups are drawn with live cells in their first and last rows and
// columns, and the copy's header, "x = w, y = h", must say so.
//
// bgolly writes the bounding box of the live cells without its position, so the pasted result is
// placed at the top-left of the live cells of the program's board: the cells are compared, their
// place in the plane is not.
//
// LIFE_GOLLY_SOUPS sets the number of soups (200 unless given), LIFE_GOLLY_SEED the seed.

#include "dependency.h"
#include "game.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// Live cells as rows of "O" and ".", columns 1..w and rows 1..h of the board.
QStringList boardRows(const StringGrid &grid, int w, int h)
{
    QStringList rows;
    for (int r = 1; r <= h; ++r) {
        QString row;
        for (int c = 1; c <= w; ++c)
            row += grid.cell(c, r) == QStringLiteral("X") ? u'O' : u'.';
        rows << row;
    }
    return rows;
}

class Check
{
public:
    explicit Check(const QString &bgolly) : m_bgolly(bgolly) { m_ready = showActive(m_form); }
    bool ready() const { return m_ready && m_dir.isValid(); }

    // Sets up a board of w x h cells holding `rows` (w + 1, h + 1 the bounds), then compares the
    // program with bgolly over `generations`; the result is the program's board afterwards, or
    // an empty list with the reason in `why`.
    QStringList run(const QStringList &rows, int generations, QString *why)
    {
        const int w = int(rows.first().size());
        const int h = int(rows.size());
        StringGrid &grid = *m_form.StringGrid1;
        grid.setColCount(w + 2);
        grid.setRowCount(h + 2);
        m_form.LastCol = std::int8_t(w + 1);
        m_form.LastRow = std::int8_t(h + 1);
        m_form.N8Click();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (rows[r][c] == u'O')
                    grid.setCell(c + 1, r + 1, QStringLiteral("X"));

        press(Qt::Key_C);
        QString rle = QApplication::clipboard()->text();
        const QString header = QStringLiteral("x = %1, y = %2, rule = B3/S23\n").arg(w).arg(h);
        if (!rle.startsWith(header)) {
            *why = QStringLiteral("the copy does not start with \"%1\":\n%2").arg(header, rle);
            return {};
        }
        rle.replace(0, header.size() - 1,
                    header.chopped(1) + QStringLiteral(":P%1,%2").arg(w).arg(h));
        const QString golly = runBgolly(rle, generations, why);
        if (golly.isNull())
            return {};

        for (int i = 0; i < generations; ++i)
            press(Qt::Key_F5);
        QStringList program = boardRows(grid, w, h);
        for (int i = 1; i <= std::max(w, h) + 1; ++i) {
            const bool lastRow = i <= w + 1 && grid.cell(i, h + 1) != QStringLiteral(" ");
            const bool lastCol = i <= h + 1 && grid.cell(w + 1, i) != QStringLiteral(" ");
            if (lastRow || lastCol) {
                *why = QStringLiteral("a cell of the last swept column or row became live");
                return {};
            }
        }

        // bgolly's pattern pasted at the top-left of the program's live cells, on a cleared board.
        int left = w + 1, top = h + 1;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (program[r][c] == u'O') {
                    left = std::min(left, c + 1);
                    top = std::min(top, r + 1);
                }
        int right = 0, bottom = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (program[r][c] == u'O') {
                    right = std::max(right, c + 1);
                    bottom = std::max(bottom, r + 1);
                }
        const QString size =
            right == 0
                ? QStringLiteral("x = 0, y = 0,")
                : QStringLiteral("x = %1, y = %2,").arg(right - left + 1).arg(bottom - top + 1);
        if (!golly.startsWith(size)) {
            *why = QStringLiteral("after %1 generations of\n%2\nthe program has\n%3\nbgolly "
                                  "wrote\n%4")
                       .arg(generations)
                       .arg(rows.join(u'\n'), program.join(u'\n'), golly);
            return {};
        }
        m_form.N8Click();
        grid.setCurrentCell(std::min(left, w), std::min(top, h));
        QApplication::clipboard()->setText(golly);
        press(Qt::Key_V);
        const QStringList pasted = boardRows(grid, w, h);
        if (pasted != program) {
            *why =
                QStringLiteral("after %1 generations of\n%2\nthe program has\n%3\nbgolly wrote\n%4"
                               "pasted:\n%5")
                    .arg(generations)
                    .arg(rows.join(u'\n'), program.join(u'\n'), golly, pasted.join(u'\n'));
            return {};
        }
        return program;
    }

private:
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_F5 ? Qt::NoModifier : CtrlShift);
    }

    QString runBgolly(const QString &rle, int generations, QString *why)
    {
        const QString in = m_dir.filePath(QStringLiteral("soup.rle"));
        const QString out = m_dir.filePath(QStringLiteral("out.rle"));
        QFile::remove(out);
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(rle.toUtf8()) < 0) {
            *why = QStringLiteral("cannot write %1").arg(in);
            return QString();
        }
        file.close();
        QProcess bgolly;
        bgolly.start(m_bgolly, {QStringLiteral("-q"), QStringLiteral("-q"), QStringLiteral("-m"),
                                QString::number(generations), QStringLiteral("-o"), out, in});
        if (!bgolly.waitForFinished(30000) || bgolly.exitStatus() != QProcess::NormalExit ||
            bgolly.exitCode() != 0) {
            *why =
                QStringLiteral("bgolly failed on\n%1\n%2").arg(rle, bgolly.readAllStandardError());
            return QString();
        }
        QFile result(out);
        if (!result.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("bgolly wrote no %1").arg(out);
            return QString();
        }
        return QString::fromUtf8(result.readAll());
    }

    QString m_bgolly;
    TForm1 m_form;
    QTemporaryDir m_dir;
    bool m_ready = false;
};

// A soup of w x h cells with a live cell in its first and last rows and columns.
QStringList soup(std::mt19937 &rng, int w, int h, unsigned density)
{
    for (;;) {
        QStringList rows;
        for (int r = 0; r < h; ++r) {
            QString row;
            for (int c = 0; c < w; ++c)
                row += rng() % 100 < density ? u'O' : u'.';
            rows << row;
        }
        bool left = false, right = false;
        for (const QString &row : rows) {
            left |= row.front() == u'O';
            right |= row.back() == u'O';
        }
        if (left && right && rows.front().contains(u'O') && rows.back().contains(u'O'))
            return rows;
    }
}
} // namespace

class TestGolly : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void byHand_data();
    void byHand();
    void randomSoups();

private:
    QString m_bgolly;
};

void TestGolly::initTestCase()
{
    m_bgolly = QStandardPaths::findExecutable(QStringLiteral("bgolly"));
    if (m_bgolly.isEmpty())
        LIFE_MISSING_DEPENDENCY(
            "bgolly not found (Debian package golly, in scripts/install-deps test): the program "
            "is not checked against Golly");
}

// Edges worked out by hand: the program and bgolly must both give them.
void TestGolly::byHand_data()
{
    QTest::addColumn<QStringList>("soup");
    QTest::addColumn<int>("generations");
    QTest::addColumn<QStringList>("result");

    const QString dots = QStringLiteral("........");
    // A blinker on the first column: nothing is born in column 0.
    QTest::newRow("blinker on the first column")
        << QStringList{"O.......", "O.......", "O.......", dots, dots, dots, dots, "O......O"} << 1
        << QStringList{dots, "OO......", dots, dots, dots, dots, dots, dots};
    // On the last column: the column after it is swept, but nothing is born there.
    QTest::newRow("blinker on the last column")
        << QStringList{"O......O", dots, dots, dots, "..O....O", ".......O", ".......O", "...O...."}
        << 1 << QStringList{dots, dots, dots, dots, dots, "......OO", dots, dots};
    // A block in the corner lives on; the lone cells die.
    QTest::newRow("block in the corner")
        << QStringList{"OO.....O", "OO......", dots, dots, dots, dots, dots, "O......O"} << 3
        << QStringList{"OO......", "OO......", dots, dots, dots, dots, dots, dots};
}

void TestGolly::byHand()
{
    QFETCH(QStringList, soup);
    QFETCH(int, generations);
    QFETCH(QStringList, result);
    Check check(m_bgolly);
    QVERIFY(check.ready());
    QString why;
    const QStringList got = check.run(soup, generations, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got, result);
}

void TestGolly::randomSoups()
{
    const int soups = environmentNumber("LIFE_GOLLY_SOUPS", 200);
    const int seed = environmentNumber("LIFE_GOLLY_SEED", 1);
    Check check(m_bgolly);
    QVERIFY(check.ready());
    for (int i = 0; i < soups; ++i) {
        std::mt19937 rng(std::uint32_t(seed + i));
        // Mostly small boards, now and then the largest (98 x 98 inside bounds of 99).
        const bool large = i % 25 == 24;
        const int w = large ? 98 : 8 + int(rng() % 33);
        const int h = large ? 98 : 8 + int(rng() % 33);
        const int generations = 1 + int(rng() % 40);
        const QStringList rows = soup(rng, w, h, 20 + rng() % 50);
        QString why;
        check.run(rows, generations, &why);
        if (!why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("soup %1 (seed %2, %3 x %4): %5")
                                 .arg(i)
                                 .arg(seed + i)
                                 .arg(w)
                                 .arg(h)
                                 .arg(why)));
    }
}

QTEST_MAIN(TestGolly)
#include "tst_golly.moc"
