// Start-up cost of the program beside a bare main window with a menu bar: the instructions that
// the process runs from exec until the window's first frame has been painted, the time until then
// and the resident memory at that moment.
//
// The parent runs each kind of window as a child process, alternating, and prints the medians.
// A child (`--child life` or `--child bare`) builds its windows, shows them, waits for the first
// paint pass of the main window to finish, prints one RESULT line and ends at once, so that
// nothing after the frame is counted. The instructions are counted by running the children under
// valgrind's callgrind: a count does not depend on the machine's load, where the wall clocks
// swing by tens of percent on a busy machine, so the count is the judged figure.

#include "probes.h"
#include "program.h"
#include "toolkit/programstyle.h"
#include "xvfb.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr int DefaultRuns = 15;
constexpr int CountRuns = 2; // instruction counts differ by well under 1 % from run to run
// Against the floor that draws the same first frame.
constexpr double InstructionTarget = 1.10;
// What --check allows above a target: counts differ by well under 1 % from run to run.
constexpr double CheckMargin = 0.02;
constexpr double MemoryTarget = 1.2;
constexpr int ChildTimeout = 60000;  // ms
constexpr int CountTimeout = 300000; // ms, under callgrind
const char *const SpawnVariable = "LIFE_STARTUP_SPAWN_NS";
// Where a child saves its first frame, when set.
const char *const FrameVariable = "LIFE_STARTUP_FRAME";

std::int64_t nanoseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Milliseconds since the kernel started this process, from its start time in /proc (clock
// ticks, so 10 ms steps at the usual 100 Hz).
double msSinceExec()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields after the command name start at 3 (state); the start time is field 22.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long start = 0;
    if (!(fields >> start))
        return -1;
    const double startMs = 1000.0 * double(start) / double(sysconf(_SC_CLK_TCK));
    return double(nanoseconds(CLOCK_BOOTTIME)) / 1e6 - startMs;
}

// Reports once the first paint pass of `window` has finished: the paint event arrives in the
// middle of that pass, and a zero timer fires after it, the frame flushed.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget *window, std::int64_t mainNs) : m_window(window), m_mainNs(mainNs)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &FirstFrame::report);
        }
        return false;
    }

private:
    void report()
    {
        const std::int64_t now = nanoseconds(CLOCK_MONOTONIC);
        const double exec = msSinceExec();
        const qint64 rss = residentKiB();
        double spawn = -1;
        if (const char *s = std::getenv(SpawnVariable))
            spawn = double(now - std::stoll(s)) / 1e6;
        std::printf("RESULT main_ms=%.3f spawn_ms=%.3f exec_ms=%.1f rss_kib=%lld\n",
                    double(now - m_mainNs) / 1e6, spawn, exec, static_cast<long long>(rss));
        std::fflush(stdout);
        // The frame as the window system holds it, for the pixel check between the kinds.
        if (const QString file = qEnvironmentVariable(FrameVariable); !file.isEmpty())
            m_window->screen()->grabWindow(m_window->winId()).save(file, "PNG");
        // The windows' teardown is no part of start-up: skipped, not counted.
        std::_Exit(0);
    }

    QWidget *m_window;
    std::int64_t m_mainNs;
    bool m_seen = false;
};

// The windows exactly as the program's entry builds them.
int runLife(QApplication &app, std::int64_t mainNs)
{
    setUpApplication();
    ProgramWindows windows;
    FirstFrame frame(&windows.form1, mainNs);
    windows.show();
    return app.exec();
}

// The window's font and the program's menu bar, as the bare window and the floor both show them:
// the six Russian items and the drop-down of three, in "MS Sans Serif" (asked for by the name it
// resolves to).
void addProgramMenuBar(QMainWindow &window)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoFontMerging);
    window.setFont(font);
    QMenuBar *bar = window.menuBar();
    bar->setNativeMenuBar(false);
    bar->addAction(QStringLiteral("Параметры"));
    QMenu *menu = bar->addMenu(QStringLiteral("Память"));
    for (const QString &item :
         {QStringLiteral("Очистить"), QStringLiteral("Записать"), QStringLiteral("Прочитать")})
        menu->addAction(item);
    for (const QString &item : {QStringLiteral("Очистить"), QStringLiteral("Пересчет (F5)"),
                                QStringLiteral("Программа"), QStringLiteral("Выход")})
        bar->addAction(item);
}

