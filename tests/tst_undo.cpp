// Undo and redo in the main window: each command that writes cells, a row or column move and a
// cell edit taken back and done again by their keys, the move counter with them; what is no
// step; the editor's own Ctrl+Z; what a screen reader is told.

#include "game.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include <functional>

namespace {
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The main window after its start (25 x 25 cells, bounds 25), active, with a glider, texts
// that are no code, and cells beyond the shown extent (column and row 25, and far beyond).
struct Game
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    bool ready = showActive(form);

    void setUp()
    {
        for (const QPoint &p : {QPoint(4, 3), QPoint(5, 4), QPoint(3, 5), QPoint(4, 5),
                                QPoint(5, 5), QPoint(25, 7), QPoint(24, 25)})
            grid.setCell(p.x(), p.y(), QStringLiteral("X"));
        grid.setCell(10, 10, QStringLiteral("note"));
        grid.setCell(3, 60, QStringLiteral("far"));
        grid.setCell(60, 4, QStringLiteral("X"));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    void undo() { press(Qt::Key_Z, Ctrl); }
    QStringList texts() const
    {
        QStringList all;
        for (int c = 0; c <= 64; ++c)
            for (int r = 0; r <= 64; ++r)
                all << grid.cell(c, r);
        return all;
    }
    QString counter() const { return form.StaticText1->text(); }
};

using Command = std::function<void(Game &)>;

Command slot(const char *name)
{
    return [name](Game &g) { QVERIFY(QMetaObject::invokeMethod(&g.form, name)); };
}
} // namespace
Q_DECLARE_METATYPE(Command)

class TestUndo : public QObject
{
    Q_OBJECT
private slots:
    void undoAndRedo_data();
    void undoAndRedo();
    void historyEmptyAfterStart();
    void commandThatChangesNothingIsNoStep();
    void newChangeDropsRedo();
    void cellEditIsOneStep();
    void editorKeepsItsOwnUndo();
    void undoLeavesMemoryAndParameters();
    void undoIsOneChange();
};

void TestUndo::undoAndRedo_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("redoKey"); // with Ctrl+Shift for Z, Ctrl for Y

    QTest::newRow("F5") << Command([](Game &g) { g.press(Qt::Key_F5, Qt::NoModifier); })
                        << int(Qt::Key_Z);
    QTest::newRow("births") << slot("Button1Click") << int(Qt::Key_Y);
    QTest::newRow("deaths") << slot("Button2Click") << int(Qt::Key_Z);
    QTest::newRow("births, deaths, commit") << Command([](Game &g) {
        QVERIFY(QMetaObject::invokeMethod(&g.form, "Button1Click"));
        QVERIFY(QMetaObject::invokeMethod(&g.form, "Button2Click"));
        QVERIFY(QMetaObject::invokeMethod(&g.form, "Button3Click"));
    }) << int(Qt::Key_Y);
    QTest::newRow("clear") << slot("N8Click") << int(Qt::Key_Z);
    QTest::newRow("mutation") << Command([](Game &g) {
        // Three rewrites: (2, 3) live, (4, 3) and (20, 20) empty.
        QList<quint32> draws{3, 1, 2, 3, 3, 2, 0, 19, 19, 1};
        g.form.setMutationDrawSource([draws](quint32) mutable { return draws.takeFirst(); });
        QVERIFY(QMetaObject::invokeMethod(&g.form, "Button6Click"));
    }) << int(Qt::Key_Y);
    QTest::newRow("memory read") << Command([](Game &g) {
        for (auto &column : g.form.Memory)
            column.fill(QStringLiteral("X"));
        g.form.Memory[3][3] = QStringLiteral("k");
        QVERIFY(QMetaObject::invokeMethod(&g.form, "N7Click"));
    }) << int(Qt::Key_Z);
    QTest::newRow("paste") << Command([](Game &g) {
        QApplication::clipboard()->setText(QStringLiteral("x = 3, y = 2\n3o$obo!\n"));
        g.grid.setCurrentCell(23, 9);
        g.press(Qt::Key_V, CtrlShift);
    }) << int(Qt::Key_Y);
    QTest::newRow("row move") << Command([](Game &g) { g.grid.moveRow(4, 60); }) << int(Qt::Key_Z);
    QTest::newRow("column move") << Command([](Game &g) { g.grid.moveColumn(3, 1); })
                                 << int(Qt::Key_Y);
}

