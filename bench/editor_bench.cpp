// The cell editor with long texts: the main window on the offscreen platform with one cell
// holding N characters open in the cell editor (F2, the caret at the end of the text), beside the
// same with a one-character cell measured in the same run. For each length:
//   idle   the process's CPU time over two seconds of the event loop with the editor open and
//          nothing happening, in per cent of one core (the caret blinks meanwhile);
//   key    a character typed at the end, then one typed at the start, each until the editor and
//          the grid have painted what it changed (the paint into the backing store and its
//          flush), medians;
//   Enter  Enter, until the grid has painted the closed cell;
//   memory the resident memory once the editor is closed, beside that before the text was made.
// Then a number field (SpinEdit) of a window with two: 10,000,000 digits pasted with Ctrl+V
// until painted, idle CPU, a key typed at the end, Tab to the other field; the field's value must
// stay what its rules give (no number: the minimum).
// Then the text queries a screen reader makes by offset (the character, word, sentence and line
// at, before and after the middle and the end of the text) through the cell editor's accessible
// interface, with 10 and with 10,000,000 characters: the median of each, the slowest printed.
// Targets: with 1,000,000 characters idle under 5 %, a key under 50 ms, Enter under 100 ms; with
// 10,000,000 idle under 5 % and a key under 1 s; each text query under 1 ms. Prints PASS or MISS
// for each and fails on a miss.

#include "game.h"
#include "probes.h"
#include "toolkit/lineeditor.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int IdleMs = 2000;
constexpr int Col = 3;
constexpr int Row = 4;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Counts the paints a widget receives.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void press(int key, const QString &text = QString())
{
    QWidget *target = QApplication::focusWidget();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
}