// The least a main window with the program's menu costs: the same size and title, a bar with the
// same Russian items and drop-down in the font the program shows them in (the one it asks for as
// "MS Sans Serif", asked for here by the name it resolves to), no content.
int runBare(QApplication &app, std::int64_t mainNs)
{
    QApplication::setApplicationName(QStringLiteral("Bare"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Жизнь"));
    addProgramMenuBar(window);
    window.setCentralWidget(new QWidget(&window));
    window.resize(510, 446);
    window.move(189, 61);

    FirstFrame frame(&window, mainNs);
    window.show();
    window.activateWindow();
    return app.exec();
}

// The floor's board: the program's empty 25 x 25 grid as its first frame shows it, painted with
// QPainter, scrolled by two plain scroll bars with the grid's ranges.
class FloorBoard : public QAbstractScrollArea
{
public:
    static constexpr int Cells = 25;
    static constexpr int Pitch = 21; // 20-pixel cells and a one-pixel line

    explicit FloorBoard(QWidget *parent) : QAbstractScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        setPalette(palette);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        const int cols = std::max(1, (viewport()->width() - Pitch) / Pitch);
        const int rows = std::max(1, (viewport()->height() - Pitch) / Pitch);
        horizontalScrollBar()->setPageStep(cols);
        verticalScrollBar()->setPageStep(rows);
        horizontalScrollBar()->setRange(0, std::max(0, Cells - 1 - cols));
        verticalScrollBar()->setRange(0, std::max(0, Cells - 1 - rows));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        const int w = viewport()->width();
        const int h = viewport()->height();
        const int right = std::min(w, Pitch * (1 + std::min(Cells - 1, (w - Pitch) / Pitch + 1)));
        const int bottom = std::min(h, Pitch * (1 + std::min(Cells - 1, (h - Pitch) / Pitch + 1)));
        p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        p.fillRect(QRect(0, 0, Pitch, bottom), palette().color(QPalette::Button));
        p.fillRect(QRect(0, 0, right, Pitch), palette().color(QPalette::Button));
        const QColor line(192, 192, 192);
        for (int x = 2 * Pitch - 1; x < right; x += Pitch)
            p.fillRect(QRect(x, Pitch, 1, bottom - Pitch), line);
        for (int y = 2 * Pitch - 1; y < bottom; y += Pitch)
            p.fillRect(QRect(Pitch, y, right - Pitch, 1), line);
        // The current cell: framed while the grid has the focus, which on X comes with the
        // window's activation, after the first frame; highlighted until then.
        const QRect current(Pitch, Pitch, Pitch - 1, Pitch - 1);
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
            p.drawRect(current.adjusted(0, 0, -1, -1));
        } else {
            p.fillRect(current, palette().color(QPalette::Highlight));
        }
    }
};

// The least that draws the program's first frame: the same menu bar, tool strip with its counter
// box and six buttons, and board, in the fonts the program's resolve to and the program's style;
// no dialogs, icon, translation, accessibility, cell editor or board engine.
int runFloor(QApplication &app, std::int64_t mainNs)
{
    QApplication::setApplicationName(QStringLiteral("Floor"));
    ProgramStyle::install();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Жизнь"));
    addProgramMenuBar(window);

    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto fill = [](QWidget *widget, QRgb color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    };
    auto *strip = new QFrame(central);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setFixedHeight(37);
    fill(strip, qRgb(0, 128, 128));
    auto *counter = new QFrame(strip);
    counter->setGeometry(5, 7, 52, 25);
    counter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fill(counter, qRgb(0, 0, 128));
    QFont big(QStringLiteral("Liberation Serif"));
    big.setPixelSize(21);
    big.setBold(true);
    big.setStyleStrategy(QFont::NoFontMerging);
    const std::pair<int, const char16_t *> buttons[] = {{71, u"Р"},  {105, u"С"}, {139, u"П"},
                                                        {179, u"+"}, {211, u"-"}, {250, u"*"}};
    for (const auto &[left, caption] : buttons) {
        auto *button = new QPushButton(QString::fromUtf16(caption), strip);
        button->setGeometry(left, 8, 30, 25);
        if (left > 170)
            button->setFont(big);
    }
    auto *board = new FloorBoard(central);
    layout->addWidget(strip);
    layout->addWidget(board, 1);
    window.setCentralWidget(central);
    board->setFocus();
    window.resize(510, 446);
    window.move(189, 61);

    FirstFrame frame(&window, mainNs);
    window.show();
    window.activateWindow();
    return app.exec();
}

