// Drives the built program from outside, as a person would, on a private X server without a
// window manager: xdotool moves the mouse and types, ImageMagick's import takes screenshots, and
// every check is made on the pixels of the screen or on the process's end.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#ifdef LIFE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {
// Generous: the server, the program and every tool start on a possibly loaded machine.
constexpr int Timeout = 30000;

constexpr QRgb Navy = qRgb(0, 0, 128);

// The main window's client layout, in pixels.
constexpr int ClientWidth = 510;
constexpr int ClientHeight = 428;
constexpr int ToolStripHeight = 37;
constexpr int CounterLeft = 5;
constexpr int CounterTop = 7;
constexpr int CounterWidth = 52;
constexpr int CounterHeight = 25;
constexpr int HeaderSize = 20;
constexpr int CellSize = 20;
constexpr int GridLine = 1;
constexpr int MenuBarItems = 6; // "Память" is one of them; its three items drop down

// Where the window's parts are on the screen, found from a screenshot.
struct Layout
{
    QRect window;
    int menuBarHeight = 0;
    QRect counterFill; // the counter box inside its frame
    QPoint grid;       // the board grid's top-left corner

    QRect cell(int col, int row) const
    {
        const int pitch = CellSize + GridLine;
        return QRect(grid.x() + HeaderSize + GridLine + (col - 1) * pitch,
                     grid.y() + HeaderSize + GridLine + (row - 1) * pitch, CellSize, CellSize);
    }
};

bool nearNavy(QRgb p)
{
    // The glyphs are antialiased on the light cell background; their cores stay close to navy.
    return qRed(p) <= 64 && qGreen(p) <= 64 && qBlue(p) >= 96 && qBlue(p) <= 180;
}

int count(const QImage &shot, const QRect &rect, bool (*test)(QRgb))
{
    int n = 0;
    const QRect r = rect & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(shot.pixel(x, y)) ? 1 : 0;
    return n;
}

// The cells from (col, row) on, one string per row joined by '/': 'X' where a glyph is drawn.
QString picture(const QImage &shot, const Layout &layout, int col, int row, int cols, int rows)
{
    QStringList lines;
    for (int r = row; r < row + rows; ++r) {
        QString line;
        for (int c = col; c < col + cols; ++c)
            line +=
                count(shot, layout.cell(c, r), nearNavy) >= 4 ? QLatin1Char('X') : QLatin1Char('.');
        lines << line;
    }
    return lines.join(QLatin1Char('/'));
}

// The bounding box of the light text drawn in the counter box; null while it shows none.
QRect counterInk(const QImage &shot, const Layout &layout)
{
    QRect ink;
    const QRect r = layout.counterFill & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
} // namespace

class TestXvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void blinkerTurnsOnF5();
    void exitAsksFirst_data();
    void exitAsksFirst();
    void closingTheWindowEndsAtOnce();

private:
    bool run(const QString &program, const QStringList &args, QString *output = nullptr);
    bool xdotool(const QStringList &args, QString *output = nullptr)
    {
        return run(m_xdotool, args, output);
    }
    void startLife();
    QString findWindow(const QString &title);
    QRect windowRect(const QString &id);
    QImage screenshot();
    void locate(Layout &layout);
    int exitItemX(const QImage &shot, const Layout &layout);

    QString m_xdotool;
    QString m_import;
    QProcess m_xvfb;
    QString m_display;
    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_shotDir;
    std::unique_ptr<QProcess> m_life;
    QString m_lifeWindow;
    QImage m_lastShot;
};

void TestXvfb::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed (package xvfb): no X server to run the program on");
    if (m_xdotool.isEmpty())
        QSKIP("xdotool is not installed (package xdotool): nothing to drive the program with");
    m_import = QStandardPaths::findExecutable(QStringLiteral("import"));
    QVERIFY2(!m_import.isEmpty(), "ImageMagick's import is missing (package imagemagick)");
    QVERIFY2(QFileInfo(QStringLiteral(LIFE_BINARY)).isExecutable(), LIFE_BINARY);
    QVERIFY(m_runtimeDir.isValid());
    QVERIFY(m_shotDir.isValid());
    QFile::setPermissions(m_runtimeDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The server writes its display number to the given descriptor once it takes connections.
    m_xvfb.setProgram(xvfb);
    m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24"), QStringLiteral("-dpi"),
                         QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset")});
    m_xvfb.start();
    QVERIFY2(m_xvfb.waitForStarted(Timeout), qPrintable(m_xvfb.errorString()));
    QByteArray number;
    while (!number.contains('\n') && m_xvfb.waitForReadyRead(Timeout))
        number += m_xvfb.readAllStandardOutput();
    QVERIFY2(number.contains('\n'), m_xvfb.readAllStandardError().constData());
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qInfo("Xvfb on display %s", qPrintable(m_display));
}

void TestXvfb::cleanupTestCase()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(Timeout)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(Timeout);
        }
    }
}