void TestUndo::undoAndRedo()
{
    QFETCH(Command, command);
    QFETCH(int, redoKey);
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    for (int i = 0; i < 3; ++i)
        g.press(Qt::Key_F5, Qt::NoModifier);
    QCOMPARE(g.form.MoveCount, 3);
    const QStringList before = g.texts();
    const qsizetype steps = g.form.history().undoSteps();

    command(g);
    const QStringList after = g.texts();
    const qint32 movesAfter = g.form.MoveCount;
    const QString counterAfter = g.counter();
    QVERIFY(after != before);
    const qsizetype added = g.form.history().undoSteps() - steps;
    QCOMPARE(added, QByteArray(QTest::currentDataTag()).contains("commit") ? 3 : 1);

    for (qsizetype i = 0; i < added; ++i)
        g.undo();
    QCOMPARE(g.texts(), before);
    QCOMPARE(g.form.MoveCount, 3);
    QCOMPARE(g.counter(), QStringLiteral("3"));
    for (qsizetype i = 0; i < added; ++i)
        g.press(Qt::Key(redoKey), redoKey == Qt::Key_Z ? CtrlShift : Ctrl);
    QCOMPARE(g.texts(), after);
    QCOMPARE(g.form.MoveCount, movesAfter);
    QCOMPARE(g.counter(), counterAfter);
    // The earlier generations are steps too, down to the start.
    for (qsizetype i = 0; i < added + steps; ++i)
        g.undo();
    QCOMPARE(g.form.MoveCount, 0);
    QCOMPARE(g.counter(), QStringLiteral(" "));
    QVERIFY(!g.form.history().canUndo());
}

void TestUndo::historyEmptyAfterStart()
{
    Game g;
    QVERIFY(g.ready);
    QVERIFY(!g.form.history().canUndo());
    QVERIFY(!g.form.history().canRedo());
    const QStringList start = g.texts();
    g.undo();
    QCOMPARE(g.texts(), start);
    QCOMPARE(g.counter(), QStringLiteral(" "));
}

void TestUndo::commandThatChangesNothingIsNoStep()
{
    Game g;
    QVERIFY(g.ready);
    g.press(Qt::Key_F5, Qt::NoModifier); // on the empty board
    QCOMPARE(g.form.MoveCount, 1);
    QVERIFY(QMetaObject::invokeMethod(&g.form, "N8Click"));
    QVERIFY(QMetaObject::invokeMethod(&g.form, "Button3Click"));
    QVERIFY(QMetaObject::invokeMethod(&g.form, "Button4Click"));
    QVERIFY(!g.form.history().canUndo());
}

void TestUndo::newChangeDropsRedo()
{
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    g.press(Qt::Key_F5, Qt::NoModifier);
    g.press(Qt::Key_F5, Qt::NoModifier);
    g.undo();
    QVERIFY(g.form.history().canRedo());
    const QStringList once = g.texts();
    g.grid.setCurrentCell(7, 7);
    QTest::keyClick(&g.grid, 'X');
    QTest::keyClick(g.grid.editor(), Qt::Key_Return);
    QVERIFY(!g.form.history().canRedo());
    g.press(Qt::Key_Y, Ctrl);
    QCOMPARE(g.grid.cell(7, 7), QStringLiteral("X"));
    g.undo();
    QCOMPARE(g.texts(), once);
    QCOMPARE(g.form.MoveCount, 1);
}

// Everything typed from the editor's opening to its closing goes back at once; an F5 pressed in
// between parts it in two.
void TestUndo::cellEditIsOneStep()
{
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    const QStringList start = g.texts();
    g.grid.setCurrentCell(10, 10);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.cellRect(10, 10).center());
    QVERIFY(g.grid.isEditing());
    // The cells written above are a step of their own, taken when the editor opened.
    const qsizetype steps = g.form.history().undoSteps();
    QTest::keyClick(g.grid.editor(), 'a');
    QTest::keyClick(g.grid.editor(), 'b');
    QTest::keyClick(g.grid.editor(), Qt::Key_Backspace);
    QTest::keyClick(g.grid.editor(), 'c');
    QTest::keyClick(g.grid.editor(), Qt::Key_Down); // to another cell: the editor closes
    QVERIFY(!g.grid.isEditing());
    QCOMPARE(g.grid.cell(10, 10), QStringLiteral("ac"));
    QCOMPARE(g.form.history().undoSteps(), steps + 1);
    g.undo();
    QCOMPARE(g.texts(), start);
    QCOMPARE(g.form.history().undoSteps(), steps);

    g.grid.setCurrentCell(12, 12);
    QTest::keyClick(&g.grid, 'X');
    QVERIFY(g.grid.isEditing());
    g.press(Qt::Key_F5, Qt::NoModifier);
    QVERIFY(g.grid.isEditing());
    QTest::keyClick(g.grid.editor(), 'y');
    QTest::keyClick(g.grid.editor(), Qt::Key_Return);
    QCOMPARE(g.form.history().undoSteps(), steps + 3);
    g.undo();
    QCOMPARE(g.grid.cell(12, 12), QStringLiteral(" ")); // the generation left it empty
    g.undo();
    g.undo();
    QCOMPARE(g.texts(), start);
    QCOMPARE(g.form.MoveCount, 0);
}

