// The pattern reader against Golly's own reader, over the pattern collection that Golly ships
// (Debian's golly installs it in /usr/share/golly/Patterns; LIFE_GOLLY_PATTERNS names another).
// Every .rle, .lif and .cells file there is read by Pattern::read and by bgolly, which writes
// what it read as RLE ("-m 0": no generation run). For every file whose rule has two states (the
// RLE bgolly writes has only "b" and "o" cells) the live cells must be the same, compared
// without their place (Golly keeps a position that the program's pattern has not), unless the
// file is past the reader's limits, where the reader must refuse it for that reason. The files
// bgolly cannot read (rules it has no algorithm or rule table for) and the ones of more states are
// counted, not compared. QtCore only.

#include "dependency.h"
#include "engine/pattern.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaEnum>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
using Cells = std::vector<Pattern::Cell>; // sorted, moved to the live cells' top-left

Cells fromTopLeft(Cells cells)
{
    if (cells.empty())
        return cells;
    int left = cells.front().x, top = cells.front().y;
    for (const Pattern::Cell &c : cells) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
    }
    for (Pattern::Cell &c : cells)
        c = {c.y - top, c.x - left};
    std::sort(cells.begin(), cells.end());
    return cells;
}

// The live cells of the RLE that bgolly writes: "#" lines, the header, then runs of "b", "o",
// "$" with counts up to "!". No value when a cell has another state. Read here on its own, so
// that a fault of the program's RLE reader cannot hide one of its other readers.
std::optional<Cells> gollyCells(const QByteArray &rle)
{
    Cells cells;
    qint64 x = 0, y = 0, count = 0;
    bool header = true;
    for (const QByteArray &line : rle.split('\n')) {
        if (line.startsWith('#'))
            continue;
        if (header) {
            header = false;
            continue;
        }
        for (const char c : line) {
            if (c >= '0' && c <= '9') {
                count = count * 10 + (c - '0');
                continue;
            }
            const qint64 n = count == 0 ? 1 : count;
            count = 0;
            if (c == 'b') {
                x += n;
            } else if (c == '$') {
                x = 0;
                y += n;
            } else if (c == 'o') {
                for (qint64 k = 0; k < n; ++k)
                    cells.push_back({int(y), int(x + k)});
                x += n;
            } else if (c == '!') {
                return fromTopLeft(std::move(cells));
            } else if (c != '\r') {
                return std::nullopt;
            }
        }
    }
    return fromTopLeft(std::move(cells));
}

// What the reader must give for a file of which Golly reads `golly` live cells.
Pattern::Reason expectedReason(const QByteArray &bytes, const Cells &golly)
{
    if (bytes.size() > Pattern::MaxTextBytes)
        return Pattern::Reason::TextTooLong;
    if (qint64(golly.size()) > Pattern::MaxLiveCells)
        return Pattern::Reason::TooManyLiveCells;
    return Pattern::Reason::None;
}

// The files of the collection that the reader may take, in a steady order.
QStringList patternFiles(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, {"*.rle", "*.lif", "*.cells"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    files.sort();
    return files;
}

QByteArray reasonName(Pattern::Reason reason)
{
    return QMetaEnum::fromType<Pattern::Reason>().valueToKey(int(reason));
}
} // namespace

class TestGollyCollection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTwoStateFile();

private:
    struct Tally
    {
        int compared = 0, overLimits = 0, moreStates = 0, unreadByGolly = 0;
        QStringList failures;
    };
    bool readByGolly(const QString &path, const QString &out);
    void check(const QString &path, const QString &out, Tally &tally);

    QString m_patterns;
    QString m_bgolly;
};

// bgolly starts with QuickLife, which reads the rules of Life-like cells; the algorithms after it
// read the rules of the other two-state patterns of the collection (Larger than Life) and those of
// more states, which are then counted as such.
bool TestGollyCollection::readByGolly(const QString &path, const QString &out)
{
    for (const char *algorithm :
         {"QuickLife", "Larger than Life", "Generations", "JvN", "RuleLoader"}) {
        QFile::remove(out);
        QProcess bgolly;
        bgolly.start(m_bgolly,
                     {"-q", "-q", "-a", algorithm, "-s",
                      QFileInfo(m_patterns).dir().filePath(QStringLiteral("Rules")) + u'/', "-m",
                      "0", "-o", out, path});
        if (!bgolly.waitForFinished(30000))
            return false;
        if (bgolly.exitStatus() == QProcess::NormalExit && bgolly.exitCode() == 0 &&
            QFileInfo::exists(out))
            return true;
    }
    return false;
}

void TestGollyCollection::initTestCase()
{
    m_patterns = qEnvironmentVariable("LIFE_GOLLY_PATTERNS", "/usr/share/golly/Patterns");
    if (!QFileInfo(m_patterns).isDir())
        LIFE_MISSING_DEPENDENCY(
            (m_patterns + QStringLiteral(" not found (Debian package golly, in "
                                         "scripts/install-deps test): the reader is "
                                         "not checked against Golly's collection")));
    m_bgolly = QStandardPaths::findExecutable(QStringLiteral("bgolly"));
    QVERIFY2(!m_bgolly.isEmpty(), "Golly's patterns are installed, its bgolly is not");
}

// One file read both ways, counted in `tally`; what disagrees goes to its failures.
void TestGollyCollection::check(const QString &path, const QString &out, Tally &tally)
{
    const QString name = QDir(m_patterns).relativeFilePath(path);
    QFile written(out);
    if (!readByGolly(path, out) || !written.open(QIODevice::ReadOnly)) {
        ++tally.unreadByGolly;
        return;
    }
    const std::optional<Cells> golly = gollyCells(written.readAll());
    if (!golly) {
        ++tally.moreStates;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tally.failures << name + QStringLiteral(": cannot be opened");
        return;
    }
    const QByteArray bytes = file.readAll();
    Pattern::Refusal refusal;
    const Pattern pattern = Pattern::read(QString::fromUtf8(bytes), &refusal);
    const Pattern::Reason expected = expectedReason(bytes, *golly);
    if (refusal.reason != expected) {
        tally.failures << QStringLiteral("%1: %2 at %3, not %4 (Golly: %5 live cells)")
                              .arg(name, reasonName(refusal.reason))
                              .arg(refusal.offset)
                              .arg(reasonName(expected))
                              .arg(golly->size());
    } else if (expected != Pattern::Reason::None) {
        ++tally.overLimits;
    } else {
        ++tally.compared;
        if (fromTopLeft(pattern.liveCells()) != *golly)
            tally.failures << QStringLiteral("%1: %2 live cells, Golly %3, not the same")
                                  .arg(name)
                                  .arg(pattern.liveCells().size())
                                  .arg(golly->size());
    }
}

void TestGollyCollection::everyTwoStateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList files = patternFiles(m_patterns);

    Tally tally;
    for (const QString &path : files)
        check(path, dir.filePath(QStringLiteral("out.rle")), tally);
    qInfo("%d files: %d two-state files read alike, %d refused past the limits as Golly's count "
          "says, %d of more states, %d that bgolly cannot read",
          int(files.size()), tally.compared, tally.overLimits, tally.moreStates,
          tally.unreadByGolly);
    QVERIFY2(tally.failures.isEmpty(), qPrintable(tally.failures.join(u'\n')));
    QVERIFY2(tally.compared > 0, qPrintable(m_patterns + QStringLiteral(": no file compared")));
}

QTEST_GUILESS_MAIN(TestGollyCollection)
#include "tst_gollycollection.moc"