void TestXvfb::cleanup()
{
    if (QTest::currentTestFailed() && m_xvfb.state() == QProcess::Running) {
        if (m_lastShot.isNull() || (m_life && m_life->state() == QProcess::Running))
            screenshot();
        QString name =
            QStringLiteral("tst_xvfb-%1").arg(QString::fromLatin1(QTest::currentTestFunction()));
        if (QTest::currentDataTag())
            name += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag())
                                           .replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(name + QStringLiteral(".png"));
        if (m_lastShot.save(path))
            qInfo("screenshot saved as %s", qPrintable(path));
    }
    if (m_life) {
        if (m_life->state() != QProcess::NotRunning) {
            m_life->kill();
            m_life->waitForFinished(Timeout);
        }
        const QByteArray output = m_life->readAll();
        if (QTest::currentTestFailed() && !output.isEmpty())
            qInfo("the program's output:\n%s", output.constData());
        m_life.reset();
    }
    m_lifeWindow.clear();
    m_lastShot = QImage();
}

// Runs a tool on the test's display; true when it succeeded.
bool TestXvfb::run(const QString &program, const QStringList &args, QString *output)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    if (!tool.waitForFinished(Timeout)) {
        qWarning("%s did not finish", qPrintable(program));
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void TestXvfb::startLife()
{
    m_life = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    for (const char *scaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"})
        env.remove(QString::fromLatin1(scaling));
    m_life->setProcessEnvironment(env);
    m_life->setProcessChannelMode(QProcess::MergedChannels);
    m_life->start(QStringLiteral(LIFE_BINARY), {});
    QVERIFY2(m_life->waitForStarted(Timeout), qPrintable(m_life->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!(m_lifeWindow = findWindow(QStringLiteral("Жизнь"))).isEmpty(),
                             Timeout);
}

// The first mapped window of the running program whose title is exactly `title`. Asking by
// process matters: a window of the previous run can outlive its killed client for a moment.
QString TestXvfb::findWindow(const QString &title)
{
    QString found;
    xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(m_life->processId()),
             QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
            &found);
    return found.section(QLatin1Char('\n'), 0, 0);
}

QRect TestXvfb::windowRect(const QString &id)
{
    QString shell;
    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &shell);
    QRect rect;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            rect.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            rect.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            rect.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            rect.setHeight(value);
    }
    return rect;
}

QImage TestXvfb::screenshot()
{
    const QString path = m_shotDir.filePath(QStringLiteral("screen.png"));
    QFile::remove(path);
    run(m_import, {QStringLiteral("-window"), QStringLiteral("root"), path});
    m_lastShot = QImage(path).convertToFormat(QImage::Format_RGB32);
    return m_lastShot;
}

// Finds the counter box, the one navy area of the window before any cell is filled, and derives
// the menu bar's height and the grid's corner from it and the window's position.
void TestXvfb::locate(Layout &layout)
{
    layout.window = windowRect(m_lifeWindow);
    QCOMPARE(layout.window.width(), ClientWidth);

    const auto navyBox = [&](const QImage &shot) {
        QRect box;
        const QRect band = QRect(layout.window.topLeft(), QSize(ClientWidth, 120)) & shot.rect();
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (shot.pixel(x, y) == Navy)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!(layout.counterFill = navyBox(screenshot())).isNull(),
                              "no navy counter box in the window", Timeout);

    // The fill sits inside the box's sunken frame, as thick on every side.
    const int frame = layout.counterFill.left() - layout.window.left() - CounterLeft;
    QVERIFY2(frame >= 0 && frame <= 2, qPrintable(QStringLiteral("counter box fill starts %1 px "
                                                                 "into the window")
                                                      .arg(frame + CounterLeft)));
    QCOMPARE(layout.counterFill.size(), QSize(CounterWidth - 2 * frame, CounterHeight - 2 * frame));
    const int toolStripTop = layout.counterFill.top() - frame - CounterTop;
    layout.menuBarHeight = toolStripTop - layout.window.top();
    QVERIFY2(layout.menuBarHeight > 10, "no menu bar above the tool strip");
    QCOMPARE(layout.window.height() - layout.menuBarHeight, ClientHeight);
    layout.grid = QPoint(layout.window.left(), toolStripTop + ToolStripHeight);
}

// The horizontal centre of the last item on the menu bar, "Выход": the items are the runs of
// dark text pixels along the bar, apart by more than a space.
int TestXvfb::exitItemX(const QImage &shot, const Layout &layout)
{
    std::vector<std::pair<int, int>> items;
    const int gap = 9;
    for (int x = layout.window.left(); x <= layout.window.right(); ++x) {
        bool ink = false;
        for (int y = layout.window.top() + 2; y < layout.window.top() + layout.menuBarHeight - 2;
             ++y)
            ink = ink || qGray(shot.pixel(x, y)) < 64;
        if (!ink)
            continue;
        if (!items.empty() && x - items.back().second <= gap)
            items.back().second = x;
        else
            items.emplace_back(x, x);
    }
    if (items.size() != MenuBarItems) {
        qWarning("%zu items on the menu bar", items.size());
        return -1;
    }
    return (items.back().first + items.back().second) / 2;
}

