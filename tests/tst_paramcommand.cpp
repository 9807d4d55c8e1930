/*
 * Drives the Parameters command end to end on a real main window and dialog. Each test builds a
 * Program, checks that its window became active, then calls parameters(), which fills the three
 * fields, runs the dialog modally and reports whether it closed as asked. After that the tests
 * read the grid, LastCol, LastRow and MutationRate to see what the command applied, and cell
 * texts, MoveCount and Memory to see what it left alone. The tests share no state with one another
 * except the global Form1, which Program sets and clears.
 */
#include "game.h"
#include "param.h"
#include "support.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// A started main window and its Parameters dialog, as the program makes them.
struct Program
{
    // Member order matters here: dialog points into installed and grid refers into form, so both
    // must come after their sources. On destruction installed goes before form.
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    ParametersDialog installed;
    TForm2 *dialog = &installed.dialog;
    StringGrid &grid = *form->StringGrid1;
    bool ready = false; // the main window became active

    Program()
    {
        // Form1 is set before the window is shown, so code that runs during showing and reaches
        // for the global finds this window. The activation result is kept in ready because a
        // QVERIFY here would return from the constructor only, not from the test.
        Form1 = form.get();
        ready = showActive(*form);
    }
    ~Program() { Form1 = nullptr; }

    // Runs the Parameters command with the fields showing the given texts; true when the
    // dialog ran modally, active, and was closed as asked.
    bool parameters(const QString &x, const QString &y, const QString &z,
                    ParametersClose how = ParametersClose::Ok)
    {
        // All four conditions are joined into one result: a different window, an inactive dialog,
        // a close that the script did not make or a dialog still visible each give false, and the
        // caller's QVERIFY then ends the test.
        const ModalRun run = runParameters(*form, x, y, z, how);
        return run.window == QLatin1String("Form2") && run.active && run.closedByScript &&
               !dialog->isVisible();
    }
};
} // namespace

class TestParamCommand : public QObject
{
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
    void shrinkAndGrowKeepTexts();
    void growingShowsUnwrittenCells();
    void nothingElseChanges();
};

void TestParamCommand::applies_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("z");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rate");
    QTest::newRow("first use unchanged, OK") << "10"
                                             << "10"
                                             << "1" << false << 10 << 10 << 1;
    // The close box is expected to apply the fields just as OK does; it is not a cancel.
    QTest::newRow("first use unchanged, close box") << "10"
                                                    << "10"
                                                    << "1" << true << 10 << 10 << 1;
    QTest::newRow("25 x 25") << "25"
                             << "25"
                             << "7" << false << 25 << 25 << 7;
    QTest::newRow("largest") << "100"
                             << "100"
                             << "12" << false << 100 << 100 << 12;
    QTest::newRow("wide and low") << "30"
                                  << "10"
                                  << "3" << true << 30 << 10 << 3;
    QTest::newRow("letters give the minimum") << "20"
                                              << "abc"
                                              << "5" << false << 20 << 10 << 5;
    QTest::newRow("empty gives the minimum") << "20"
                                             << "20"
                                             << "" << false << 20 << 20 << 1;
    // Eleven nines do not fit in 32 bits and give the minimum 10, while 101 and 500 below can be
    // read as numbers and are brought down to the maximum 100.
    QTest::newRow("eleven nines are too large") << "99999999999"
                                                << "20"
                                                << "2" << false << 10 << 20 << 2;
    QTest::newRow("101 gives 100") << "101"
                                   << "20"
                                   << "2" << false << 100 << 20 << 2;
    QTest::newRow("500 by close box gives 100") << "500"
                                                << "20"
                                                << "2" << true << 100 << 20 << 2;
    // A leading "$" marks base 16: $20 is 32, $0A is 10 and $C is 12.
    QTest::newRow("hexadecimal") << "$20"
                                 << "$0A"
                                 << "$C" << false << 32 << 10 << 12;
}

void TestParamCommand::applies()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, z);
    QFETCH(bool, closeBox);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, rate);
    Program p;
    QVERIFY(p.ready);
    QVERIFY(p.parameters(x, y, z, closeBox ? ParametersClose::CloseBox : ParametersClose::Ok));
    QCOMPARE(p.grid.ColCount(), cols);
    QCOMPARE(p.grid.RowCount(), rows);
    // LastCol and LastRow are the highest indexes, one less than the counts, so 25 columns give
    // 24.
    QCOMPARE(int(p.form->LastCol), cols - 1);
    QCOMPARE(int(p.form->LastRow), rows - 1);
    QCOMPARE(int(p.form->MutationRate), rate);
    // The command rewrites no field: an out-of-range text shows again at the next opening. (A
    // click on "OK" takes the focus from the field, which brings its text into range.)
    if (closeBox)
        QCOMPARE(p.dialog->SpinEdit1->text(), x);
}