struct Sample
{
    double mainMs = 0;
    double spawnMs = 0;
    double execMs = 0;
    double rssKiB = 0;
};

std::optional<Sample> parse(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        Sample s;
        if (std::sscanf(line.constData(), "RESULT main_ms=%lf spawn_ms=%lf exec_ms=%lf rss_kib=%lf",
                        &s.mainMs, &s.spawnMs, &s.execMs, &s.rssKiB) == 4)
            return s;
    }
    return std::nullopt;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Counts the pixels in which two saved frames differ; -1 when either is missing or their sizes
// differ.
qint64 differingPixels(const QString &a, const QString &b)
{
    const QImage x = QImage(a).convertToFormat(QImage::Format_RGB32);
    const QImage y = QImage(b).convertToFormat(QImage::Format_RGB32);
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return -1;
    qint64 n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += p[col] != q[col];
    }
    return n;
}

class Parent
{
public:
    // `runs` timed runs of each kind; with `check`, the instruction ratio fails above its target
    // plus CheckMargin.
    Parent(int runs, bool check)
        : m_runs(runs), m_check(check),
          m_valgrind(QStandardPaths::findExecutable(QStringLiteral("valgrind")))
    {
    }

    bool measure(const QString &platform, const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);

        std::map<QString, std::vector<Sample>> samples;
        const auto frameFile = [&](const QString &kind) {
            return QStringLiteral("%1/frame.%2.%3.png").arg(m_runtime.path(), kind, platform);
        };
        // One unmeasured run of each warms the file cache and the font cache, and saves the
        // kind's first frame.
        for (int i = -1; i < m_runs; ++i) {
            for (int k = 0; k < Kinds; ++k) {
                // Rotate which kind goes first, so none always runs on a warmer machine.
                const QString kind = kindName((i + k + Kinds) % Kinds);
                QProcessEnvironment runEnv = env;
                if (i < 0)
                    runEnv.insert(QString::fromLatin1(FrameVariable), frameFile(kind));
                const std::optional<Sample> s = runChild(kind, runEnv);
                if (!s) {
                    std::fprintf(stderr, "startup_bench: the %s child failed on %s\n",
                                 qPrintable(kind), qPrintable(platform));
                    return false;
                }
                if (i >= 0)
                    samples[kind].push_back(*s);
            }
        }
        const qint64 differing =
            differingPixels(frameFile(QStringLiteral("life")), frameFile(QStringLiteral("floor")));
        const QImage frame(frameFile(QStringLiteral("life")));
        std::map<QString, std::vector<double>> counts;
        if (m_valgrind.isEmpty()) {
            std::printf("\nstartup_bench: valgrind not found, no instruction counts\n");
            m_allMet = m_allMet && !m_check;
        } else {
            for (int i = 0; i < (m_check ? 1 : CountRuns); ++i) {
                for (int k = 0; k < Kinds; ++k) {
                    const QString kind = kindName((i + k) % Kinds);
                    const std::optional<double> n = countInstructions(kind, env);
                    if (!n) {
                        std::fprintf(stderr,
                                     "startup_bench: the %s child failed under callgrind "
                                     "on %s\n",
                                     qPrintable(kind), qPrintable(platform));
                        return false;
                    }
                    counts[kind].push_back(*n);
                }
            }
        }
        std::printf("\nplatform %s: wall clocks and memory medians of %d runs each, "
                    "instructions of %zu\n",
                    qPrintable(platform), m_runs, counts[QStringLiteral("life")].size());
        if (differing == 0) {
            std::printf("  first frames of life and floor: 0 of %lld pixels differ\n",
                        static_cast<long long>(frame.width()) * frame.height());
        } else {
            // A floor that draws another frame is no floor: nothing is judged against it.
            std::printf("  first frames of life and floor: %s: MISS\n",
                        differing < 0 ? "not both saved, or of other sizes"
                                      : qPrintable(QStringLiteral("%1 of %2 pixels differ")
                                                       .arg(differing)
                                                       .arg(frame.width() * frame.height())));
            m_allMet = false;
        }
        print(samples, counts);
        return true;
    }

    bool allMet() const { return m_allMet; }

