// Runs the built program where no display can be opened: it must say so in one line and exit
// with status 1, not abort with Qt's advice to reinstall it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {
constexpr int Timeout = 30000;

// A display number that no X server of this machine listens on: neither its socket file nor an
// abstract socket of that name exists.
QString deadDisplay()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listening =
        sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int n = 4700; n < 4800; ++n) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!QFileInfo::exists(path) && !listening.contains((path + QLatin1Char('\n')).toLatin1()))
            return QStringLiteral(":%1").arg(n);
    }
    return QString();
}
} // namespace

class TestNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void saysSoAndExits_data();
    void saysSoAndExits();
};

void TestNoDisplay::saysSoAndExits_data()
{
    QTest::addColumn<QString>("display"); // empty: DISPLAY unset
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("DISPLAY unset") << QString()
                                   << QByteArray("life: cannot open a display: DISPLAY is not set; "
                                                 "start the program from a desktop session\n");
    const QString dead = deadDisplay();
    QTest::newRow("no X server on the display")
        << dead
        << "life: cannot open the display \"" + dead.toLatin1() +
               "\": no X server answers or it refuses the connection; start the program from a "
               "desktop session\n";
}

void TestNoDisplay::saysSoAndExits()
{
    QFETCH(QString, display);
    QFETCH(QByteArray, message);
    QVERIFY2(QFileInfo(QStringLiteral(LIFE_BINARY)).isExecutable(), LIFE_BINARY);

    // Whatever the session has, only X11 is left to try: Qt picks its platform from these.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess life;
    life.setProcessEnvironment(env);
    life.start(QStringLiteral(LIFE_BINARY), {});
    QVERIFY2(life.waitForFinished(Timeout), "the program kept running without a display");

    QCOMPARE(life.readAllStandardError(), message);
    QCOMPARE(life.readAllStandardOutput(), QByteArray());
    QCOMPARE(life.exitStatus(), QProcess::NormalExit);
    QCOMPARE(life.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
