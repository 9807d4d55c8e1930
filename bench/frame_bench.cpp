// F5 to frame on a real X server: the time from a key press delivered through the X server
// (XTEST) until the server has the frame that shows the next generation, for the program's
// windows beside a minimal window of the same geometry that steps a bit board and paints only
// the changed cells. Two views of a 100 x 100 board holding a 30 % soup: the default window
// (20 px cells, part of the board shown) and the whole board shown at 10 px cells.
//
// The parent starts Xvfb and runs the children in turn, several rounds of each kind, so that both
// share the machine's ups and downs; it prints the medians and PASS or MISS for the target (the
// program at most 1.2 times the minimal window). A child (`--child program|minimal VIEW ...`) runs
// on the xcb platform: it presses F5 through its own X connection, waits for the paint of the
// board, lets the paint pass finish (the backing store flushed to the window), makes a round trip
// on Qt's connection, which returns once the server has carried out the flush, and records the
// time. Between presses it releases the key, puts the soup back and waits for that repaint.
//
// Then the generations a second that each window shows with F5 pressed as fast as the X server
// takes it, with the whole board shown (in the default view a settled part of the board shows no
// change, and no frame follows the press): the child presses, waits for the frame, releases, waits
// for the release and presses again, RunPresses times without putting the soup back, from the soup
// (active) and from the board it settles into (settled, the soup run SettleGenerations first).
//
// Then F5 pressed while a run (Ctrl+F5) goes on, in the default window: F5 stops the run and makes
// its own generation, and the time is from the press to the frame that shows F5's generation (the
// first paint of the board once the key has arrived). The minimal window runs too, at the same
// pace, and stops in the same way. Each press waits a different time into the run first, so that
// the keys land at every point between two of the run's generations. Once the last run is stopped,
// the process's CPU time over IdleMs of the event loop, and the timer events it handles meanwhile
// (none: the stopped run leaves no timer behind), for the program and for the minimal window.

#include "program.h"
#include "reference.h"
#include "xvfb.h"

#include "toolkit/graphics.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QShortcutEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int Last = 99; // bounds of a 100 x 100 board
constexpr int Rounds = 5;
constexpr int Presses = 30; // timed presses per child
constexpr int WarmUp = 5;   // presses first, not kept
constexpr double Target = 1.2;
constexpr int ChildTimeout = 120000; // ms
constexpr int WholeViewport = 1111;  // 100 columns and rows of 11 px
constexpr int RunPresses = 300;
// The soup on the program's 100 x 100 board has settled by generation 2173 (golly_bench).
constexpr int SettleGenerations = 2500;
constexpr int IdleMs = 2000;
// The run's wait before a press, from the start of the run: 150 ms and then 17 ms more at each
// press, modulo the run's interval, so that successive keys fall at different phases of it.
constexpr int RunLead = 150;
constexpr int RunPhaseStep = 17;

// The child's run, from LIFE_FRAME_RUN: "during" presses F5 while a run goes on.
bool duringRun()
{
    return qgetenv("LIFE_FRAME_RUN") == "during";
}

// The child's run, from LIFE_FRAME_RUN: none (F5 to frame), "active" or "settled".
QByteArray runMode()
{
    return qgetenv("LIFE_FRAME_RUN");
}

// Where the board is drawn: the window's size, the board's area in it, the cell size and font.
struct Geometry
{
    int windowWidth = 0, windowHeight = 0;
    int x = 0, y = 0, width = 0, height = 0; // the grid's viewport in the window
    int cell = 0;
    int fontHeight = 0;

    QStringList arguments() const
    {
        QStringList a;
        for (int v : {windowWidth, windowHeight, x, y, width, height, cell, fontHeight})
            a << QString::number(v);
        return a;
    }
    static std::optional<Geometry> parse(const QStringList &a)
    {
        if (a.size() != 8)
            return std::nullopt;
        Geometry g;
        int *fields[] = {&g.windowWidth, &g.windowHeight, &g.x,    &g.y,
                         &g.width,       &g.height,       &g.cell, &g.fontHeight};
        for (int i = 0; i < 8; ++i)
            *fields[i] = a[i].toInt();
        return g;
    }
};

