// The program's windows as a Wayland client of a private weston, with keys that come the whole
// way through the compositor. The test program runs twice: as the session, it starts a private
// Xvfb and on it a weston (x11 backend: weston's headless backend has no seat, so neither a
// keyboard focus nor a clipboard), then runs itself as the client on QT_QPA_PLATFORM=wayland with
// the output scale LIFE_WESTON_SCALE (1 by default). xdotool types into weston's X window, and
// weston passes each key to the surface with its keyboard focus, as a desktop does.
//
// Two traps of weston: a key pressed while a closing window's animation runs is lost (the
// generated weston.ini turns the animations off), and wl-copy and wl-paste take the keyboard
// focus for a moment (weston has no data-control protocol), so the test waits for the main
// window to have it back before its next key (see keyboardAtMainWindow()), as it does when the
// window first shows and after a dialog.

#include "dependency.h"
#include "game.h"
#include "param.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
const QString Glider = QStringLiteral("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
const QString SocketName = QStringLiteral("life-test");

// The weston.ini of the session: no animations (a key during a close animation is lost), no
// panel, no idle time-out, no screen lock.
const char WestonIni[] = "[core]\n"
                         "idle-time=0\n"
                         "[shell]\n"
                         "panel-position=none\n"
                         "locking=false\n"
                         "animation=none\n"
                         "close-animation=none\n"
                         "startup-animation=none\n"
                         "focus-animation=none\n";

int expectedScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("LIFE_WESTON_SCALE", &ok);
    return ok ? scale : 1;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The session: Xvfb, weston on it, this program again as the client. Returns the client's
// status. Where a tool is missing the client runs offscreen and skips, naming the package.
int runSession(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LIFE_WAYLAND_CLIENT"), QStringLiteral("1"));
    for (const char *scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                                "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING"})
        env.remove(QString::fromLatin1(scaling));

    const struct
    {
        const char *tool, *package;
    } tools[] = {{"weston", "weston"},
                 {"Xvfb", "xvfb"},
                 {"xdotool", "xdotool"},
                 {"wl-copy", "wl-clipboard"},
                 {"wl-paste", "wl-clipboard"}};
    QString missing;
    for (const auto &t : tools) {
        if (missing.isEmpty() &&
            QStandardPaths::findExecutable(QString::fromLatin1(t.tool)).isEmpty())
            missing = QStringLiteral("%1 is not installed (package %2)")
                          .arg(QLatin1String(t.tool), QLatin1String(t.package));
    }

    QTemporaryDir runtime; // 0700, as XDG_RUNTIME_DIR must be
    QProcess xvfb;
    QProcess weston;
    if (missing.isEmpty()) {
        xvfb.setProgram(QStringLiteral("Xvfb"));
        xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                           QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("2600x2100x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start();
        QString display;
        // -displayfd writes the display's number once the server takes connections.
        while (display.isEmpty() && xvfb.waitForReadyRead(20000)) {
            if (xvfb.canReadLine())
                display = QString::fromLatin1(xvfb.readLine().trimmed());
        }
        if (display.isEmpty()) {
            qCritical("Xvfb did not start");
            return 1;
        }
        const QString ini = runtime.filePath(QStringLiteral("weston.ini"));
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly) || file.write(WestonIni) < 0)
            return 1;
        file.close();
        const int scale = expectedScale();
        QProcessEnvironment westonEnv = env;
        westonEnv.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        westonEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        westonEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston.setProcessEnvironment(westonEnv);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.setStandardOutputFile(runtime.filePath(QStringLiteral("weston.out")));
        weston.start(
            QStringLiteral("weston"),
            {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
             QStringLiteral("--scale=%1").arg(scale), QStringLiteral("--width=%1").arg(1280),
             QStringLiteral("--height=%1").arg(1024), QStringLiteral("--socket=") + SocketName,
             QStringLiteral("--config=") + ini, QStringLiteral("--idle-time=0"),
             QStringLiteral("--log=") + runtime.filePath(QStringLiteral("weston.log"))});
        // weston opens its socket after its backend and before its shell, then serves nothing
        // until both are loaded: a client that connects once the socket is there finds them.
        const QString socket = runtime.filePath(SocketName);
        if (!QTest::qWaitFor(
                [&] { return QFileInfo::exists(socket) || weston.state() == QProcess::NotRunning; },
                20000) ||
            weston.state() == QProcess::NotRunning) {
            QFile log(runtime.filePath(QStringLiteral("weston.log")));
            if (log.open(QIODevice::ReadOnly))
                qCritical("weston did not start:\n%s", log.readAll().constData());
            stop(weston);
            stop(xvfb);
            return 1;
        }
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), SocketName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("LIFE_WESTON_SCALE"), QString::number(scale));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LIFE_WAYLAND_MISSING"), missing);
    }

    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationFilePath(), args);
    client.waitForFinished(-1);
    const int status = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : 1;
    stop(weston);
    stop(xvfb);
    return status;
}
} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowShowsAndPaints();
    void f5StepsTheBoard();
    void copyReadsBackThroughWlPaste();
    void wlCopyPastes();
    void parametersDialogIsModal();

