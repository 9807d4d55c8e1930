// The judged ratios that can be counted rather than timed, for `make bench-check`: the full step
// (F5's N2Click) and the paint after it, in instructions per iteration beside their floors (the
// SSE2 bit step, and QPainter drawing the same changed cells on a pre-drawn image), on the
// 100 x 100 soup at 10-pixel cells with every cell shown, offscreen.
//
// The parent runs each kind as a child under valgrind's callgrind with collection off; the
// child switches it on around the measured part of each of a fixed number of iterations only
// (CALLGRIND_TOGGLE_COLLECT), so the board's restoring, the set-up and the teardown are not
// counted. A count does not depend on the machine's load: CI can judge it.

#include "fixture.h"
#include "paintreference.h"
#include "reference.h"

#include "toolkit/graphics.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {
constexpr int Iterations = 100;
constexpr int PaintCell = 10;
constexpr int PaintFontHeight = -11;
constexpr int PaintViewport = 1111; // the 100 columns and rows, header included, take 1100 px
// ms, under callgrind, for a child that takes 4-8 s: one that runs far longer has failed its
// target anyway.
constexpr int CountTimeout = 120000;

// Largest ratios. The commit that brought this check counted 9.96 for the step and 1.083 for
// the paint, the same to 0.1 % in every run: the step's target leaves 10 % for the engine's
// work on settled boards, the paint's 3 %; --check allows Margin more.
constexpr double StepTarget = 11.0;
constexpr double PaintTarget = 1.12;
constexpr double Margin = 0.01; // relative

template <typename Measured> void counted(Measured measured)
{
    CALLGRIND_TOGGLE_COLLECT;
    measured();
    CALLGRIND_TOGGLE_COLLECT;
}

int runChild(const char *kind)
{
    const Soup soup(99);
    if (std::strcmp(kind, "step-floor") == 0 || std::strcmp(kind, "paint-floor") == 0) {
        BitBoard bits(soup, 99);
        if (kind[0] == 's') {
            for (int i = 0; i < Iterations; ++i)
                counted([&] { bits.step(); });
            return 0;
        }
        Window w(100, PaintCell, PaintFontHeight, QSize(PaintViewport, PaintViewport));
        ChangedCellsPaint ref(bits, 99, PaintCell,
                              FontMetrics::makeFont(w.grid.fontFamily(), PaintFontHeight),
                              w.grid.palette().color(QPalette::Base), w.grid.fontColor());
        for (int i = 0; i < Iterations; ++i)
            counted([&] { ref.paint(); });
        return 0;
    }
    Window w(100, PaintCell, PaintFontHeight, QSize(PaintViewport, PaintViewport));
    const GridState start(soup, 99);
    const bool step = std::strcmp(kind, "step") == 0;
    if (!step && std::strcmp(kind, "paint") != 0)
        return 2;
    int missed = 0;
    for (int i = 0; i < Iterations; ++i) {
        start.restore(w.grid);
        w.pumpUntilPainted();
        if (step) {
            counted([&] { w.form.N2Click(); });
            w.pumpUntilPainted();
        } else {
            w.form.N2Click();
            counted([&] { missed += !w.pumpUntilPainted(); });
        }
    }
    if (missed) {
        std::fprintf(stderr, "count_bench: %d steps were not painted\n", missed);
        return 1;
    }
    return 0;
}

// The "Collected" total of process `pid` in a callgrind log.
std::optional<double> collected(const QByteArray &log, qint64 pid)
{
    const QByteArray prefix = "==" + QByteArray::number(pid) + "== Collected : ";
    for (const QByteArray &line : log.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toDouble();
    return std::nullopt;
}

std::optional<double> countPerIteration(const QString &valgrind, const char *kind)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(valgrind,
                {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                 QStringLiteral("--callgrind-out-file=/dev/null"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--child"),
                 QString::fromLatin1(kind)});
    const qint64 pid = child.waitForStarted() ? child.processId() : 0;
    if (!child.waitForFinished(CountTimeout)) {
        std::fprintf(stderr, "count_bench: the %s child did not finish in %d s\n", kind,
                     CountTimeout / 1000);
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QByteArray log = child.readAllStandardError();
    const std::optional<double> total = collected(log, pid);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !total) {
        std::fprintf(stderr, "%s", log.constData());
        return std::nullopt;
    }
    return *total / Iterations;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return runChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("count_bench: valgrind not found, nothing counted\n");
        return check ? 1 : 0;
    }
    std::map<std::string, double> n;
    for (const char *kind : {"step", "step-floor", "paint", "paint-floor"}) {
        const std::optional<double> count = countPerIteration(valgrind, kind);
        if (!count) {
            std::fprintf(stderr, "count_bench: the %s child failed under callgrind\n", kind);
            return 1;
        }
        n[kind] = *count;
    }
    std::printf(
        "count_bench: instructions per iteration (callgrind, %d iterations), 100 x 100 soup "
        "at 10 px, offscreen\n",
        Iterations);
    bool met = true;
    const auto row = [&](const char *what, double figure, const char *floorName, double floor,
                         double target) {
        const double ratio = floor > 0 ? figure / floor : 0;
        const double limit = check ? target * (1 + Margin) : target;
        const bool ok = ratio > 0 && ratio <= limit;
        met = met && ok;
        std::printf("  %-22s %10.0f  %-30s %10.0f  %7.3f  <= %.3f: %s\n", what, figure, floorName,
                    floor, ratio, limit, ok ? "PASS" : "MISS");
    };
    row("full step (N2Click)", n["step"], "SSE2 bit step", n["step-floor"], StepTarget);
    row("paint after F5", n["paint"], "changed cells, pre-drawn image", n["paint-floor"],
        PaintTarget);
    std::printf("count targets: %s\n", met ? "all met" : "some missed");
    return check && !met ? 1 : 0;
}