// ---------------------------------------------------------------------------------------------
// X: the key, pressed and released through a connection of our own, and a round trip on Qt's.

class Keyboard
{
public:
    Keyboard() : m_conn(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_conn))
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_conn);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_conn, xcb_get_keyboard_mapping(m_conn, setup->min_keycode, std::uint8_t(count)),
            nullptr);
        if (!map)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        constexpr xcb_keysym_t F5 = 0xffc2;
        for (int k = 0; k < count && !m_f5; ++k)
            for (int j = 0; j < per; ++j)
                if (syms[k * per + j] == F5)
                    m_f5 = xcb_keycode_t(setup->min_keycode + k);
        std::free(map);
    }
    ~Keyboard() { xcb_disconnect(m_conn); }
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    bool ok() const { return m_f5 != 0; }
    void press() { fake(XCB_KEY_PRESS); }
    void release() { fake(XCB_KEY_RELEASE); }

private:
    void fake(std::uint8_t type)
    {
        xcb_test_fake_input(m_conn, type, m_f5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_conn);
    }

    xcb_connection_t *m_conn;
    xcb_keycode_t m_f5 = 0;
};

// Returns once the server has carried out every request Qt sent before.
void roundTrip()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *conn = x11->connection();
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

// ---------------------------------------------------------------------------------------------
// The minimal window: a plain window with a board widget where the program's grid viewport is.

class BoardView : public QWidget
{
public:
    BoardView(const Geometry &g, const Soup &soup, QWidget *parent)
        : QWidget(parent), m_g(g), m_start(soup, Last), m_bits(m_start),
          m_font(FontMetrics::makeFont(QStringLiteral("Times New Roman"), g.fontHeight)),
          m_glyph(g.cell, g.cell), m_blank(g.cell, g.cell)
    {
        setGeometry(g.x, g.y, g.width, g.height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        m_blank.fill(Colors::clInfoBk(QApplication::palette()));
        m_glyph.fill(Colors::clInfoBk(QApplication::palette()));
        QPainter p(&m_glyph);
        p.setFont(m_font);
        p.setPen(QColor(Colors::clNavy));
        p.drawText(QRect(2, 2, g.cell, g.cell), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X"));
    }

    // The soup again, painted whole.
    void restore()
    {
        m_bits = m_start;
        m_whole = true;
        update();
    }
    // Generations at the program's run pace until F5.
    void startRun() { m_run.start(TForm1::RunInterval, this); }
    bool isRunning() const { return m_run.isActive(); }
    // The board `generations` on, painted whole.
    void run(int generations)
    {
        for (int g = 0; g < generations; ++g) {
            m_bits.step();
            m_bits.advance();
        }
        m_whole = true;
        update();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_F5 || event->isAutoRepeat()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_run.stop();
        generation();
    }
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() == m_run.timerId())
            generation();
        else
            QWidget::timerEvent(event);
    }

    // One step, and the repaint of the cells it changed.
    void generation()
    {
        m_bits.step();
        // The changed cells in view and their bounding rectangle.
        m_changed.clear();
        QRect bounds;
        const int pitch = m_g.cell + 1;
        const int cols = std::min(Last, width() / pitch);
        const int rows = std::min(Last, height() / pitch);
        for (int c = 1; c <= cols; ++c) {
            BitBoard::Column diff = m_bits.column(c) ^ m_bits.nextColumn(c);
            diff &= ((BitBoard::Column(1) << (rows + 1)) - 1) & ~BitBoard::Column(1);
            for (; diff; diff &= diff - 1) {
                const auto low = static_cast<std::uint64_t>(diff);
                const int r = low ? __builtin_ctzll(low)
                                  : 64 + __builtin_ctzll(static_cast<std::uint64_t>(diff >> 64));
                const QPoint at(pitch * c, pitch * r);
                m_changed.push_back({at, m_bits.nextAlive(c, r)});
                bounds |= QRect(at, QSize(m_g.cell, m_g.cell));
            }
        }
        m_bits.advance();
        update(bounds & rect());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_whole) {
            paintWhole(p);
            m_whole = false;
            return;
        }
        for (const Changed &c : m_changed)
            p.drawPixmap(c.at, c.born ? m_glyph : m_blank);
    }