void TestXvfb::blinkerTurnsOnF5()
{
    startLife();
    if (QTest::currentTestFailed())
        return;
    Layout layout;
    locate(layout);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(counterInk(m_lastShot, layout).isNull(), "the counter box is not empty at start");

    for (int row = 4; row <= 6; ++row) {
        const QPoint centre = layout.cell(5, row).center();
        // "type" takes all the words after it as text, so Return goes in a call of its own.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                         QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1"),
                         QStringLiteral("type"), QStringLiteral("X")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(picture(screenshot(), layout, 4, 3, 3, 5),
                              QStringLiteral(".../.X./.X./.X./..."), Timeout);
    QVERIFY2(counterInk(m_lastShot, layout).isNull(), "the counter box changed before F5");

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F5")}));
    QTRY_COMPARE_WITH_TIMEOUT(picture(screenshot(), layout, 4, 3, 3, 5),
                              QStringLiteral(".../.../XXX/.../..."), Timeout);
    // The counter reads "1", drawn light on navy at the box's left.
    QTRY_VERIFY2_WITH_TIMEOUT(!counterInk(screenshot(), layout).isNull(),
                              "the counter box shows no text after F5", Timeout);
    const QRect ink = counterInk(m_lastShot, layout);
    QVERIFY2(ink.right() < layout.counterFill.center().x(),
             "the counter's text is not aligned left");
    QVERIFY2(ink.width() < CounterWidth / 4, "the counter shows more than one digit");
}

void TestXvfb::exitAsksFirst_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Return chooses the default Yes") << QStringLiteral("Return") << true;
    QTest::newRow("Escape chooses No") << QStringLiteral("Escape") << false;
}

void TestXvfb::exitAsksFirst()
{
    QFETCH(QString, key);
    QFETCH(bool, ends);
    startLife();
    if (QTest::currentTestFailed())
        return;
    Layout layout;
    locate(layout);
    if (QTest::currentTestFailed())
        return;
    const int x = exitItemX(m_lastShot, layout);
    QVERIFY2(x >= 0, "the menu bar does not show its six items");
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(x),
                     QString::number(layout.window.top() + layout.menuBarHeight / 2),
                     QStringLiteral("click"), QStringLiteral("1")}));

    QString box;
    QTRY_VERIFY_WITH_TIMEOUT(!(box = findWindow(QStringLiteral("Confirm"))).isEmpty(), Timeout);
    QCOMPARE(m_life->state(), QProcess::Running);
    QString geometry;
    QVERIFY(xdotool({QStringLiteral("getdisplaygeometry")}, &geometry));
    const QStringList screen = geometry.split(QLatin1Char(' '));
    QCOMPARE(screen.size(), 2);
    const QPoint offCentre =
        windowRect(box).center() - QPoint(screen.at(0).toInt() / 2, screen.at(1).toInt() / 2);
    QVERIFY2(offCentre.manhattanLength() <= 2, "the confirmation box is not centred on the screen");
    // The box takes the keyboard focus itself: the key goes to whatever window has it.
    const auto focus = [this] {
        QString id;
        xdotool({QStringLiteral("getwindowfocus")}, &id);
        return id;
    };
    QTRY_COMPARE_WITH_TIMEOUT(focus(), box, Timeout);
    QVERIFY(xdotool({QStringLiteral("key"), key}));

    if (ends) {
        QTRY_COMPARE_WITH_TIMEOUT(m_life->state(), QProcess::NotRunning, Timeout);
        QCOMPARE(m_life->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_life->exitCode(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(QStringLiteral("Confirm")).isEmpty(), Timeout);
        QCOMPARE(m_life->state(), QProcess::Running);
        QCOMPARE(findWindow(QStringLiteral("Жизнь")), m_lifeWindow);
    }
}

void TestXvfb::closingTheWindowEndsAtOnce()
{
#ifndef LIFE_HAVE_XCB
    QSKIP("built without libxcb: nothing can send the close request that a window manager sends");
#else
    startLife();
    if (QTest::currentTestFailed())
        return;
    Layout layout;
    locate(layout);
    if (QTest::currentTestFailed())
        return;

    // What a window manager does for the close box or Alt+F4: ask the client with
    // WM_DELETE_WINDOW, which it must have listed in WM_PROTOCOLS.
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    QVERIFY(c && !xcb_connection_has_error(c));
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const auto window = static_cast<xcb_window_t>(m_lifeWindow.toULong());

    bool listed = false;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr)) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            listed = listed || atoms[i] == deleteWindow;
        std::free(reply);
    }

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    bool sent = false;
    if (listed) {
        // Wait for the server to take the request: closing the connection at once can drop it.
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                        reinterpret_cast<const char *>(&event)));
        sent = !error;
        std::free(error);
    }
    xcb_disconnect(c);
    QVERIFY2(listed, "the main window does not accept WM_DELETE_WINDOW");
    QVERIFY2(sent, "the X server refused the close request");

    QTRY_COMPARE_WITH_TIMEOUT(m_life->state(), QProcess::NotRunning, Timeout);
    QCOMPARE(m_life->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_life->exitCode(), 0);
#endif
}

QTEST_GUILESS_MAIN(TestXvfb)
#include "tst_xvfb.moc"
