// The program under a reader's text queries with offsets at the ends of the int range, sent
// over a private accessibility bus as a screen reader sends them: each is answered within a
// second, and the program goes on answering. The program runs on its own Xvfb (Qt's AT-SPI bridge
// needs a real platform), with its own session bus and AT-SPI bus.
#include "../bench/xvfb.h"
#include "dependency.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

namespace {
// Also the limit for the walks over the object tree in roleOf() and counterPath(), so a slow start
// is not judged by the one-second rule.
constexpr int Timeout = 30000;    // ms, for the setting up
// The default of call(): a test that names no timeout holds the program to this limit.
constexpr int AnswerLimit = 1000; // ms, for each query
const QString Launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// Asked to end first: the bus launcher ends the bus it started only then.
void stop(QProcess &process)
{
    // Covers a process that never started, when initTestCase() gave up early, and one already
    // stopped: noUndefinedBehaviour() ends the program before cleanupTestCase() asks again.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(Timeout);
    }
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one running program.
// initTestCase() finds it on the bus and fills m_program and m_paths, which the tests then rely
// on; the cell editor it opens stays in use. noUndefinedBehaviour() ends the program, so a test
// that sends queries has to be declared before it.
class TestTextQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void boundedQueries_data();
    void boundedQueries();
    void extentsUnchangedByTheBound();
    void insertionOfItsTextOnly();
    void noUndefinedBehaviour();
    // No test: Qt Test runs only slots without parameters. It is a slot so that D-Bus can deliver
    // the focus events to it.
    void stateChanged(const QDBusMessage &message);

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &member,
                      const QList<QVariant> &args, int timeout = AnswerLimit);
    QString roleOf(const QString &path);
    QString counterPath();
    // Reads the display and m_sessionAddress, so it is of use only once Xvfb and the session bus
    // are up.
    QProcessEnvironment environment() const;

    // Declared first and so destroyed last: the directory is removed after the processes that use
    // it are gone.
    QTemporaryDir m_runtime;
    Xvfb m_xvfb;
    QProcess m_session;
    QProcess m_launcher;
    QProcess m_life;
    // Empty until the session bus has printed its address.
    QString m_sessionAddress;
    // A pointer because the connection can be made only when the launcher has told the address of
    // the accessibility bus.
    std::unique_ptr<QDBusConnection> m_bus;
    QString m_program;               // the program's name on the accessibility bus
    QString m_focused;               // the path of the object that took the focus last
    QHash<QString, QString> m_paths; // of the counter ("label") and the cell editor ("text")
};

QProcessEnvironment TestTextQueries::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Whatever the children put under these two goes to the temporary directory and is deleted
    // with it, leaving the user's own settings alone.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    // Qt otherwise waits for the desktop to report that assistive technology is in use before it
    // turns its bridge on.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // An inherited address would lead to the accessibility bus of the surrounding desktop, not to
    // the one started here.
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return env;
}