private:
    struct Changed
    {
        QPoint at;
        bool born;
    };

    void paintWhole(QPainter &p)
    {
        const int pitch = m_g.cell + 1;
        p.fillRect(rect(), QColor(192, 192, 192));
        p.fillRect(QRect(0, 0, pitch, height()), Colors::clBtnFace(QApplication::palette()));
        p.fillRect(QRect(0, 0, width(), pitch), Colors::clBtnFace(QApplication::palette()));
        for (int c = 1; c * pitch < width() && c <= Last; ++c)
            for (int r = 1; r * pitch < height() && r <= Last; ++r)
                p.drawPixmap(QPoint(pitch * c, pitch * r), m_bits.alive(c, r) ? m_glyph : m_blank);
    }

    Geometry m_g;
    BitBoard m_start;
    BitBoard m_bits;
    QFont m_font;
    QPixmap m_glyph;
    QPixmap m_blank;
    std::vector<Changed> m_changed;
    bool m_whole = true;
    QBasicTimer m_run;
};

// ---------------------------------------------------------------------------------------------
// A child: presses F5, times each press to its frame, prints the times.

// For setting up: runs the event loop until `done` holds, looking every few milliseconds; false
// after ten seconds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QEventLoop loop;
    QTimer poll;
    const auto start = Clock::now();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.exit(0);
        else if (Clock::now() - start > std::chrono::milliseconds(timeoutMs))
            loop.exit(1);
    });
    poll.start(2);
    return done() || loop.exec() == 0;
}

// Waits, sleeping in the event loop as a program does, for the next frame of a widget (its paint
// event, then the end of that paint pass, then a round trip) or for the release of F5.
class Frames : public QObject
{
public:
    explicit Frames(QWidget *board) : m_board(board)
    {
        board->installEventFilter(this);
        qApp->installEventFilter(this);
        m_timeout.setSingleShot(true);
        m_timeout.setInterval(10000);
        connect(&m_timeout, &QTimer::timeout, this, [this] { m_loop.exit(1); });
    }

    // True once the server has the frame; `end` is then the time it knew.
    bool waitForFrame(Clock::time_point *end = nullptr)
    {
        m_end = end;
        return wait(Wait::Frame);
    }
    bool waitForRelease() { return wait(Wait::Release); }
    // The first frame once F5 has arrived; frames before it (a run's) are passed over.
    bool waitForFrameAfterKey(Clock::time_point *end)
    {
        m_end = end;
        return wait(Wait::Key);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_waiting == Wait::Key && isF5(event)) {
            m_waiting = Wait::Frame;
        } else if (m_waiting == Wait::Frame && watched == m_board &&
                   event->type() == QEvent::Paint) {
            m_waiting = Wait::None;
            // The paint event comes in the middle of the paint pass; a zero timer fires once
            // the pass, the backing store's flush included, is over.
            QTimer::singleShot(0, this, [this] {
                roundTrip();
                if (m_end)
                    *m_end = Clock::now();
                m_loop.exit(0);
            });
        } else if (m_waiting == Wait::Release && event->type() == QEvent::KeyRelease &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5) {
            m_waiting = Wait::None;
            QTimer::singleShot(0, this, [this] { m_loop.exit(0); });
        }
        return false;
    }

private:
    enum class Wait
    {
        None,
        Key,
        Frame,
        Release
    };
    bool wait(Wait what)
    {
        m_waiting = what;
        m_timeout.start();
        const bool ok = m_loop.exec() == 0;
        m_timeout.stop();
        m_waiting = Wait::None;
        return ok;
    }

    // The program's F5 is a shortcut, which the window takes before any key press is sent; the
    // minimal window's is a key press.
    static bool isF5(const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_F5;
        case QEvent::Shortcut:
            return static_cast<const QShortcutEvent *>(event)->key() == QKeySequence(Qt::Key_F5);
        default:
            return false;
        }
    }

    QWidget *m_board;
    QEventLoop m_loop;
    QTimer m_timeout;
    Wait m_waiting = Wait::None;
    Clock::time_point *m_end = nullptr;
};

