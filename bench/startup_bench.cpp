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
#include "xvfb.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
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
constexpr double InstructionTarget = 1.15;
constexpr double MemoryTarget = 1.2;
constexpr int ChildTimeout = 60000;  // ms
constexpr int CountTimeout = 300000; // ms, under callgrind
const char *const SpawnVariable = "LIFE_STARTUP_SPAWN_NS";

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
    FirstFrame(QWidget *window, std::int64_t mainNs) : m_mainNs(mainNs)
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
        // The windows' teardown is no part of start-up: skipped, not counted.
        std::_Exit(0);
    }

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

// The least a main window with the program's menu costs: the same size and title, a bar with the
// same Russian items and drop-down in the font the program shows them in (the one it asks for as
// "MS Sans Serif", asked for here by the name it resolves to), no content.
int runBare(QApplication &app, std::int64_t mainNs)
{
    QApplication::setApplicationName(QStringLiteral("Bare"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Жизнь"));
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
    window.setCentralWidget(new QWidget(&window));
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

class Parent
{
public:
    explicit Parent(int runs)
        : m_runs(runs), m_valgrind(QStandardPaths::findExecutable(QStringLiteral("valgrind")))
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
        const QStringList kinds = {QStringLiteral("life"), QStringLiteral("bare")};
        // One unmeasured run of each warms the file cache and the font cache.
        for (int i = -1; i < m_runs; ++i) {
            for (int k = 0; k < 2; ++k) {
                // Alternate which kind goes first, so neither always runs on a warmer machine.
                const QString &kind = kinds.at((i + k + 2) % 2);
                const std::optional<Sample> s = runChild(kind, env);
                if (!s) {
                    std::fprintf(stderr, "startup_bench: the %s child failed on %s\n",
                                 qPrintable(kind), qPrintable(platform));
                    return false;
                }
                if (i >= 0)
                    samples[kind].push_back(*s);
            }
        }
        std::map<QString, std::vector<double>> counts;
        if (m_valgrind.isEmpty()) {
            std::printf("\nstartup_bench: valgrind not found, no instruction counts\n");
        } else {
            for (int i = 0; i < CountRuns; ++i) {
                for (int k = 0; k < 2; ++k) {
                    const QString &kind = kinds.at((i + k) % 2);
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
        print(platform, samples[kinds.at(0)], samples[kinds.at(1)], counts[kinds.at(0)],
              counts[kinds.at(1)]);
        return true;
    }

    bool allMet() const { return m_allMet; }

private:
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

    // A figure beside the bare window's, judged against a largest ratio `target` when given.
    void row(const char *name, const char *unit, double life, double bare,
             std::optional<double> target, const char *note = "")
    {
        const double ratio = bare > 0 ? life / bare : 0;
        const bool met = target && ratio > 0 && ratio <= *target;
        if (target)
            m_allMet = m_allMet && met;
        char verdict[64];
        if (target)
            std::snprintf(verdict, sizeof verdict, "<= %.2f: %s", *target, met ? "PASS" : "MISS");
        std::printf("  %-36s %9.2f %-3s %9.2f %-3s %6.3f  %s\n", name, life, unit, bare, unit,
                    ratio, target ? verdict : note);
    }

    void print(const QString &platform, const std::vector<Sample> &life,
               const std::vector<Sample> &bare, const std::vector<double> &lifeCounts,
               const std::vector<double> &bareCounts)
    {
        const auto med = [](const std::vector<Sample> &v, double Sample::*field) {
            std::vector<double> values;
            values.reserve(v.size());
            for (const Sample &s : v)
                values.push_back(s.*field);
            return median(values);
        };
        std::printf("\nplatform %s: wall clocks and memory medians of %d runs each, "
                    "instructions of %zu\n",
                    qPrintable(platform), m_runs, lifeCounts.size());
        std::printf("  %-36s %13s %13s %6s\n", "", "life", "bare", "ratio");
        if (!lifeCounts.empty()) {
            const auto [lo, hi] = std::minmax_element(lifeCounts.begin(), lifeCounts.end());
            const auto [blo, bhi] = std::minmax_element(bareCounts.begin(), bareCounts.end());
            row("instructions exec -> first frame", "M", median(lifeCounts) / 1e6,
                median(bareCounts) / 1e6, InstructionTarget);
            std::printf("  %-36s %.2f-%.2f M    %.2f-%.2f M\n", "  (range over the runs)",
                        *lo / 1e6, *hi / 1e6, *blo / 1e6, *bhi / 1e6);
        }
        row("main() -> first frame", "ms", med(life, &Sample::mainMs), med(bare, &Sample::mainMs),
            std::nullopt, "(wall clock, not judged)");
        row("spawn -> first frame", "ms", med(life, &Sample::spawnMs), med(bare, &Sample::spawnMs),
            std::nullopt, "(wall clock, not judged)");
        row("exec (/proc start time) -> frame", "ms", med(life, &Sample::execMs),
            med(bare, &Sample::execMs), std::nullopt, "(10 ms ticks, not judged)");
        row("resident memory after first frame", "MiB", med(life, &Sample::rssKiB) / 1024,
            med(bare, &Sample::rssKiB) / 1024, MemoryTarget);
    }

    int m_runs;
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
        return 2;
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    std::printf("startup_bench: instructions and time to the first painted frame and resident "
                "memory, the program beside a bare QMainWindow with a menu bar\n");
    Parent parent(runs);
    if (!parent.measure(QStringLiteral("offscreen"), {}))
        return 1;
    Xvfb xvfb;
    if (xvfb.start()) {
        if (!parent.measure(QStringLiteral("xcb"), xvfb.display()))
            return 1;
    } else {
        std::printf("\nplatform xcb: skipped (no Xvfb to run it on)\n");
    }
    std::printf("\nstartup targets: %s\n", parent.allMet() ? "all met" : "some missed");
    return 0;
}
