// Run and stop (Ctrl+F5): generations counted as F5 counts them, each an undo step, and every
// way a run stops; an oscillator keeps it going. The tests step the run by its timer's handler,
// and let the timer itself run at a short interval.

#include "game.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

struct Game
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    bool ready = showActive(form);

    void cells(const QList<QPoint> &live)
    {
        for (const QPoint &p : live)
            grid.setCell(p.x(), p.y(), QStringLiteral("X"));
    }
    void blinker() { cells({{10, 9}, {10, 10}, {10, 11}}); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // The timers on the window: the run's while it goes on, none once stopped, so that a stopped
    // program wakes for nothing.
    qsizetype timers()
    {
        return QAbstractEventDispatcher::instance()->registeredTimers(&form).size();
    }
    QStringList texts() const
    {
        QStringList all;
        for (int c = 0; c <= 26; ++c)
            for (int r = 0; r <= 26; ++r)
                all << grid.cell(c, r);
        return all;
    }
};

using Action = std::function<void(Game &)>;
} // namespace
Q_DECLARE_METATYPE(Action)

class TestRun : public QObject
{
    Q_OBJECT
private slots:
    void startsAndStopsByItsKey();
    void generationsCountedAndUndone();
    void timerDrivesTheRun();
    void oscillatorKeepsRunning();
    void stops_data();
    void stops();
};

void TestRun::startsAndStopsByItsKey()
{
    Game g;
    QVERIFY(g.ready);
    QCOMPARE(g.form.Run->text(), QStringLiteral("Пуск"));
    g.press(Qt::Key_F5, Ctrl);
    QVERIFY(g.form.isRunning());
    QCOMPARE(g.form.Run->text(), QStringLiteral("Стоп"));
    QCOMPARE(g.form.MoveCount, 0); // the first generation waits for the pace
    QCOMPARE(g.timers(), 1);
    g.press(Qt::Key_F5, Ctrl);
    QVERIFY(!g.form.isRunning());
    QCOMPARE(g.timers(), 0);
    QCOMPARE(g.form.Run->text(), QStringLiteral("Пуск"));
    QCOMPARE(TForm1::RunInterval, 100);
}

// Each generation of a run is what F5 does: the same cells, the same count, one undo step.
void TestRun::generationsCountedAndUndone()
{
    Game byKey;
    Game byRun;
    QVERIFY(byKey.ready && byRun.ready);
    const QList<QPoint> glider{{4, 3}, {5, 4}, {3, 5}, {4, 5}, {5, 5}};
    byKey.cells(glider);
    byRun.cells(glider);
    const QStringList start = byRun.texts();
    byRun.form.runStop();
    for (int i = 0; i < 6; ++i) {
        byKey.form.N2Click();
        byRun.form.runGeneration();
        QVERIFY(byRun.form.isRunning());
        QCOMPARE(byRun.texts(), byKey.texts());
        QCOMPARE(byRun.form.MoveCount, i + 1);
        QCOMPARE(byRun.form.StaticText1->text(), QString::number(i + 1));
    }
    byRun.form.runStop();
    // The glider written before the run is a step of its own.
    QCOMPARE(byRun.form.history().undoSteps(), 7);
    for (int i = 0; i < 6; ++i)
        byRun.press(Qt::Key_Z, Ctrl);
    QCOMPARE(byRun.texts(), start);
    QCOMPARE(byRun.form.MoveCount, 0);
}

void TestRun::timerDrivesTheRun()
{
    Game g;
    QVERIFY(g.ready);
    g.blinker();
    g.form.setRunInterval(1);
    g.press(Qt::Key_F5, Ctrl);
    QTRY_VERIFY(g.form.MoveCount >= 5);
    g.press(Qt::Key_F5, Ctrl);
    QVERIFY(!g.form.isRunning()); // its timer stopped
}

void TestRun::oscillatorKeepsRunning()
{
    Game g;
    QVERIFY(g.ready);
    g.blinker();
    const QStringList start = g.texts();
    g.form.runStop();
    for (int i = 0; i < 10; ++i)
        g.form.runGeneration();
    QVERIFY(g.form.isRunning());
    QCOMPARE(g.texts(), start); // an even number of generations of a blinker
}

void TestRun::stops_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("moves"); // the count after the action

    QTest::newRow("F5") << Action([](Game &g) { g.press(Qt::Key_F5); }) << 2;
    QTest::newRow("births button") << Action([](Game &g) { g.form.Button1->click(); }) << 1;
    QTest::newRow("zoom button") << Action([](Game &g) { g.form.Button4->click(); }) << 1;
    QTest::newRow("clear item") << Action([](Game &g) { g.form.N8->trigger(); }) << 0;
    QTest::newRow("memory write") << Action([](Game &g) { g.form.N6->trigger(); }) << 1;
    QTest::newRow("undo key") << Action([](Game &g) { g.press(Qt::Key_Z, Ctrl); }) << 0;
    QTest::newRow("redo key") << Action([](Game &g) { g.press(Qt::Key_Y, Ctrl); }) << 1;
    QTest::newRow("copy key") << Action([](Game &g) { g.press(Qt::Key_C, CtrlShift); }) << 1;
    QTest::newRow("paste key") << Action([](Game &g) {
        QApplication::clipboard()->setText(QStringLiteral("x = 1, y = 1\no!"));
        g.press(Qt::Key_V, CtrlShift);
    }) << 1;
    QTest::newRow("cell editor opened") << Action([](Game &g) {
        QTest::keyClick(&g.grid, 'q');
        QVERIFY(g.grid.isEditing());
    }) << 1;
    QTest::newRow("modal window") << Action([](Game &g) {
        // A modal window that no command opened: the run stops at its next tick.
        QDialog dialog(&g.form);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        g.form.runGeneration();
        dialog.close();
    }) << 1;
    QTest::newRow("parameters window") << Action([](Game &g) {
        ParametersDialog dialog;
        QVERIFY(runModal([&] { g.form.N1->trigger(); }).opened());
    }) << 1;
    QTest::newRow("still life") << Action([](Game &g) {
        g.cells({{15, 15}, {15, 16}, {16, 15}, {16, 16}});
        g.grid.setCell(10, 9, QStringLiteral(" "));
        g.grid.setCell(10, 11, QStringLiteral(" "));
        g.grid.setCell(10, 10, QStringLiteral(" "));
        g.form.runGeneration(); // writes the block and the blinker's end as a step
        QVERIFY(g.form.isRunning());
        g.form.runGeneration();
    }) << 3;
    QTest::newRow("empty board") << Action([](Game &g) {
        g.form.N8Click();
        QVERIFY(!g.form.isRunning()); // a command: stopped already
        g.form.runStop();
        g.form.runGeneration();
    }) << 1;
}

void TestRun::stops()
{
    QFETCH(Action, action);
    QFETCH(int, moves);
    Game g;
    QVERIFY(g.ready);
    g.blinker();
    g.form.runStop();
    g.form.runGeneration();
    QCOMPARE(g.form.MoveCount, 1);
    QVERIFY(g.form.isRunning());
    QCOMPARE(g.timers(), 1);
    action(g);
    QVERIFY(!g.form.isRunning());
    QCOMPARE(g.timers(), 0);
    QCOMPARE(g.form.Run->text(), QStringLiteral("Пуск"));
    QCOMPARE(g.form.MoveCount, moves);
}

QTEST_MAIN(TestRun)
#include "tst_run.moc"