// Whether the keys can be pressed: the X keyboard is there and the board has shown a frame in
// the active window. Says what is missing otherwise.
bool readyToPress(const Keyboard &keys, Frames &frames, QWidget *board)
{
    if (!keys.ok()) {
        std::fprintf(stderr, "frame_bench: no X connection or no F5 key\n");
        return false;
    }
    board->update();
    if (!frames.waitForFrame() || !board->window()->isActiveWindow()) {
        std::fprintf(stderr, "frame_bench: the window was not painted or is not active\n");
        return false;
    }
    return true;
}

// Presses F5 RunPresses times back to back, each once the frame of the one before is on the
// server and the key is up again; prints the presses and the time from the first press to the
// last frame, in microseconds.
int measureRun(QWidget *board)
{
    Keyboard keys;
    Frames frames(board);
    if (!readyToPress(keys, frames, board))
        return 1;
    Clock::time_point start;
    Clock::time_point end;
    for (int i = 0; i < WarmUp + RunPresses; ++i) {
        if (i == WarmUp)
            start = Clock::now();
        keys.press();
        if (!frames.waitForFrame(&end)) {
            std::fprintf(stderr, "frame_bench: no frame after F5\n");
            return 1;
        }
        keys.release();
        if (!frames.waitForRelease()) {
            std::fprintf(stderr, "frame_bench: the key release did not arrive\n");
            return 1;
        }
    }
    std::printf("RUN %d %.1f\n", RunPresses,
                std::chrono::duration<double, std::micro>(end - start).count());
    std::fflush(stdout);
    return 0;
}