private:
    bool key(const QString &keys);
    bool keyboardAtMainWindow();
    void setBlinker();
    bool blinkerTurned() const;

    std::unique_ptr<ParametersDialog> m_parameters;
    std::unique_ptr<TForm1> m_form;
};

void TestWayland::initTestCase()
{
    const QString missing = qEnvironmentVariable("LIFE_WAYLAND_MISSING");
    if (!missing.isEmpty())
        LIFE_MISSING_DEPENDENCY(missing + QStringLiteral(": no Wayland compositor to run on"));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    // Weston shows the pointer where it last was; away from where the windows go, it hovers
    // nothing, and inside weston's X window it gives that window X's keyboard focus.
    QVERIFY(key(QStringLiteral("mousemove 2 2")));
}

void TestWayland::init()
{
    m_parameters = std::make_unique<ParametersDialog>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    // Weston activates a new window itself; no client can ask for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(keyboardAtMainWindow());
}

void TestWayland::cleanup()
{
    m_form.reset();
    m_parameters.reset();
}

// Runs xdotool with the words of `keys` ("key F5"); true when it succeeded.
bool TestWayland::key(const QString &keys)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), keys.split(QLatin1Char(' ')));
    // xdotool's keys are only sent to the X server; weston's answers to this client come
    // through the event loop, which keeps running meanwhile.
    if (!QTest::qWaitFor([&tool] { return tool.state() == QProcess::NotRunning; }, 10000))
        return false;
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Weston gives the main window the keyboard focus when it first shows, after a wl-copy or a
// wl-paste, and once a dialog has closed, but Qt may call the window active before weston has
// done so, and a key sent in between is lost. True once a lone Shift, which does nothing in the
// program, has come through weston to the main window.
bool TestWayland::keyboardAtMainWindow()
{
    if (!waitUntil([this] { return m_form->isActiveWindow(); }, 10000))
        return false;
    struct ShiftSeen : QObject
    {
        QWidget *window = nullptr;
        bool seen = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
                static_cast<QWidget *>(watched)->window() == window &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift)
                seen = true;
            return false;
        }
    } shift;
    shift.window = m_form.get();
    qApp->installEventFilter(&shift);
    for (int tries = 0; tries < 20 && !shift.seen; ++tries) {
        if (!key(QStringLiteral("key shift")))
            break;
        waitUntil([&shift] { return shift.seen; }, 500);
    }
    qApp->removeEventFilter(&shift);
    return shift.seen;
}

void TestWayland::setBlinker()
{
    for (int row = 4; row <= 6; ++row)
        m_form->StringGrid1->setCell(5, row, QStringLiteral("X"));
}

bool TestWayland::blinkerTurned() const
{
    const StringGrid &grid = *m_form->StringGrid1;
    return grid.cell(4, 5) == QLatin1String("X") && grid.cell(5, 5) == QLatin1String("X") &&
           grid.cell(6, 5) == QLatin1String("X") && grid.cell(5, 4) != QLatin1String("X") &&
           grid.cell(5, 6) != QLatin1String("X");
}

