// The keys held for the screen reader's answer: in what order they go on to the program, which
// are dropped, and how long an answer is waited for, against a registry of the test's own on a
// private bus that answers later than Qt's bridge waits.

#include "dependency.h"
#include "support.h"
#include "toolkit/readerkeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {
constexpr int Timeout = 10000;   // ms, for the bus to start
constexpr int AnswerAfter = 300; // ms: the reader is busy, past the 100 ms Qt's bridge waits

// Writes down the text of each key pressed on it.
class KeyLog : public QWidget
{
public:
    QString keys;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QWidget::event(event);
        keys += static_cast<QKeyEvent *>(event)->text();
        return true;
    }
};

QKeyEvent letterKey(QChar letter)
{
    return QKeyEvent(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier,
                     QString(letter));
}

// The registry's NotifyListenersSync as a busy reader answers it: late, taking Enter (which the
// keys name "Return") and leaving every other key.
class SlowRegistry : public QDBusVirtualObject
{
public:
    int answered = 0;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"NotifyListenersSync" || message.arguments().size() != 1)
            return false;
        const auto event = message.arguments().at(0).value<QDBusArgument>();
        uint type = 0;
        int id = 0, hardwareCode = 0, modifiers = 0, timestamp = 0;
        QString text;
        bool isText = false;
        event.beginStructure();
        event >> type >> id >> hardwareCode >> modifiers >> timestamp >> text >> isText;
        event.endStructure();
        const QDBusMessage reply = message.createReply(text == u"Return");
        QTimer::singleShot(AnswerAfter, this, [this, connection, reply] {
            QDBusConnection(connection).send(reply);
            ++answered;
        });
        return true;
    }
};
} // namespace

class TestReaderKeys : public QObject
{
    Q_OBJECT
private slots:
    void keysWaitForTheReadersAnswer_data();
    void keysWaitForTheReadersAnswer();
    void keyForATargetGoneIsDropped();
    void keysTheReaderTakesLateNeverArrive_data();
    void keysTheReaderTakesLateNeverArrive();
    void cleanupTestCase();

private:
    QProcess m_bus;
    SlowRegistry m_registry;
};

void TestReaderKeys::keysWaitForTheReadersAnswer_data()
{
    // Keys a, b and c are held in that order; the answers come as listed, each a ticket (1 for
    // a) and "+" for a key the reader took, "-" for one it left.
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("delivered");
    QTest::newRow("answered in order, all left") << "1- 2- 3-"
                                                 << "abc";
    QTest::newRow("a key the reader took is dropped") << "1- 2+ 3-"
                                                      << "ac";
    QTest::newRow("a late answer holds back the keys after it") << "3- 2- 1-"
                                                                << "abc";
    QTest::newRow("a late answer that takes its key") << "2- 3- 1+"
                                                      << "bc";
    QTest::newRow("an answer for no held key changes nothing") << "7+ 1- 2- 3-"
                                                               << "abc";
}

// The keys go on to the program only as the reader answers, in the order they came, however
// late the answers are: the reader may still be speaking when the next key comes.
void TestReaderKeys::keysWaitForTheReadersAnswer()
{
    QFETCH(QString, answers);
    QFETCH(QString, delivered);
    ReaderKeys keys;
    KeyLog target;
    QList<quint64> tickets;
    for (QChar letter : QStringLiteral("abc"))
        tickets << keys.hold(&target, letterKey(letter));
    const QStringList steps = answers.split(u' ');
    for (const QString &step : steps) {
        const int index = step.first(step.size() - 1).toInt() - 1;
        const quint64 ticket = index < tickets.size() ? tickets.at(index) : 1000;
        keys.answer(ticket, step.endsWith(u'+'));
        QCoreApplication::processEvents();
        // Nothing passes a key still waiting for its answer.
        QVERIFY2(delivered.startsWith(target.keys), qPrintable(target.keys));
    }
    QCOMPARE(target.keys, delivered);
    QCOMPARE(keys.heldCount(), 0);
}

void TestReaderKeys::keyForATargetGoneIsDropped()
{
    ReaderKeys keys;
    auto gone = std::make_unique<KeyLog>();
    KeyLog stays;
    const quint64 first = keys.hold(gone.get(), letterKey(u'a'));
    const quint64 second = keys.hold(&stays, letterKey(u'b'));
    gone.reset();
    keys.answer(second, false);
    keys.answer(first, false);
    QCoreApplication::processEvents();
    QCOMPARE(stays.keys, QStringLiteral("b"));
    QCOMPARE(keys.heldCount(), 0);
}

void TestReaderKeys::keysTheReaderTakesLateNeverArrive_data()
{
    QTest::addColumn<QString>("typed"); // "\r" stands for Enter
    QTest::addColumn<QString>("delivered");
    QTest::newRow("a key the reader leaves arrives") << "a"
                                                     << "a";
    QTest::newRow("Enter, taken late, never arrives") << "\r"
                                                      << "";
    QTest::newRow("the keys around it arrive in order") << "a\rbc"
                                                        << "abc";
}

// Keys come to the program as a window system's do (spontaneous) while a screen reader is on;
// each is asked of the registry on the accessibility bus, which answers after 300 ms.
void TestReaderKeys::keysTheReaderTakesLateNeverArrive()
{
    QFETCH(QString, typed);
    QFETCH(QString, delivered);
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): accessibility cannot be switched on");
    if (m_bus.state() == QProcess::NotRunning) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            LIFE_MISSING_DEPENDENCY("dbus-daemon is missing (package dbus)");
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(Timeout));
        QByteArray address;
        while (!address.contains('\n') && m_bus.waitForReadyRead(Timeout))
            address += m_bus.readAllStandardOutput();
        // The connection the program asks the reader on; Qt's bridge names its own so.
        const QString bus = QString::fromLatin1(address.trimmed());
        QVERIFY(QDBusConnection::connectToBus(bus, QStringLiteral("a11y")).isConnected());
        QDBusConnection registry = QDBusConnection::connectToBus(bus, QStringLiteral("registry"));
        QVERIFY(registry.registerService(QStringLiteral("org.a11y.atspi.Registry")));
        QVERIFY(registry.registerVirtualObject(
            QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"), &m_registry));
    }
    AccessibilityEvents on; // a screen reader's arrival; ReaderKeys goes in front then
    QCoreApplication::processEvents();

    KeyLog target;
    m_registry.answered = 0;
    for (QChar ch : typed) {
        if (ch == u'\r')
            QTest::keyClick(&target, Qt::Key_Enter);
        else
            QTest::keyClick(&target, ch.toLatin1());
    }
    QCOMPARE(target.keys, QString()); // each waits for its answer
    // A press and a release for each key.
    QTRY_COMPARE_WITH_TIMEOUT(m_registry.answered, 2 * int(typed.size()), Timeout);
    QTRY_COMPARE(target.keys, delivered);
    QCoreApplication::processEvents();
    QCOMPARE(target.keys, delivered);
}

void TestReaderKeys::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(Timeout);
    }
}

QTEST_MAIN(TestReaderKeys)
#include "tst_readerkeys.moc"