void TestTextQueries::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !QFile::exists(Launcher))
        LIFE_MISSING_DEPENDENCY(
            "dbus-daemon or at-spi-bus-launcher is missing (packages dbus, at-spi2-core)");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        LIFE_MISSING_DEPENDENCY("xdotool is not installed: the cell editor cannot be opened");
    if (!m_xvfb.start(QStringLiteral("1280x1024x24")))
        LIFE_MISSING_DEPENDENCY("Xvfb is not installed or does not start");
    QVERIFY(m_runtime.isValid());

    // Without forking the daemon stays the child that stop() can end; the address goes to
    // descriptor 1, its standard output, to be read below.
    m_session.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
    QVERIFY(m_session.waitForStarted(Timeout));
    QByteArray address;
    // The address may arrive in pieces, and the newline marks its end. A timeout or a daemon that
    // ended also leaves the loop; with nothing read, the check below fails.
    while (!address.contains('\n') && m_session.waitForReadyRead(Timeout))
        address += m_session.readAllStandardOutput();
    m_sessionAddress = QString::fromLatin1(address.trimmed());
    QVERIFY(!m_sessionAddress.isEmpty());

    // Only now does environment() carry the session bus's address; taken earlier, it would hold an
    // empty one.
    m_launcher.setProcessEnvironment(environment());
    m_launcher.start(Launcher, {QStringLiteral("--launch-immediately")});
    QVERIFY(m_launcher.waitForStarted(Timeout));
    // Connected by address, since QDBusConnection::sessionBus() would follow the test's own
    // environment to the desktop's bus.
    const QDBusConnection session =
        QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("tst-session"));
    QVERIFY(session.isConnected());
    QString a11yAddress;
    const QDBusMessage getAddress = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The launcher may not have taken its name on the bus yet. A failed call yields an empty
    // string, and the call is then repeated.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(a11yAddress = QDBusReply<QString>(session.call(getAddress)).value()).isEmpty(), Timeout);
    m_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(a11yAddress, QStringLiteral("tst-a11y")));
    QVERIFY(m_bus->isConnected());

    // Focus events tell where the cell editor is: it is not among the grid's children.
    QVERIFY(m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                           QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage))));
    // Registered before the program starts, because an application may hold back events that
    // nobody has asked for.
    const QDBusMessage registerEvent = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    QDBusMessage focusEvents = registerEvent;
    focusEvents.setArguments(
        {QStringLiteral("object:state-changed:focused"), QStringList(), QString()});
    QCOMPARE(m_bus->call(focusEvents, QDBus::Block, Timeout).type(), QDBusMessage::ReplyMessage);

    m_life.setProcessEnvironment(environment());
    // Keeps the error output apart for noUndefinedBehaviour(), which searches it for reports.
    m_life.setProcessChannelMode(QProcess::SeparateChannels);
    m_life.start(QStringLiteral(LIFE_BINARY), {});
    QVERIFY2(m_life.waitForStarted(Timeout), qPrintable(m_life.errorString()));

    // The program is the connection of its process id whose application holds a window.
    const auto findProgram = [this] {
        // Listed afresh on each try: the program joins the bus some time after its process has
        // started.
        const QStringList names =
            QDBusReply<QStringList>(m_bus->interface()->call(QStringLiteral("ListNames"))).value();
        for (const QString &name : names) {
            // Each connection has one unique name, such as ":1.5"; well-known names would only
            // repeat some of them.
            if (!name.startsWith(u':'))
                continue;
            // A connection may leave between the listing and this question; the invalid reply is
            // then passed over.
            const QDBusReply<uint> pid =
                m_bus->interface()->call(QStringLiteral("GetConnectionUnixProcessID"), name);
            if (pid.isValid() && qint64(pid.value()) == m_life.processId()) {
                // Set before counterPath(), which sends its calls to m_program. If the counter is
                // not there yet, the next try starts over.
                m_program = name;
                return !counterPath().isEmpty();
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findProgram(), Timeout);

    // A key typed on the board opens the cell editor with it.
    QProcess key;
    // DISPLAY in it sends the key to the private Xvfb; the test's own environment could type into
    // the user's desktop.
    QProcessEnvironment env = environment();
    key.setProcessEnvironment(env);
    key.start(xdotool, {QStringLiteral("key"), QStringLiteral("x")});
    QVERIFY(key.waitForFinished(Timeout));
    // The event loop runs between the tries, and that delivers the focus events to stateChanged().
    // Until the first one m_focused is empty and so is its role.
    QTRY_VERIFY_WITH_TIMEOUT(roleOf(m_focused) == u"text", Timeout);
    // Copied, as later focus events overwrite m_focused.
    m_paths.insert(QStringLiteral("text"), m_focused);
    m_paths.insert(QStringLiteral("label"), counterPath());
}

void TestTextQueries::stateChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The first argument names the state, the second is 1 when it is gained and 0 when lost:
    // ("focused", 1) stores the path, ("focused", 0) leaves the last one. value() makes a missing
    // argument an invalid variant, which matches neither.
    if (message.service() == m_program && args.value(0).toString() == u"focused" &&
        args.value(1).toInt() == 1)
        m_focused = message.path();
}

void TestTextQueries::cleanupTestCase()
{
    // In the reverse order of their start, so each process ends while the bus it uses is still
    // there.
    stop(m_life);
    stop(m_launcher);
    stop(m_session);
}

QDBusMessage TestTextQueries::call(const QString &path, const QString &interface,
                                   const QString &member, const QList<QVariant> &args, int timeout)
{
    // The interface is given by its last part: "Text" becomes "org.a11y.atspi.Text". A query not
    // answered in time comes back as an error message, which the caller has to look at.
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_program, path, QStringLiteral("org.a11y.atspi.") + interface, member);
    message.setArguments(args);
    return m_bus->call(message, QDBus::Block, timeout);
}