private:
    static constexpr int Kinds = 3;
    static QString kindName(int k)
    {
        static const char *const names[Kinds] = {"life", "floor", "bare"};
        return QString::fromLatin1(names[k]);
    }

    // The instructions from exec to the first frame: callgrind's total for a child, which ends
    // right after the frame. Its profile is kept in LIFE_STARTUP_PROFILES when that names a
    // directory (for callgrind_annotate --inclusive=yes).
    std::optional<double> countInstructions(const QString &kind, const QProcessEnvironment &env)
    {
        const QString profiles = qEnvironmentVariable("LIFE_STARTUP_PROFILES");
        const QString dir = profiles.isEmpty() ? m_runtime.path() : profiles;
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(
            m_valgrind,
            {QStringLiteral("--tool=callgrind"),
             QStringLiteral("--callgrind-out-file=%1/callgrind.%2.%p")
                 .arg(dir, kind + QLatin1Char('.') + env.value(QStringLiteral("QT_QPA_PLATFORM"))),
             QCoreApplication::applicationFilePath(), QStringLiteral("--child"), kind});
        // Valgrind runs in the process QProcess started, so its pid is the one in the log.
        const qint64 pid = child.waitForStarted() ? child.processId() : 0;
        if (!child.waitForFinished(CountTimeout)) {
            std::fprintf(stderr, "startup_bench: a child under callgrind did not finish\n");
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
        const QByteArray log = child.readAllStandardError();
        const std::optional<double> total = collected(log, pid);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            !parse(child.readAllStandardOutput()) || !total) {
            std::fprintf(stderr, "%s", log.constData());
            return std::nullopt;
        }
        return total;
    }

    // The "Collected" total of process `pid` in a callgrind log. A process that forks prints
    // two: without a session bus Qt's D-Bus thread forks to start dbus-launch, and the forked
    // child, counted up to its exec, prints its summary first; its figure is no part of ours.
    static std::optional<double> collected(const QByteArray &log, qint64 pid)
    {
        const QByteArray prefix = "==" + QByteArray::number(pid) + "== Collected : ";
        for (const QByteArray &line : log.split('\n'))
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed().toDouble();
        return std::nullopt;
    }

    std::optional<Sample> runChild(const QString &kind, QProcessEnvironment env)
    {
        QProcess child;

        env.insert(QString::fromLatin1(SpawnVariable),
                   QString::number(nanoseconds(CLOCK_MONOTONIC)));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
        if (!child.waitForFinished(ChildTimeout)) {
            std::fprintf(stderr, "startup_bench: a child did not finish\n");
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
        // The child's warnings (the offscreen platform has a few) are shown only when it failed.
        const std::optional<Sample> sample = parse(child.readAllStandardOutput());
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !sample) {
            std::fprintf(stderr, "%s", child.readAllStandardError().constData());
            return std::nullopt;
        }
        return sample;
    }

    // A figure of the program beside the floor's and the bare window's, its ratio to the one
    // named by `judgedAgainst` judged against a largest ratio `target` when given.
    void row(const char *name, const char *unit, const std::array<double, Kinds> &v,
             std::optional<double> target, int judgedAgainst, const char *note = "")
    {
        const double ratio = v[judgedAgainst] > 0 ? v[0] / v[judgedAgainst] : 0;
        const double limit = target ? *target + (m_check ? CheckMargin : 0) : 0;
        const bool met = target && ratio > 0 && ratio <= limit;
        if (target)
            m_allMet = m_allMet && met;
        char verdict[80];
        if (target)
            std::snprintf(verdict, sizeof verdict, "%s <= %.2f: %s",
                          judgedAgainst == 1 ? "floor" : "bare", limit, met ? "PASS" : "MISS");
        std::printf("  %-34s %8.2f %-3s %8.2f %-3s %8.2f %-3s %6.3f %6.3f  %s\n", name, v[0], unit,
                    v[1], unit, v[2], unit, v[1] > 0 ? v[0] / v[1] : 0, v[2] > 0 ? v[0] / v[2] : 0,
                    target ? verdict : note);
    }

    void print(std::map<QString, std::vector<Sample>> &samples,
               std::map<QString, std::vector<double>> &counts)
    {
        std::printf("  %-34s %12s %12s %12s %6s %6s\n", "", "life", "floor", "bare", "/floor",
                    "/bare");
        const auto each = [](auto value) {
            std::array<double, Kinds> v{};
            for (int k = 0; k < Kinds; ++k)
                v[k] = value(kindName(k));
            return v;
        };
        if (!counts[QStringLiteral("life")].empty()) {
            row("instructions exec -> first frame", "M",
                each([&](const QString &kind) { return median(counts[kind]) / 1e6; }),
                InstructionTarget, 1);
            std::printf("  %-34s", "  (range over the runs)");
            for (int k = 0; k < Kinds; ++k) {
                const std::vector<double> &c = counts[kindName(k)];
                const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
                std::printf(" %.2f-%.2f M", *lo / 1e6, *hi / 1e6);
            }
            std::printf("\n");
        }
        if (m_runs == 0)
            return;
        const auto med = [&](double Sample::*field) {
            return each([&, field](const QString &kind) {
                std::vector<double> values;
                for (const Sample &s : samples[kind])
                    values.push_back(s.*field);
                return median(values);
            });
        };
        row("main() -> first frame", "ms", med(&Sample::mainMs), std::nullopt, 1,
            "(wall clock, not judged)");
        row("spawn -> first frame", "ms", med(&Sample::spawnMs), std::nullopt, 1,
            "(wall clock, not judged)");
        row("exec (/proc start time) -> frame", "ms", med(&Sample::execMs), std::nullopt, 1,
            "(10 ms ticks, not judged)");
        const auto mib = [&](const QString &kind) {
            std::vector<double> values;
            for (const Sample &s : samples[kind])
                values.push_back(s.rssKiB / 1024);
            return median(values);
        };
        row("resident memory after first frame", "MiB", each(mib), MemoryTarget, 2);
    }

    int m_runs;
    bool m_check;
    QString m_valgrind;
    QTemporaryDir m_runtime;
    bool m_allMet = true;
};

} // namespace