// Runs the presses; `restore` puts the soup back and asks for its repaint. Prints the time of
// each press from the key to the frame on the server, in microseconds.
int measure(QWidget *board, const std::function<void()> &restore)
{
    Keyboard keys;
    Frames frames(board);
    if (!readyToPress(keys, frames, board))
        return 1;
    std::vector<double> times;
    // More presses for a profile: LIFE_FRAME_PRESSES.
    bool ok = false;
    const int presses = qEnvironmentVariableIntValue("LIFE_FRAME_PRESSES", &ok);
    for (int i = 0; i < WarmUp + (ok && presses > 0 ? presses : Presses); ++i) {
        Clock::time_point end;
        const auto start = Clock::now();
        keys.press();
        if (!frames.waitForFrame(&end)) {
            std::fprintf(stderr, "frame_bench: no frame after F5\n");
            return 1;
        }
        keys.release();
        if (!frames.waitForRelease()) {
            std::fprintf(stderr, "frame_bench: the key release did not arrive\n");
            return 1;
        }
        if (i >= WarmUp)
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        restore();
        if (!frames.waitForFrame()) {
            std::fprintf(stderr, "frame_bench: no frame after the soup was put back\n");
            return 1;
        }
    }
    std::printf("RESULT");
    for (double t : times)
        std::printf(" %.1f", t);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Counts the timer events that the process handles.
class TimerCount : public QObject
{
public:
    TimerCount() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

// IdleMs of the event loop: prints the share of a core the process used, in percent, and the
// timer events it handled meanwhile.
void measureIdle()
{
    QEventLoop idle;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    const TimerCount timers;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    end.start(IdleMs);
    idle.exec();
    const double percent = 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    // The timer that ended the wait is not the program's.
    std::printf("IDLE %.3f %d\n", percent, timers.count - 1);
    std::fflush(stdout);
}

// Starts a run, waits into it and presses F5, Presses times (after WarmUp): prints the time of each
// press from the key to the frame of F5's generation, in microseconds, then the idle figures.
// `start` starts the run from the soup, `running` says whether it still goes on.
int measureDuringRun(QWidget *board, const std::function<void()> &start,
                     const std::function<bool()> &running)
{
    Keyboard keys;
    Frames frames(board);
    if (!readyToPress(keys, frames, board))
        return 1;
    std::vector<double> times;
    for (int i = 0; i < WarmUp + Presses; ++i) {
        start();
        const int lead = RunLead + (i * RunPhaseStep) % TForm1::RunInterval;
        waitFor([] { return false; }, lead);
        if (!running()) {
            std::fprintf(stderr, "frame_bench: the run stopped by itself\n");
            return 1;
        }
        Clock::time_point end;
        const auto pressed = Clock::now();
        keys.press();
        if (!frames.waitForFrameAfterKey(&end)) {
            std::fprintf(stderr, "frame_bench: no frame after F5\n");
            return 1;
        }
        keys.release();
        if (!frames.waitForRelease()) {
            std::fprintf(stderr, "frame_bench: the key release did not arrive\n");
            return 1;
        }
        if (running()) {
            std::fprintf(stderr, "frame_bench: F5 did not stop the run\n");
            return 1;
        }
        if (i >= WarmUp)
            times.push_back(std::chrono::duration<double, std::micro>(end - pressed).count());
    }
    std::printf("RESULT");
    for (double t : times)
        std::printf(" %.1f", t);
    std::printf("\n");
    std::fflush(stdout);
    measureIdle();
    return 0;
}

void restoreSoup(StringGrid &grid, const Soup &soup)
{
    CellStore &store = grid.store();
    for (int c = 1; c <= Last; ++c)
        for (int r = 1; r <= Last; ++r)
            store.setCode(c, r, soup.alive(c, r) ? CellLive : CellEmpty);
}

// The program's windows as its entry builds them, on a 100 x 100 board (bounds 99, as Parameters
// leaves them); the whole view zooms out twice and enlarges the window until every cell shows.
int runProgram(bool whole)
{
    setUpApplication();
    ProgramWindows windows;
    windows.show();
    TForm1 &form = windows.form1;
    StringGrid &grid = *form.StringGrid1;
    if (!waitFor([&] { return form.LastCol != 0; })) {
        std::fprintf(stderr, "frame_bench: the main window was never activated\n");
        return 1;
    }
    grid.setColCount(Last + 1);
    grid.setRowCount(Last + 1);
    form.LastCol = form.LastRow = Last;
    form.N8Click();
    if (whole) {
        form.Button5Click();
        form.Button5Click();
        // The scroll bars come and go with the size, so the viewport may need a second try.
        const QSize target(WholeViewport, WholeViewport);
        for (int i = 0; i < 4 && grid.viewport()->size() != target; ++i) {
            const QSize want = form.size() + (target - grid.viewport()->size());
            form.resize(want);
            // The server configures the window, then the layout places the grid.
            waitFor([&] { return form.size() == want; });
            QCoreApplication::sendPostedEvents();
        }
        if (grid.viewport()->size() != target)
            std::fprintf(stderr, "frame_bench: the grid's viewport is %dx%d, not %dx%d\n",
                         grid.viewport()->width(), grid.viewport()->height(), target.width(),
                         target.height());
    }
    const Soup soup(Last);
    restoreSoup(grid, soup);
    QCoreApplication::processEvents();
    const QPoint at = grid.viewport()->mapTo(&form, QPoint());
    const Geometry g{form.width(),
                     form.height(),
                     at.x(),
                     at.y(),
                     grid.viewport()->width(),
                     grid.viewport()->height(),
                     grid.DefaultColWidth(),
                     grid.fontHeight()};
    std::printf("GEOMETRY %s\n", qPrintable(g.arguments().join(QLatin1Char(' '))));
    std::fflush(stdout);
    if (duringRun()) {
        return measureDuringRun(
            grid.viewport(),
            [&] {
                restoreSoup(grid, soup);
                form.runStop();
            },
            [&] { return form.isRunning(); });
    }
    if (!runMode().isEmpty()) {
        if (runMode() == "settled") {
            for (int i = 0; i < SettleGenerations; ++i)
                form.N2Click();
            QCoreApplication::processEvents();
        }
        const std::int32_t before = form.MoveCount;
        const int status = measureRun(grid.viewport());
        // One press, one generation.
        if (status == 0 && form.MoveCount - before != WarmUp + RunPresses) {
            std::fprintf(stderr, "frame_bench: %d presses made %d generations\n",
                         WarmUp + RunPresses, form.MoveCount - before);
            return 1;
        }
        return status;
    }
    return measure(grid.viewport(), [&] { restoreSoup(grid, soup); });
}

int runMinimal(const Geometry &g)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(g.windowWidth, g.windowHeight);
    window.move(189, 61);
    const Soup soup(Last);
    auto *board = new BoardView(g, soup, &window);
    window.show();
    window.activateWindow();
    board->setFocus();
    if (duringRun()) {
        return measureDuringRun(
            board,
            [&] {
                board->restore();
                board->startRun();
            },
            [&] { return board->isRunning(); });
    }
    if (!runMode().isEmpty()) {
        if (runMode() == "settled")
            board->run(SettleGenerations);
        return measureRun(board);
    }
    return measure(board, [&] { board->restore(); });
}

// ---------------------------------------------------------------------------------------------
// The parent

struct Samples
{
    std::vector<double> program, minimal;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class Parent
{
public:
    explicit Parent(const QString &display)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_env.insert(QStringLiteral("DISPLAY"), display);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    }

    // One view: rounds of a program child and a minimal child, in alternating order.
    bool run(const QString &view, const char *title)
    {
        Samples samples;
        std::optional<Geometry> geometry;
        for (int round = 0; round < Rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool program = (round + k) % 2 == 0 || !geometry;
                QStringList args = {QStringLiteral("--child"),
                                    program ? QStringLiteral("program") : QStringLiteral("minimal"),
                                    view};
                if (!program)
                    args << geometry->arguments();
                const QByteArray out = runChild(args);
                std::vector<double> &into = program ? samples.program : samples.minimal;
                for (const QByteArray &line : out.split('\n')) {
                    if (line.startsWith("GEOMETRY "))
                        geometry = Geometry::parse(QString::fromLatin1(line.mid(9)).split(' '));
                    if (line.startsWith("RESULT "))
                        for (const QByteArray &t : line.mid(7).split(' '))
                            into.push_back(t.toDouble());
                    if (const QList<QByteArray> f = line.split(' ');
                        f.size() == 3 && f[0] == "IDLE")
                        m_idle[program ? 0 : 1].push_back({f[1].toDouble(), f[2].toInt()});
                }
                if (out.isEmpty() || !geometry)
                    return false;
            }
        }
        if (view == QLatin1String("whole"))
            m_wholeGeometry = geometry;
        const double p = median(samples.program);
        const double m = median(samples.minimal);
        const double ratio = m > 0 ? p / m : 0;
        const bool met = ratio > 0 && ratio <= Target;
        m_allMet = m_allMet && met;
        std::printf("\n%s: window %dx%d, board area %dx%d at %d px cells\n", title,
                    geometry->windowWidth, geometry->windowHeight, geometry->width,
                    geometry->height, geometry->cell);
        std::printf("  F5 -> frame, median of %zu presses: program %.2f ms (min %.2f), minimal "
                    "window %.2f ms (min %.2f, %zu presses), ratio %.2f (target <= %.1f): %s\n",
                    samples.program.size(), p / 1000,
                    *std::min_element(samples.program.begin(), samples.program.end()) / 1000,
                    m / 1000,
                    *std::min_element(samples.minimal.begin(), samples.minimal.end()) / 1000,
                    samples.minimal.size(), ratio, Target, met ? "PASS" : "MISS");
        std::fflush(stdout);
        return !samples.program.empty() && !samples.minimal.empty();
    }

    // Generations a second with F5 pressed back to back: rounds of a program child and a
    // minimal child with the whole board shown, from the soup and from the settled board.
    bool runs(const std::optional<Geometry> &geometry)
    {
        if (!geometry)
            return false;
        std::printf("\nF5 pressed as fast as the X server takes it, whole board shown, %d presses "
                    "per child, medians of %d rounds:\n",
                    RunPresses, Rounds);
        for (const char *mode : {"active", "settled"}) {
            m_env.insert(QStringLiteral("LIFE_FRAME_RUN"), QString::fromLatin1(mode));
            std::vector<double> rates[2];
            for (int round = 0; round < Rounds; ++round) {
                for (int k = 0; k < 2; ++k) {
                    const bool program = (round + k) % 2 == 0;
                    QStringList args = {QStringLiteral("--child"),
                                        program ? QStringLiteral("program")
                                                : QStringLiteral("minimal"),
                                        QStringLiteral("whole")};
                    if (!program)
                        args << geometry->arguments();
                    const QByteArray out = runChild(args);
                    for (const QByteArray &line : out.split('\n')) {
                        const QList<QByteArray> f = line.split(' ');
                        if (f.size() == 3 && f[0] == "RUN" && f[2].toDouble() > 0)
                            rates[program ? 0 : 1].push_back(f[1].toDouble() * 1e6 /
                                                             f[2].toDouble());
                    }
                }
            }
            m_env.remove(QStringLiteral("LIFE_FRAME_RUN"));
            if (rates[0].empty() || rates[1].empty())
                return false;
            std::printf("  %s: program %.0f generations a second (best %.0f), minimal window %.0f "
                        "(best %.0f)\n",
                        mode, median(rates[0]), *std::max_element(rates[0].begin(), rates[0].end()),
                        median(rates[1]), *std::max_element(rates[1].begin(), rates[1].end()));
            std::fflush(stdout);
        }
        return true;
    }

    // F5 to frame with a run going on, in the default window, and the idle figures once stopped.
    bool during()
    {
        m_env.insert(QStringLiteral("LIFE_FRAME_RUN"), QStringLiteral("during"));
        const bool ok =
            run(QStringLiteral("default"), "F5 pressed during a run (Ctrl+F5), default window");
        m_env.remove(QStringLiteral("LIFE_FRAME_RUN"));
        if (!ok || m_idle[0].empty() || m_idle[1].empty())
            return false;
        std::printf("  once stopped, %d ms of the event loop, medians of %zu children:\n", IdleMs,
                    m_idle[0].size());
        bool quiet = true;
        for (int k = 0; k < 2; ++k) {
            std::vector<double> cpu;
            int timers = 0;
            for (const Idle &i : m_idle[k]) {
                cpu.push_back(i.percent);
                timers = std::max(timers, i.timers);
            }
            std::printf("    %s: %.3f %% of a core (max %.3f), at most %d timer events\n",
                        k == 0 ? "program" : "minimal window", median(cpu),
                        *std::max_element(cpu.begin(), cpu.end()), timers);
            if (k == 0)
                quiet = timers == 0;
        }
        std::printf("  no timer left once stopped: %s\n", quiet ? "PASS" : "MISS");
        m_allMet = m_allMet && quiet;
        std::fflush(stdout);
        return true;
    }

    const std::optional<Geometry> &wholeGeometry() const { return m_wholeGeometry; }
    bool allMet() const { return m_allMet; }

private:
    QByteArray runChild(const QStringList &args)
    {
        QProcess child;
        child.setProcessEnvironment(m_env);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(ChildTimeout)) {
            child.kill();
            child.waitForFinished();
            std::fprintf(stderr, "frame_bench: a child did not finish\n");
            return {};
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "%s", child.readAllStandardError().constData());
            return {};
        }
        return child.readAllStandardOutput();
    }

    struct Idle
    {
        double percent;
        int timers;
    };

    QProcessEnvironment m_env;
    QTemporaryDir m_runtime;
    std::vector<Idle> m_idle[2]; // program, minimal window
    std::optional<Geometry> m_wholeGeometry;
    bool m_allMet = true;
};
} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        const bool whole = std::strcmp(argv[3], "whole") == 0;
        QApplication app(argc, argv);
        if (std::strcmp(argv[2], "program") == 0)
            return runProgram(whole);
        QStringList rest;
        for (int i = 4; i < argc; ++i)
            rest << QString::fromLatin1(argv[i]);
        const std::optional<Geometry> g = Geometry::parse(rest);
        return g ? runMinimal(*g) : 2;
    }

    QCoreApplication app(argc, argv);
    std::printf("frame_bench: F5 key press through the X server to the frame on the server "
                "(Xvfb), the program beside a minimal window of the same geometry\n");
    Xvfb xvfb;
    if (!xvfb.start(QStringLiteral("1600x1400x24"))) {
        std::printf("frame_bench: skipped (no Xvfb to run on)\n");
        return 0;
    }
    Parent parent(xvfb.display());
    // `--during`: the presses during a run alone.
    if (argc >= 2 && std::strcmp(argv[1], "--during") == 0) {
        if (!parent.during())
            return 1;
    } else if (!parent.run(QStringLiteral("default"), "default window, 100 x 100 board") ||
               !parent.run(QStringLiteral("whole"), "whole 100 x 100 board shown") ||
               !parent.runs(parent.wholeGeometry()) || !parent.during())
        return 1;
    std::printf("\nframe targets: %s\n", parent.allMet() ? "all met" : "some missed");
    return 0;
}