void TestParamCommand::shrinkAndGrowKeepTexts()
{
    Program p;
    QVERIFY(p.ready);
    p.form->N2Click();
    p.grid.setCell(20, 20, QStringLiteral("X"));
    p.grid.setCell(24, 3, QStringLiteral("abc"));
    p.form->N6Click();
    // Taken after N6Click, so the comparison at the end covers both resizes, the clear and the
    // second step.
    const QString memoryEntry = p.form->Memory[19][19];

    QVERIFY(p.parameters(QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1")));
    QCOMPARE(p.grid.ColCount(), 10);
    QCOMPARE(p.grid.cell(20, 20), QStringLiteral("X"));
    QCOMPARE(p.grid.cell(24, 3), QStringLiteral("abc"));
    // Clear now reaches only the smaller board.
    p.form->N8Click();
    // With 10 columns and rows the highest index is 9, so (9, 9) is the last cell Clear can reach,
    // while (20, 20) keeps its text outside the board.
    QCOMPARE(p.grid.cell(9, 9), QStringLiteral(" "));
    QCOMPARE(p.grid.cell(20, 20), QStringLiteral("X"));
    p.form->N2Click();

    QVERIFY(p.parameters(QStringLiteral("25"), QStringLiteral("25"), QStringLiteral("7")));
    QCOMPARE(p.grid.cell(20, 20), QStringLiteral("X"));
    QCOMPARE(p.grid.cell(24, 3), QStringLiteral("abc"));
    // N2Click ran twice, but Clear came between them, so the count is 1 and not 2. Growing the
    // board must leave it so.
    QCOMPARE(p.form->MoveCount, 1);
    QCOMPARE(p.form->StaticText1->text(), QStringLiteral("1"));
    QCOMPARE(p.form->Memory[19][19], memoryEntry);
    QCOMPARE(int(p.form->LastCol), 24);
}

void TestParamCommand::growingShowsUnwrittenCells()
{
    Program p;
    QVERIFY(p.ready);
    QVERIFY(p.parameters(QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("7")));
    QCOMPARE(p.grid.cell(25, 25), QStringLiteral(" ")); // reached by the start-up clear
    // QCOMPARE treats a null and an empty QString as equal, so these checks tell an empty text
    // from " " but not null from empty.
    QCOMPARE(p.grid.cell(25, 26), QString());
    QCOMPARE(p.grid.cell(26, 1), QString());
    QCOMPARE(p.grid.cell(39, 39), QString());
    // An unwritten cell with three live neighbours is not born until Clear writes " ".
    for (int r = 29; r <= 31; ++r)
        p.grid.setCell(31, r, QStringLiteral("X"));
    // The cells at column 31, rows 29 to 31, are a bar of three that touches (30, 30), so a dead
    // cell there would be born. Clear wipes the bar, which is why it is set again before the
    // second step.
    p.form->N2Click();
    QCOMPARE(p.grid.cell(30, 30), QString());
    p.form->N8Click();
    for (int r = 29; r <= 31; ++r)
        p.grid.setCell(31, r, QStringLiteral("X"));
    p.form->N2Click();
    QCOMPARE(p.grid.cell(30, 30), QStringLiteral("X"));
}

void TestParamCommand::nothingElseChanges()
{
    Program p;
    QVERIFY(p.ready);
    p.grid.setCell(3, 3, QStringLiteral("M"));
    p.form->N2Click();
    p.form->Button4Click();
    QVERIFY(p.parameters(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("4")));
    // A lone "M" has no live neighbours, so the step before the command turns it into " ".
    QCOMPARE(p.grid.cell(3, 3), QStringLiteral(" ")); // committed by the step, not cleared
    QCOMPARE(p.form->MoveCount, 1);
    QCOMPARE(p.grid.DefaultColWidth(), 25);
    // Coming back from the dialog is an activation, but the start-up state is not set again.
    p.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.form.get()));
    QCOMPARE(int(p.form->MutationRate), 4);
    QCOMPARE(int(p.form->LastCol), 29);
    QCOMPARE(int(p.form->LastRow), 19);
}

// QTEST_MAIN creates the QApplication that the widgets need. The moc output is included because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestParamCommand)
#include "tst_paramcommand.moc"