QString TestTextQueries::roleOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return call(path, QStringLiteral("Accessible"), QStringLiteral("GetRoleName"), {}, Timeout)
        .arguments()
        .value(0)
        .toString();
}

// The counter: the label named by the count, found from the application down; cells and headers
// are many and hold nothing further.
QString TestTextQueries::counterPath()
{
    // Breadth first: paths are taken from the front and children appended at the back.
    QStringList pending{QStringLiteral("/org/a11y/atspi/accessible/root")};
    while (!pending.isEmpty()) {
        QString path = pending.takeFirst();
        const QString role = roleOf(path);
        if (role == u"label") {
            QDBusMessage get = QDBusMessage::createMethodCall(
                m_program, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            get.setArguments({QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
            // The property comes as a variant inside the reply's own variant, hence the second
            // unwrapping. Only the start of the name is compared, so the text after it may change.
            const QVariant name = m_bus->call(get, QDBus::Block, Timeout).arguments().value(0);
            if (name.value<QDBusVariant>().variant().toString().startsWith(u"Число ходов"))
                return path;
        }
        if (role.isEmpty() || role.contains(u"cell") || role.contains(u"header"))
            continue;
        const QDBusMessage children =
            call(path, QStringLiteral("Accessible"), QStringLiteral("GetChildren"), {}, Timeout);
        // An object can vanish while the window is being built; the walk goes on with the others.
        if (children.type() != QDBusMessage::ReplyMessage)
            continue;
        // The reply is an array of pairs, bus name and object path, which QtDBus leaves to be read
        // in exactly this order. The name is read only to reach the path.
        const QDBusArgument list = children.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath child;
            list.beginStructure();
            list >> service >> child;
            list.endStructure();
            pending.append(child.path());
        }
        list.endArray();
    }
    // Empty makes findProgram() fail and be tried again.
    return QString();
}

void TestTextQueries::boundedQueries_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QList<QVariant>>("args");

    const QList<QVariant> wholeInt{INT_MIN, INT_MAX};
    struct Query
    {
        const char *name;
        const char *interface;
        const char *member;
        // The C++ types decide the D-Bus signature: {0, INT_MAX, 0u} is sent as "iiu". With a
        // plain 0 at the end it would be "iii", which is not the method's signature.
        QList<QVariant> args;
    };
    const Query queries[] = {
        {"range extents to INT_MAX", "Text", "GetRangeExtents", {0, INT_MAX, 0u}},
        {"range extents to INT_MAX - 1", "Text", "GetRangeExtents", {0, INT_MAX - 1, 0u}},
        {"range extents of the int range", "Text", "GetRangeExtents", {INT_MIN, INT_MAX, 1u}},
        {"range extents reversed", "Text", "GetRangeExtents", {INT_MAX, INT_MIN, 0u}},
        {"text of the int range", "Text", "GetText", wholeInt},
        {"word at INT_MAX", "Text", "GetTextAtOffset", {INT_MAX, 1u}},
        {"word before INT_MIN", "Text", "GetTextBeforeOffset", {INT_MIN, 1u}},
        {"line after INT_MAX", "Text", "GetTextAfterOffset", {INT_MAX, 5u}},
        {"character extents at INT_MAX", "Text", "GetCharacterExtents", {INT_MAX, 0u}},
        {"attributes at INT_MIN", "Text", "GetAttributeRun", {INT_MIN, true}},
        {"caret to INT_MAX", "Text", "SetCaretOffset", {INT_MAX}},
        {"selection from -2 to INT_MAX", "Text", "SetSelection", {0, -2, INT_MAX}},
        {"selection added over the int range", "Text", "AddSelection", wholeInt},
        {"copy of the int range", "EditableText", "CopyText", wholeInt},
        {"insertion of INT_MAX characters",
         "EditableText",
         "InsertText",
         {0, QStringLiteral("X"), INT_MAX}},
        {"insertion at INT_MIN", "EditableText", "InsertText", {INT_MIN, QStringLiteral("X"), 1}},
        {"deletion of the int range", "EditableText", "DeleteText", wholeInt},
    };
    // All rows of the counter come first, then those of the editor, named like "counter: caret to
    // INT_MAX". What a query changes stays for the rows after it.
    for (const char *role : {"label", "text"})
        for (const Query &query : queries)
            QTest::addRow("%s: %s", role == QLatin1String("text") ? "cell editor" : "counter",
                          query.name)
                << QString::fromLatin1(role) << QString::fromLatin1(query.interface)
                << QString::fromLatin1(query.member) << query.args;
}

void TestTextQueries::boundedQueries()
{
    QFETCH(QString, role);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QList<QVariant>, args);
    const QString path = m_paths.value(role);
    QVERIFY2(!path.isEmpty(), qPrintable(role));

    const QDBusMessage reply = call(path, interface, member, args);
    // Another error still counts as an answer, as when the counter refuses an edit. The bus also
    // reports NoReply when the program drops its connection, so a crash during the query fails
    // here too.
    QVERIFY2(reply.errorName() != u"org.freedesktop.DBus.Error.NoReply",
             "no answer within a second");
    QCOMPARE(m_life.state(), QProcess::Running);
    // And it answers the next query.
    const QDBusMessage next =
        call(path, QStringLiteral("Text"), QStringLiteral("GetText"), {0, -1});
    QCOMPARE(next.type(), QDBusMessage::ReplyMessage);
}