// Milliseconds from the key until each of `painters` painted.
double timedKey(const QList<QWidget *> &painters, int key, const QString &text)
{
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (QWidget *w : painters)
        counters.push_back(std::make_unique<PaintCounter>(w));
    QElapsedTimer t;
    t.start();
    press(key, text);
    const auto allPainted = [&] {
        return std::all_of(counters.begin(), counters.end(),
                           [](const auto &c) { return c->paints > 0; });
    };
    if (!waitFor(allPainted))
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// A real wait in the event loop, IdleMs long: the share of a core the process used meanwhile, in
// percent, when nothing runs but what the program asks for itself.
double idlePercent()
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(IdleMs, &idle, &QEventLoop::quit);
    idle.exec();
    return 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct Figures
{
    double idlePercent = 0;
    double keyAtEndMs = 0;
    double keyAtStartMs = 0;
    double enterMs = 0;
    qint64 residentBeforeKiB = 0;
    qint64 residentAfterKiB = 0;
};

// `tabbed`: two tabs among the last 6 characters, which are then placed by what comes before
// the part shown.
bool measure(TForm1 &form, qsizetype length, int keys, bool tabbed, Figures &f)
{
    StringGrid &grid = *form.StringGrid1;
    f.residentBeforeKiB = residentKiB();
    grid.setCurrentCell(Col, Row);
    QString text(length, QChar(u'a'));
    if (tabbed && length > 20) {
        text[length - 6] = u'\t';
        text[length - 3] = u'\t';
    }
    grid.setCell(Col, Row, text);
    grid.setFocus();
    waitFor([] { return false; }, 50);

    press(Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    if (!grid.isEditing() || !editor) {
        std::fprintf(stderr, "F2 opened no editor\n");
        return false;
    }
    waitFor([] { return false; }, 200);

    f.idlePercent = idlePercent();

    std::vector<double> atEnd, atStart;
    for (int i = 0; i < keys; ++i)
        atEnd.push_back(timedKey({editor, grid.viewport()}, Qt::Key_B, QStringLiteral("b")));
    press(Qt::Key_Home);
    waitFor([] { return false; }, 20);
    for (int i = 0; i < keys; ++i)
        atStart.push_back(timedKey({editor, grid.viewport()}, Qt::Key_C, QStringLiteral("c")));
    f.keyAtEndMs = median(atEnd);
    f.keyAtStartMs = median(atStart);
    if (grid.cell(Col, Row).size() != qsizetype(length) + 2 * qsizetype(keys)) {
        std::fprintf(stderr, "the cell holds %lld characters, not %lld\n",
                     static_cast<long long>(grid.cell(Col, Row).size()),
                     static_cast<long long>(length) + 2LL * keys);
        return false;
    }

    {
        PaintCounter gridPaints(grid.viewport());
        QElapsedTimer t;
        t.start();
        press(Qt::Key_Return);
        if (!waitFor([&] { return gridPaints.paints > 0; }) || grid.isEditing())
            return false;
        f.enterMs = double(t.nsecsElapsed()) / 1e6;
    }
    waitFor([] { return false; }, 100);
    f.residentAfterKiB = residentKiB();
    grid.setCell(Col, Row, QString());
    return true;
}

// A pasted text of `length` digits in a number field: paste, idle, key and Tab, in ms and %.
bool measureField(qsizetype length, double &pasteMs, double &idle, double &keyMs, double &tabMs)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new SpinEdit(&window);
    auto *other = new SpinEdit(&window);
    field->setRange(1, 100);
    other->setRange(1, 100);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    if (!waitFor([&] { return window.isActiveWindow(); }, 5000))
        return false;
    QWidget *box = QApplication::focusWidget();
    QGuiApplication::clipboard()->setText(QString(length, QChar(u'7')));
    {
        PaintCounter paints(box);
        QElapsedTimer t;
        t.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(box, &down);
        if (!waitFor([&] { return paints.paints > 0; }))
            return false;
        pasteMs = double(t.nsecsElapsed()) / 1e6;
    }
    if (field->text().size() != length || field->value() != 1)
        return false;
    idle = idlePercent();
    keyMs = timedKey({box}, Qt::Key_5, QStringLiteral("5"));
    {
        PaintCounter paints(other);
        QElapsedTimer t;
        t.start();
        press(Qt::Key_Tab);
        if (!waitFor([&] { return paints.paints > 0; }))
            return false;
        tabMs = double(t.nsecsElapsed()) / 1e6;
    }
    QGuiApplication::clipboard()->clear();
    return field->text().size() == length + 1 && field->value() == 1;
}

// The slowest median, in ms, of the text queries by offset at, before and after, through the
// accessible interface of a line editor holding `length` characters.
struct QueryFigures
{
    double atMs = 0;
    double beforeMs = 0;
    double afterMs = 0;
};

QueryFigures measureQueries(qsizetype length)
{
    constexpr int Rounds = 9;
    LineEditor editor;
    editor.setText(QString(length, QChar(u'a')));
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(&editor)->textInterface();
    QueryFigures f;
    for (double QueryFigures::*figure :
         {&QueryFigures::atMs, &QueryFigures::beforeMs, &QueryFigures::afterMs}) {
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::LineBoundary}) {
            for (const int offset : {int(length / 2), int(length)}) {
                std::vector<double> times;
                for (int i = 0; i < Rounds; ++i) {
                    int start = 0, end = 0;
                    QElapsedTimer t;
                    t.start();
                    const QString answer = figure == &QueryFigures::atMs
                                               ? text->textAtOffset(offset, type, &start, &end)
                                           : figure == &QueryFigures::beforeMs
                                               ? text->textBeforeOffset(offset, type, &start, &end)
                                               : text->textAfterOffset(offset, type, &start, &end);
                    times.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (answer.size() != std::max(0, end - start))
                        return {-1, -1, -1};
                }
                f.*figure = std::max(f.*figure, median(times));
            }
        }
    }
    return f;
}