void TestUndo::editorKeepsItsOwnUndo()
{
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    g.press(Qt::Key_F5, Qt::NoModifier);
    const QStringList generation = g.texts();
    g.grid.setCurrentCell(8, 8);
    QTest::keyClick(&g.grid, 'a');
    QTest::keyClick(g.grid.editor(), 'b');
    QVERIFY(g.grid.isEditing());
    for (const QKeyCombination keys :
         {Ctrl | Qt::Key_Z, CtrlShift | Qt::Key_Z, Ctrl | Qt::Key_Y, Ctrl | Qt::Key_Z}) {
        g.press(keys.key(), keys.keyboardModifiers());
        QVERIFY(g.grid.isEditing());
        QCOMPARE(g.grid.cell(8, 8), g.grid.editor()->text());
        QCOMPARE(g.form.MoveCount, 1);
    }
    QVERIFY(g.grid.editor()->text() != QStringLiteral("ab"));
    // The window claims the keys for the editor, whatever keys the editor's own scheme binds
    // (under the X11 scheme Ctrl+Y is no redo of a line edit).
    const auto claimed = [&g](QKeyCombination keys) {
        QKeyEvent override(QEvent::ShortcutOverride, keys.key(), keys.keyboardModifiers());
        override.ignore();
        QApplication::sendEvent(&g.form, &override);
        return override.isAccepted();
    };
    for (const QKeyCombination keys : {Ctrl | Qt::Key_Z, CtrlShift | Qt::Key_Z, Ctrl | Qt::Key_Y})
        QVERIFY(claimed(keys));
    QVERIFY(!claimed(Ctrl | Qt::Key_F5));
    QTest::keyClick(g.grid.editor(), 'q');
    QTest::keyClick(g.grid.editor(), Qt::Key_Return);
    QVERIFY(g.grid.cell(8, 8).endsWith(QLatin1Char('q')));
    g.undo();
    QCOMPARE(g.texts(), generation);
}

void TestUndo::undoLeavesMemoryAndParameters()
{
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    g.press(Qt::Key_F5, Qt::NoModifier);
    g.form.MutationRate = 3;
    g.form.LastCol = 20;
    QVERIFY(QMetaObject::invokeMethod(&g.form, "N6Click"));
    const auto memory = g.form.Memory;
    g.undo();
    QCOMPARE(g.form.Memory, memory);
    QCOMPARE(g.form.MutationRate, 3);
    QCOMPARE(g.form.LastCol, 20);
    QCOMPARE(g.grid.ColCount(), 25);
}

// An undo is shown in one paint and told as one change, as a command's writes are.
void TestUndo::undoIsOneChange()
{
    Game g;
    QVERIFY(g.ready);
    g.setUp();
    g.press(Qt::Key_F5, Qt::NoModifier);
    g.grid.setCell(10, 10, QStringLiteral("note")); // a text written back, a code cleared
    g.press(Qt::Key_F5, Qt::NoModifier);
    PaintCounter paints(g.grid.viewport());
    QVERIFY(paints.settle());
    paints.reset();
    AccessibilityEvents events;
    g.undo();
    QVERIFY(paints.settle());
    QCOMPARE(paints.paints, 1);
    if (!AccessibilityEvents::available())
        QSKIP("no accessibility events here (Qt's private headers missing)");
    const QList<AccessibilityEvents::Event> changes =
        events.of(QAccessible::TableModelChanged, &g.grid);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].modelChange, int(QAccessibleTableModelChangeEvent::DataChanged));
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