// The bound cuts only offsets without extents: a range past the text's end has the extents of
// the text, and a cell editor's text has some.
void TestTextQueries::extentsUnchangedByTheBound()
{
    for (const char *role : {"label", "text"}) {
        const QString path = m_paths.value(QString::fromLatin1(role));
        QVERIFY(!path.isEmpty());
        // A text to measure, whatever the queries before left of it.
        call(path, QStringLiteral("EditableText"), QStringLiteral("SetTextContents"),
             {QStringLiteral("XX")});
        // The reply is returned unchecked; the size compared below tells an answer from an error.
        const auto extents = [&](int start, int end) {
            const QDBusMessage reply = call(path, QStringLiteral("Text"),
                                            QStringLiteral("GetRangeExtents"), {start, end, 0u});
            return reply.arguments();
        };
        const QList<QVariant> whole = extents(0, -1);
        // x, y, width and height. Without this check, equal error replies would pass the
        // comparisons that follow.
        QCOMPARE(whole.size(), 4);
        QCOMPARE(extents(0, INT_MAX), whole);
        QCOMPARE(extents(INT_MIN, INT_MAX), whole);
        // With "XX" in the editor the offsets are 0 to 2, so -5 to 1000 covers the whole text from
        // both sides.
        QCOMPARE(extents(-5, 1000), whole);
        // The counter tells no character rectangles; the editor does.
        if (role == QLatin1String("text"))
            QVERIFY(whole.at(2).toInt() > 0 && whole.at(3).toInt() > 0);
    }
}

// An insertion longer than its text inserts the text, nothing more.
void TestTextQueries::insertionOfItsTextOnly()
{
    const QString path = m_paths.value(QStringLiteral("text"));
    QVERIFY(!path.isEmpty());
    // Emptied first, so that the result does not depend on what earlier queries left in the
    // editor.
    call(path, QStringLiteral("EditableText"), QStringLiteral("SetTextContents"), {QString()});
    // The length claims 1000 characters where the text has 2; "XY" alone is expected back.
    call(path, QStringLiteral("EditableText"), QStringLiteral("InsertText"),
         {0, QStringLiteral("XY"), 1000});
    const QDBusMessage text =
        call(path, QStringLiteral("Text"), QStringLiteral("GetText"), {0, -1});
    QCOMPARE(text.arguments().value(0).toString(), QStringLiteral("XY"));
}

// Built with UBSan (make asan-test), the program reports an overflow on its error output and
// ends.
void TestTextQueries::noUndefinedBehaviour()
{
    // Checked before stop(), after which a program that had ended by itself could not be told from
    // one ended here.
    QCOMPARE(m_life.state(), QProcess::Running);
    stop(m_life);
    // Read after the process has ended, so that output written on the way out is included.
    const QByteArray errors = m_life.readAllStandardError();
    QVERIFY2(!errors.contains("runtime error"), errors.constData());
}

// The test itself opens no window and needs no display, only the event loop for D-Bus and the
// repeated checks.
QTEST_GUILESS_MAIN(TestTextQueries)
#include "tst_textqueries.moc"