const char *verdict(bool pass)
{
    return pass ? "PASS" : "MISS";
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);

    TForm1 form;
    Form1 = &form;
    form.show();
    form.activateWindow();
    if (!waitFor([&] { return form.LastCol != 0 && form.isActiveWindow(); }, 5000)) {
        std::fprintf(stderr, "the main window was never activated\n");
        return 2;
    }

    struct Run
    {
        qsizetype length;
        double keyTargetMs;
        double enterTargetMs; // 0: none
        int keys;
        bool tabbed = false;
    };
    const Run runs[] = {
        {1, 0, 0, 20}, {1000000, 50, 100, 20}, {10000000, 1000, 0, 3}, {10000000, 50, 0, 3, true}};
    bool pass = true;
    Figures reference;
    for (const Run &run : runs) {
        Figures f;
        if (!measure(form, run.length, run.keys, run.tabbed, f)) {
            std::printf("editor %lld characters: FAILED to run\n",
                        static_cast<long long>(run.length));
            return 2;
        }
        if (run.length == 1) {
            reference = f;
            std::printf("editor, 1 character (reference): idle %.1f %% of a core, key at the end "
                        "%.2f ms, at the start %.2f ms, Enter %.2f ms\n",
                        f.idlePercent, f.keyAtEndMs, f.keyAtStartMs, f.enterMs);
            continue;
        }
        const QByteArray name = QByteArray::number(run.length) + " characters" +
                                (run.tabbed ? " with tabs near the end" : "");
        const bool idleOk = f.idlePercent < 5.0;
        const bool keyOk = std::max(f.keyAtEndMs, f.keyAtStartMs) < run.keyTargetMs;
        const bool enterOk = run.enterTargetMs == 0 || f.enterMs < run.enterTargetMs;
        pass = pass && idleOk && keyOk && enterOk;
        std::printf("editor, %s: idle %.1f %% of a core: %s (under 5 %%)\n", name.constData(),
                    f.idlePercent, verdict(idleOk));
        std::printf("editor, %s: key at the end %.2f ms, at the start %.2f ms "
                    "(reference %.2f / %.2f ms): %s (under %.0f ms)\n",
                    name.constData(), f.keyAtEndMs, f.keyAtStartMs, reference.keyAtEndMs,
                    reference.keyAtStartMs, verdict(keyOk), run.keyTargetMs);
        if (run.enterTargetMs > 0)
            std::printf("editor, %s: Enter %.2f ms (reference %.2f ms): %s (under %.0f ms)\n",
                        name.constData(), f.enterMs, reference.enterMs, verdict(enterOk),
                        run.enterTargetMs);
        else
            std::printf("editor, %s: Enter %.2f ms\n", name.constData(), f.enterMs);
        std::printf("editor, %s: resident memory %lld KiB before the text, %lld KiB "
                    "with it after the keys (the text itself: %lld KiB)\n",
                    name.constData(), static_cast<long long>(f.residentBeforeKiB),
                    static_cast<long long>(f.residentAfterKiB),
                    static_cast<long long>(run.length * 2 / 1024));
    }
    double pasteMs = 0, idle = 0, keyMs = 0, tabMs = 0;
    if (!measureField(10000000, pasteMs, idle, keyMs, tabMs)) {
        std::printf("number field: FAILED to run, or its value broke its rules\n");
        return 2;
    }
    const bool fieldOk = idle < 5.0 && std::max({pasteMs, keyMs, tabMs}) < 1000.0;
    pass = pass && fieldOk;
    std::printf("number field, 10000000 digits pasted: paste %.2f ms, idle %.1f %% of a core, key "
                "%.2f ms, Tab %.2f ms, value as its rules give: %s (idle under 5 %%, each under "
                "1 s)\n",
                pasteMs, idle, keyMs, tabMs, verdict(fieldOk));

    const QueryFigures shortText = measureQueries(10);
    const QueryFigures longText = measureQueries(10000000);
    const bool queriesOk = longText.atMs >= 0 && shortText.atMs >= 0 &&
                           std::max({longText.atMs, longText.beforeMs, longText.afterMs}) < 1.0;
    pass = pass && queriesOk;
    std::printf("text queries by offset, 10000000 characters: at %.3f ms, before %.3f ms, after "
                "%.3f ms (10 characters: %.3f / %.3f / %.3f ms): %s (each under 1 ms)\n",
                longText.atMs, longText.beforeMs, longText.afterMs, shortText.atMs,
                shortText.beforeMs, shortText.afterMs, verdict(queriesOk));
    return pass ? 0 : 1;
}
