// The program's generator on its own. The mutation's tests do not rely on which generator it is;
// these do: sequenceFromSeed pins the linear congruential generator that random.h describes.

#include "toolkit/random.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <vector>

class TestRandom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sequenceFromSeed_data();
    void sequenceFromSeed();
    void drawsStayBelowTheBound_data();
    void drawsStayBelowTheBound();
    void drawsAreUniform_data();
    void drawsAreUniform();
    void reseedingStartsOver();
    void seedIsTheTimeOfDayInUtc();
};

void TestRandom::initTestCase()
{
    // Nine hours east of UTC, so that a seed taken from local time differs from the right one.
    qputenv("TZ", "XST-9");
    QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 9 * 3600);
}

void TestRandom::sequenceFromSeed_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QList<quint32>>("bounds");
    QTest::addColumn<QList<quint32>>("states"); // after each draw
    QTest::addColumn<QList<quint32>>("draws");
    const QList<quint32> bounds = {7, 24, 24, 4, 100, 0xffffffffu};
    // state' = state * 134775813 + 1 (mod 2^32); a draw below n is (state' * n) >> 32.
    QTest::newRow("seed 0") << 0u << bounds << QList<quint32>{1u,         134775814u,  3698175007u,
                                                              870078620u, 1172187917u, 2884733762u}
                            << QList<quint32>{0u, 0u, 20u, 0u, 27u, 2884733761u};
    QTest::newRow("seed 123456789")
        << 123456789u << bounds << QList<quint32>{2335298922u, 1699992339u, 1678830432u,
                                                  145889505u,  3478552678u, 3658815999u}
        << QList<quint32>{3u, 9u, 9u, 0u, 80u, 3658815998u};
    QTest::newRow("largest seed") << 0xffffffffu << bounds
                                  << QList<quint32>{4160191484u, 866343917u,  2231304098u,
                                                    567969323u,  3754609368u, 105731641u}
                                  << QList<quint32>{6u, 4u, 12u, 0u, 87u, 105731640u};
}

void TestRandom::sequenceFromSeed()
{
    QFETCH(quint32, seed);
    QFETCH(QList<quint32>, bounds);
    QFETCH(QList<quint32>, states);
    QFETCH(QList<quint32>, draws);
    Random random;
    random.seed(seed);
    QCOMPARE(random.state(), seed);
    for (int i = 0; i < bounds.size(); ++i) {
        QCOMPARE(random.below(bounds.at(i)), draws.at(i));
        QCOMPARE(random.state(), states.at(i));
    }
}

void TestRandom::drawsStayBelowTheBound_data()
{
    QTest::addColumn<quint32>("bound");
    QTest::newRow("1: always 0") << 1u;
    QTest::newRow("2") << 2u;
    QTest::newRow("4, the mutation's kind") << 4u;
    QTest::newRow("12, the highest rate") << 12u;
    QTest::newRow("98, the widest board's columns") << 98u;
    QTest::newRow("2^31") << 0x80000000u;
    QTest::newRow("largest bound") << 0xffffffffu;
}

void TestRandom::drawsStayBelowTheBound()
{
    QFETCH(quint32, bound);
    Random random;
    random.seed(20240601u);
    std::vector<int> seen(bound <= 100 ? bound : 0);
    quint32 highest = 0;
    for (int i = 0; i < 20000; ++i) {
        const quint32 draw = random.below(bound);
        QVERIFY2(draw < bound, qPrintable(QString::number(draw)));
        highest = std::max(highest, draw);
        if (!seen.empty())
            ++seen[draw];
    }
    for (quint32 v = 0; v < seen.size(); ++v)
        QVERIFY2(seen[v] > 0, qPrintable(QStringLiteral("%1 never drawn").arg(v)));
    // The top of a large range is reached too, not only its low end.
    QVERIFY(highest >= bound - 1 - bound / 1000);
}

void TestRandom::drawsAreUniform_data()
{
    QTest::addColumn<quint32>("bound");
    QTest::addColumn<double>(
        "limit"); // chi-square at the 0.1 % level, bound - 1 degrees of freedom
    QTest::newRow("4") << 4u << 16.27;
    QTest::newRow("12") << 12u << 31.26;
    QTest::newRow("98") << 98u << 145.9;
}

void TestRandom::drawsAreUniform()
{
    QFETCH(quint32, bound);
    QFETCH(double, limit);
    constexpr int PerValue = 1000;
    Random random;
    random.seed(7u);
    std::vector<int> counts(bound);
    for (quint32 i = 0; i < bound * PerValue; ++i) {
        const quint32 draw = random.below(bound);
        QVERIFY(draw < bound);
        ++counts[draw];
    }
    double chiSquare = 0;
    for (int count : counts)
        chiSquare += double(count - PerValue) * (count - PerValue) / PerValue;
    QVERIFY2(chiSquare < limit, qPrintable(QString::number(chiSquare)));
}

void TestRandom::reseedingStartsOver()
{
    const auto draws = [](Random &random) {
        QList<quint32> d;
        for (int i = 0; i < 20; ++i)
            d << random.below(1000);
        return d;
    };
    Random random;
    random.seed(86399999u);
    const QList<quint32> first = draws(random);
    QVERIFY(draws(random) != first); // the sequence goes on
    random.seed(86399999u);
    QCOMPARE(draws(random), first);
    random.seed(86399998u); // a millisecond earlier
    QVERIFY(draws(random) != first);
}

// Milliseconds since midnight UTC: the system clock's time since the epoch, which counts no leap
// seconds, modulo a day.
void TestRandom::seedIsTheTimeOfDayInUtc()
{
    constexpr qint64 Day = 86400000;
    const auto utcTimeOfDay = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % Day;
    };
    const qint64 before = utcTimeOfDay();
    const qint64 seed = Random::timeOfDaySeed();
    const qint64 after = utcTimeOfDay();
    QVERIFY(seed < Day);
    if (before <= after)
        QVERIFY2(seed >= before && seed <= after,
                 qPrintable(QStringLiteral("%1 not in %2..%3").arg(seed).arg(before).arg(after)));
    else // midnight passed in between
        QVERIFY(seed >= before || seed <= after);
}

QTEST_MAIN(TestRandom)
#include "tst_random.moc"
