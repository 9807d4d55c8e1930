// Soak run: 100,000 full steps on a 100 x 100 soup (a new soup every 10,000 steps), each followed
// by a repaint, with a mutation and a memory write/read pair after every tenth step. Prints the
// resident memory before and after and fails when it grew by 1 MiB or more.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "game.h"
#include "param.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {
constexpr int Steps = 100000;
constexpr int WarmUpSteps = 500;
constexpr int SideCommandsEvery = 10; // one mutation and one write/read pair per ten steps
constexpr int ResoupEvery = 10000;
constexpr qint64 AllowedGrowthKiB = 1024;

// VmRSS of this process in KiB, or -1 when /proc is not readable.
qint64 residentKiB()
{
    // A /proc file reports size 0: read it whole instead of testing for its end.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Counts
{
    int steps = 0;
    int mutations = 0;
    int memoryPairs = 0;
};

void soup(StringGrid &grid, std::mt19937 &rng)
{
    for (int c = 1; c <= 99; ++c)
        for (int r = 1; r <= 99; ++r)
            grid.setCell(c, r, rng() % 3 == 0 ? QStringLiteral("X") : QStringLiteral(" "));
}

void run(TForm1 &form, int steps, std::mt19937 &rng, Counts &counts)
{
    StringGrid &grid = *form.StringGrid1;
    for (int i = 1; i <= steps; ++i) {
        // A soup settles within a few thousand generations; a new one keeps the steps writing.
        if (i % ResoupEvery == 0)
            soup(grid, rng);
        form.N2Click();
        // The step repaints only the cells it changed in view; the whole view is painted so
        // that every step costs a full repaint.
        grid.viewport()->update();
        QCoreApplication::processEvents();
        ++counts.steps;
        if (i % SideCommandsEvery == 0) {
            form.Button6Click();
            form.N6Click();
            form.N7Click();
            QCoreApplication::processEvents();
            ++counts.mutations;
            ++counts.memoryPairs;
        }
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir; // private (0700), as Qt wants it
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);

    TForm1 form;
    Form1 = &form;
    TForm2 dialog;
    Form2 = &dialog;
    quint32 seed = 1;
    form.setMutationSeedSource([&seed] { return seed = seed * 1664525u + 1013904223u; });

    // The first activation sets up the board; without a window manager it must be asked for.
    form.show();
    form.activateWindow();
    QElapsedTimer wait;
    wait.start();
    while (form.LastCol == 0 && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (form.LastCol == 0) {
        std::fprintf(stderr, "the main window was never activated\n");
        return 2;
    }

    // Parameters: 100 x 100 (bounds 99), rate 12; the dialog is closed as soon as it is up.
    dialog.SpinEdit1->setText(QStringLiteral("100"));
    dialog.SpinEdit2->setText(QStringLiteral("100"));
    dialog.SpinEdit3->setText(QStringLiteral("12"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (QApplication::activeModalWidget() == &dialog)
            dialog.close();
    });
    form.N1Click();
    if (form.LastCol != 99 || form.LastRow != 99) {
        std::fprintf(stderr, "Parameters gave bounds %d x %d, not 99 x 99\n", form.LastCol,
                     form.LastRow);
        return 2;
    }

    form.N8Click();
    std::mt19937 rng(12345);
    StringGrid &grid = *form.StringGrid1;
    soup(grid, rng);

    PaintCounter painted;
    grid.viewport()->installEventFilter(&painted);

    Counts warmUp;
    run(form, WarmUpSteps, rng, warmUp);
    const qint64 before = residentKiB();
    const int paintsBefore = painted.paints;

    Counts counts;
    QElapsedTimer timer;
    timer.start();
    run(form, Steps, rng, counts);
    const double seconds = double(timer.elapsed()) / 1000.0;
    QCoreApplication::processEvents();
    const qint64 after = residentKiB();

    int live = 0;
    for (int c = 1; c <= 99; ++c)
        for (int r = 1; r <= 99; ++r)
            live += grid.cell(c, r) == QStringLiteral("X");

    std::printf("soak: %d full steps, %d mutations, %d memory write/read pairs on 100 x 100 "
                "(after %d warm-up steps)\n",
                counts.steps, counts.mutations, counts.memoryPairs, warmUp.steps);
    std::printf("soak: %d repaints, %.1f s, %.3f ms per step with its repaint, %d live cells at "
                "the end\n",
                painted.paints - paintsBefore, seconds, seconds * 1000.0 / counts.steps, live);
    if (before < 0 || after < 0) {
        std::printf("soak: MISS resident memory unreadable\n");
        return 1;
    }
    const qint64 growth = after - before;
    const bool pass = growth < AllowedGrowthKiB;
    std::printf("soak: resident memory %lld KiB before, %lld KiB after, growth %lld KiB: %s "
                "(growth under 1 MiB)\n",
                static_cast<long long>(before), static_cast<long long>(after),
                static_cast<long long>(growth), pass ? "PASS" : "MISS");
    return pass ? 0 : 1;
}
