// The pattern reader against Golly's own reader, over the pattern collection that Golly ships
// (Debian's golly installs it in /usr/share/golly/Patterns; LIFE_GOLLY_PATTERNS names another).
// Every .rle, .lif and .cells file there is read by Pattern::read and by bgolly, which writes
// what it read as RLE ("-m 0": no generation run). For every file whose rule has two states (the
// RLE bgolly writes has only "b" and "o" cells) the live cells must be the same, compared
// without their place (Golly keeps a position that the program's pattern has not), unless the
// file is past the reader's limits, where the reader must refuse it for that reason. The files
// bgolly cannot read (rules it has no algorithm or rule table for) and the ones of more states are
// counted, not compared. QtCore only.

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
    bool readByGolly(const QString &path, const QString &out);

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
        QSKIP(qPrintable(m_patterns + QStringLiteral(" not found (Debian package golly, in "
                                                     "scripts/install-deps test): the reader is "
                                                     "not checked against Golly's collection")));
    m_bgolly = QStandardPaths::findExecutable(QStringLiteral("bgolly"));
    QVERIFY2(!m_bgolly.isEmpty(), "Golly's patterns are installed, its bgolly is not");
}

void TestGollyCollection::everyTwoStateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.rle"));
    QStringList files;
    for (QDirIterator it(m_patterns, {"*.rle", "*.lif", "*.cells"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    files.sort();
    QVERIFY2(!files.isEmpty(), qPrintable(m_patterns));

    int compared = 0, overLimits = 0, moreStates = 0, unreadByGolly = 0;
    QStringList failures;
    for (const QString &path : files) {
        QFile written(out);
        if (!readByGolly(path, out)) {
            ++unreadByGolly;
            continue;
        }
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::optional<Cells> golly = gollyCells(written.readAll());
        if (!golly) {
            ++moreStates;
            continue;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        Pattern::Refusal refusal;
        const Pattern pattern = Pattern::read(QString::fromUtf8(bytes), &refusal);
        const QString name = QDir(m_patterns).relativeFilePath(path);

        Pattern::Reason expected = Pattern::Reason::None;
        if (bytes.size() > Pattern::MaxTextBytes)
            expected = Pattern::Reason::TextTooLong;
        else if (qint64(golly->size()) > Pattern::MaxLiveCells)
            expected = Pattern::Reason::TooManyLiveCells;
        if (refusal.reason != expected) {
            failures << QStringLiteral("%1: %2 at %3, not %4 (Golly: %5 live cells)")
                            .arg(name, reasonName(refusal.reason))
                            .arg(refusal.offset)
                            .arg(reasonName(expected))
                            .arg(golly->size());
            continue;
        }
        if (expected != Pattern::Reason::None) {
            ++overLimits;
            continue;
        }
        ++compared;
        if (fromTopLeft(pattern.liveCells()) != *golly)
            failures << QStringLiteral("%1: %2 live cells, Golly %3, not the same")
                            .arg(name)
                            .arg(pattern.liveCells().size())
                            .arg(golly->size());
    }
    qInfo("%d files: %d two-state files read alike, %d refused past the limits as Golly's count "
          "says, %d of more states, %d that bgolly cannot read",
          int(files.size()), compared, overLimits, moreStates, unreadByGolly);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(compared > 0);
}

QTEST_GUILESS_MAIN(TestGollyCollection)
#include "tst_gollycollection.moc"