// The window takes weston's output scale as its ratio, and every cell of the board is painted:
// in device pixels, each whole cell's centre has the colour of an empty cell.
void TestWayland::mainWindowShowsAndPaints()
{
    const int scale = expectedScale();
    QWindow *window = m_form->windowHandle();
    QVERIFY(window);
    QTRY_COMPARE(window->devicePixelRatio(), qreal(scale));
    StringGrid &grid = *m_form->StringGrid1;
    grid.setCell(3, 3, QStringLiteral("X"));
    QWidget *viewport = grid.viewport();
    const QImage image = viewport->grab().toImage();
    QCOMPARE(image.devicePixelRatio(), qreal(scale));
    QCOMPARE(image.size(), viewport->size() * scale);
    const QRect inside = viewport->rect();
    const QRgb empty = image.pixel(grid.cellRect(2, 1).center() * scale);
    QVERIFY2(qGray(empty) > 128, "an empty cell is not light");
    int cells = 0;
    QStringList wrong;
    for (int col = 1; col < grid.ColCount(); ++col) {
        for (int row = 1; row < grid.RowCount(); ++row) {
            const QRect cell = grid.cellRect(col, row);
            if (!inside.contains(cell) || (col == 1 && row == 1) || (col == 3 && row == 3))
                continue; // the current cell is highlighted, (3, 3) holds the X
            ++cells;
            const QRgb pixel = image.pixel(cell.center() * scale);
            if (pixel != empty)
                wrong << QStringLiteral("(%1, %2): #%3")
                             .arg(col)
                             .arg(row)
                             .arg(pixel & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    QVERIFY(cells > 100);
    // The X is drawn: dark strokes in its cell.
    const QRect x = grid.cellRect(3, 3);
    int ink = 0;
    for (int dx = x.left() * scale; dx < (x.right() + 1) * scale; ++dx)
        for (int dy = x.top() * scale; dy < (x.bottom() + 1) * scale; ++dy)
            ink += qGray(image.pixel(dx, dy)) < 100;
    QVERIFY2(ink > 4 * scale * scale, qPrintable(QStringLiteral("%1 dark pixels").arg(ink)));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 cells unpainted, first %3")
                                             .arg(wrong.size())
                                             .arg(cells)
                                             .arg(wrong.value(0))));
}

// F5, through weston, steps the board: a blinker turns.
void TestWayland::f5StepsTheBoard()
{
    setBlinker();
    QVERIFY(key(QStringLiteral("key F5")));
    QTRY_VERIFY(blinkerTurned());
    QVERIFY(key(QStringLiteral("key F5")));
    QTRY_VERIFY(m_form->StringGrid1->cell(5, 4) == QLatin1String("X"));
    QVERIFY(!blinkerTurned());
}

// Ctrl+Shift+C puts the pattern on the Wayland clipboard, where another client reads it.
void TestWayland::copyReadsBackThroughWlPaste()
{
    StringGrid &grid = *m_form->StringGrid1;
    const QPoint glider[] = {{4, 3}, {5, 4}, {3, 5}, {4, 5}, {5, 5}};
    for (const QPoint cell : glider)
        grid.setCell(cell.x(), cell.y(), QStringLiteral("X"));
    QVERIFY(key(QStringLiteral("key ctrl+shift+c")));
    QTRY_COMPARE(QApplication::clipboard()->text(), Glider);
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    // This program serves the text to wl-paste through its own event loop.
    QTRY_COMPARE_WITH_TIMEOUT(paste.state(), QProcess::NotRunning, 10000);
    QCOMPARE(paste.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(paste.readAllStandardOutput()), Glider);
    QVERIFY(keyboardAtMainWindow());
    // The next key reaches the board again.
    for (const QPoint cell : glider)
        grid.setCell(cell.x(), cell.y(), QStringLiteral(" "));
    setBlinker();
    QVERIFY(key(QStringLiteral("key F5")));
    QTRY_VERIFY(blinkerTurned());
}

// A pattern set by another client pastes with Ctrl+Shift+V at the current cell.
void TestWayland::wlCopyPastes()
{
    // The glider as plaintext: a text that no copy of this program has put on the clipboard, so
    // that the clipboard holds it only once wl-copy has set it.
    const QString plaintext = QStringLiteral("!Name: Glider\n.O\n..O\nOOO");
    QVERIFY(QApplication::clipboard()->text() != plaintext);
    QProcess copy;
    // In the foreground wl-copy serves the text until it is ended here.
    copy.start(QStringLiteral("wl-copy"),
               {QStringLiteral("--foreground"), QStringLiteral("--"), plaintext});
    QVERIFY(copy.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), plaintext, 10000);
    QVERIFY(keyboardAtMainWindow());
    StringGrid &grid = *m_form->StringGrid1;
    grid.setCurrentCell(3, 4);
    QVERIFY(key(QStringLiteral("key ctrl+shift+v")));
    QTRY_COMPARE(grid.cell(3, 6), QStringLiteral("X"));
    const QStringList rows = {QStringLiteral(".O."), QStringLiteral("..O"), QStringLiteral("OOO")};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid.cell(3 + c, 4 + r) == QLatin1String("X"), rows[r][c] == u'O');
    stop(copy);
}

// F10 and Enter open the Parameters dialog, modal and active; Tab, Tab and Enter press its OK,
// and once the keyboard focus is back, F5 reaches the main window.
void TestWayland::parametersDialogIsModal()
{
    TForm2 &dialog = m_parameters->dialog;
    setBlinker();
    // The dialog runs its own event loop until it closes: what is done in it is done from a timer.
    bool seen = false;
    bool modal = false;
    bool pressed = false;
    QDeadlineTimer watchdog;
    QTimer inDialog;
    inDialog.setInterval(10);
    connect(&inDialog, &QTimer::timeout, this, [&] {
        if (!dialog.isVisible())
            return;
        if (!seen) {
            if (QApplication::activeWindow() != &dialog)
                return;
            seen = true;
            modal = dialog.isModal() && QApplication::activeModalWidget() == &dialog;
            watchdog.setRemainingTime(15000);
            pressed = key(QStringLiteral("key Tab Tab Return"));
        } else if (watchdog.hasExpired()) {
            dialog.close(); // a fault fails the test instead of hanging it
        }
    });
    inDialog.start();
    QVERIFY(key(QStringLiteral("key F10")));
    QVERIFY(key(QStringLiteral("key Return")));
    QTRY_VERIFY_WITH_TIMEOUT(seen && !dialog.isVisible(), 20000);
    inDialog.stop();
    QVERIFY(modal);
    QVERIFY(pressed);
    QVERIFY(!watchdog.hasExpired());
    QVERIFY(keyboardAtMainWindow());
    QVERIFY(key(QStringLiteral("key F5")));
    QTRY_VERIFY(blinkerTurned());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("LIFE_WAYLAND_CLIENT"))
        return runSession(argc, argv);
    QApplication app(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
