// Soak run: 100,000 full steps on a 100 x 100 soup (a new soup every 10,000 steps), each followed
// by a repaint, with a mutation and a memory write/read pair after every tenth step. Prints the
// resident memory before and after and fails when it grew by 1 MiB or more.
//
// Then a long text: a cell of 1,000,000 characters open in the cell editor, 1,000 keys typed at
// its start with a repaint after each, Enter, and Clear. Prints the resident memory before, after
// the keys and after Clear, and fails when the keys grew it by 5 MiB or more beyond the text
// itself, or Clear left 1 MiB or more beyond what it was before the text.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "game.h"
#include "param.h"
#include "probes.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <random>

namespace {
constexpr int Steps = 100000;
constexpr int WarmUpSteps = 500;
constexpr int SideCommandsEvery = 10; // one mutation and one write/read pair per ten steps
constexpr int ResoupEvery = 10000;
constexpr qint64 AllowedGrowthKiB = 1024;
constexpr int LongText = 1000000;
constexpr int LongTextKeys = 1000;
constexpr qint64 AllowedLongTextGrowthKiB = qint64(5) * 1024;
constexpr qint64 AllowedAfterClearKiB = 1024;

struct Counts
{
    int steps = 0;
    int mutations = 0;
    int memoryPairs = 0;
};

void sendKey(int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
}

// Every paint asked for so far done.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct LongTextFigures
{
    qint64 before = -1, afterKeys = -1, afterClear = -1;
};

// The resident memory the program holds, without what the C library keeps of its freed memory:
// once a block as large as the long text has been freed, glibc raises its threshold for mapping
// blocks of their own and serves the next ones from its heap, whose freed pages it keeps until
// trimmed (2 MiB here after Clear, all of it gone with a fixed threshold).
qint64 heldKiB()
{
    malloc_trim(0);
    return residentKiB();
}

bool longTextRun(TForm1 &form, LongTextFigures &f)
{
    StringGrid &grid = *form.StringGrid1;
    form.N8Click();
    settle();
    f.before = heldKiB();
    grid.setCurrentCell(3, 3);
    grid.setFocus();
    grid.setCell(3, 3, QString(LongText, QChar(u'a')));
    sendKey(Qt::Key_F2);
    sendKey(Qt::Key_Home);
    if (!grid.isEditing())
        return false;
    for (int i = 0; i < LongTextKeys; ++i) {
        sendKey(Qt::Key_A + i % 26, QString(QChar(u'a' + i % 26)));
        grid.viewport()->update();
        settle();
    }
    sendKey(Qt::Key_Return);
    settle();
    if (grid.isEditing() || grid.cell(3, 3).size() != LongText + LongTextKeys)
        return false;
    f.afterKeys = heldKiB();
    form.N8Click();
    grid.viewport()->update();
    settle();
    f.afterClear = heldKiB();
    return true;
}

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

    PaintCounter painted(grid.viewport());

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

    LongTextFigures text;
    if (!longTextRun(form, text)) {
        std::printf("soak: MISS the long text was not edited as typed\n");
        return 1;
    }
    const qint64 textKiB = qint64(LongText + LongTextKeys) * qint64(sizeof(QChar)) / 1024;
    const qint64 beyondText = text.afterKeys - text.before - textKiB;
    const qint64 leftByClear = text.afterClear - text.before;
    const bool keysPass = beyondText < AllowedLongTextGrowthKiB;
    const bool clearPass = leftByClear < AllowedAfterClearKiB;
    std::printf("soak: long text, %d characters and %d keys at its start with a repaint each: "
                "resident memory %lld KiB before, %lld KiB after the keys (%lld KiB beyond the "
                "text's %lld KiB): %s (under 5 MiB)\n",
                LongText, LongTextKeys, static_cast<long long>(text.before),
                static_cast<long long>(text.afterKeys), static_cast<long long>(beyondText),
                static_cast<long long>(textKiB), keysPass ? "PASS" : "MISS");
    std::printf("soak: long text, after Clear %lld KiB (%lld KiB beyond before the text): %s "
                "(under 1 MiB)\n",
                static_cast<long long>(text.afterClear), static_cast<long long>(leftByClear),
                clearPass ? "PASS" : "MISS");
    return pass && keysPass && clearPass ? 0 : 1;
}