int main(int argc, char *argv[])
{
    const std::int64_t mainNs = nanoseconds(CLOCK_MONOTONIC);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        if (std::strcmp(argv[2], "life") == 0)
            return runLife(app, mainNs);
        if (std::strcmp(argv[2], "bare") == 0)
            return runBare(app, mainNs);
        if (std::strcmp(argv[2], "floor") == 0)
            return runFloor(app, mainNs);
        return 2;
    }

    QCoreApplication app(argc, argv);
    // --check: the instruction counts and the pixel check alone, failing on a miss.
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const int runs = check ? 0 : argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    std::printf("startup_bench: instructions and time to the first painted frame and resident "
                "memory, the program beside a floor that draws the same first frame and a bare "
                "QMainWindow with a menu bar\n");
    Parent parent(runs, check);
    if (!parent.measure(QStringLiteral("offscreen"), {}))
        return 1;
    Xvfb xvfb;
    if (xvfb.start()) {
        if (!parent.measure(QStringLiteral("xcb"), xvfb.display()))
            return 1;
    } else {
        std::printf("\nplatform xcb: skipped (no Xvfb to run it on)\n");
        if (check)
            return 1;
    }
    std::printf("\nstartup targets: %s\n", parent.allMet() ? "all met" : "some missed");
    return check && !parent.allMet() ? 1 : 0;
}
