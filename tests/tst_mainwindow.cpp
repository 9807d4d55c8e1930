/*
 * Drives the main window of a Life game with Qt Test, from layout, painted colours and keyboard
 * focus to commands, start-up, exit and the move counter. Tests build their own TForm1; the first
 * showActive sets the bounds, clears the board and fills the counter box, so values read before
 * that call are those of bare construction. Where whole states matter, prepare sets one up and
 * fingerprint turns it into text, letting two windows, or one window at two moments, be compared.
 * The tests share two dialogs through the globals Form2 and Form3, which have to be set before a
 * command opens them.
 */
#include "game.h"
#include "help.h"
#include "param.h"
#include "support.h"
#include "toolkit/confirm.h"
#include "toolkit/graphics.h"
#include "toolkit/placement.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <memory>

namespace {
constexpr int Span = 31; // compared board cells: 0..30 each way, past every bound used here

// Everything a command can change, as readable lines, so that a failed comparison names the
// first differing line.
QStringList fingerprint(const TForm1 &f, const QStringList &asked = {},
                        const QStringList &modals = {})
{
    const StringGrid &g = *f.StringGrid1;
    QStringList lines;
    // The loop runs past the grid's own size on purpose. With 25 columns the last grid index is
    // 24, yet start-up writes cells up to index 25, so reading on to 30 also catches a write
    // outside the visible board.
    for (int c = 0; c < Span; ++c) {
        QStringList column;
        for (int r = 0; r < Span; ++r)
            column << g.cell(c, r);
        lines << QStringLiteral("board column %1: %2").arg(c).arg(column.join('|'));
    }
    // Memory is indexed from 0 while the printed label counts from 1: Memory[0] appears as "memory
    // column 1". Subtract one when tracing a failed line back to the array.
    for (int c = 0; c < TForm1::MemorySize; ++c) {
        QStringList column;
        for (const QString &text : f.Memory[c])
            column << text;
        lines << QStringLiteral("memory column %1: %2").arg(c + 1).arg(column.join('|'));
    }
    // Visibility is part of the state because leaving the program shows up as a hidden window. The
    // questions and modal windows can't be read from the form, so the caller passes them in; left
    // at their defaults they give the same empty lines on both sides of a comparison.
    lines << QStringLiteral("moves %1, counter '%2'").arg(f.MoveCount).arg(f.StaticText1->text())
          << QStringLiteral("bounds %1 x %2, rate %3")
                 .arg(f.LastCol)
                 .arg(f.LastRow)
                 .arg(f.MutationRate)
          << QStringLiteral("grid %1 x %2").arg(g.ColCount()).arg(g.RowCount())
          << QStringLiteral("zoom %1 / %2 / %3")
                 .arg(g.DefaultColWidth())
                 .arg(g.DefaultRowHeight())
                 .arg(g.fontHeight())
          << QStringLiteral("visible %1").arg(f.isVisible())
          << QStringLiteral("asked: %1").arg(asked.join(';'))
          << QStringLiteral("modals: %1").arg(modals.join(';'));
    return lines;
}

// A state in which every command has a visible effect of its own: a blinker (births and deaths),
// a typed "L" and "M" that only a commit turns, a non-zero move count for the clear, a memory
// that differs from the board, and Parameters fields that change the bounds.
void prepare(TForm1 &f)
{
    StringGrid &g = *f.StringGrid1;
    // A vertical bar of three in column 5, rows 4 to 6. In one step its ends (5,4) and (5,6) die
    // with one neighbour each, and (4,5) and (6,5) are born with three, so births and deaths both
    // have work to do.
    for (int r = 4; r <= 6; ++r)
        g.setCell(5, r, QStringLiteral("X"));
    g.setCell(20, 20, QStringLiteral("L"));
    g.setCell(22, 22, QStringLiteral("M"));
    // The count and the text of its box are separate state, so both are set here to agree with
    // each other.
    f.MoveCount = 4;
    f.StaticText1->setText(QStringLiteral("4"));
    for (auto &column : f.Memory)
        column.fill(QStringLiteral("m"));
    // A fixed seed makes two prepared windows draw the same mutation; with differing seeds their
    // boards could not be compared cell by cell.
    f.setMutationSeedSource([] { return 2024u; }); // its draws make two cells live
    // These fields belong to the shared Form2, not to the window passed in, so they outlast a test
    // and have to be written again before each run that relies on them. The 30 ends up as LastCol
    // 29 once the Parameters command has run.
    Form2->SpinEdit1->setText(QStringLiteral("30"));
    Form2->SpinEdit2->setText(QStringLiteral("12"));
    Form2->SpinEdit3->setText(QStringLiteral("3"));
}

// Finds the colour of dark text on a lighter ground. Smoothed glyph edges blend with the
// background, so the extreme pixel is the one that shows the undiluted text colour. The area has
// to lie inside the image and is counted in image pixels.
QColor darkest(const QImage &image, const QRect &area)
{
    // Starting from white lets the first darker pixel replace it; an area with nothing darker
    // gives white back. Among equally dark pixels the first in row order wins.
    QColor best = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(best.rgb()))
                best = image.pixelColor(x, y);
    return best;
}

// The counterpart of darkest for light text on a dark ground: it starts from black, keeps the
// pixel with the highest grey value and returns black if nothing is lighter.
QColor brightest(const QImage &image, const QRect &area)
{
    QColor best = Qt::black;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > qGray(best.rgb()))
                best = image.pixelColor(x, y);
    return best;
}
} // namespace

// Qt Test runs the private slots as tests in the order declared, with initTestCase before them and
// cleanupTestCase after them. A slot ending in _data is not a test itself: it supplies the rows
// for the slot of the same name, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void window();
    void placedOnScreen();
    void components_data();
    void components();
    void colours();
    void tabOrder();
    void menu_data();
    void menu();
    void hintsOfMenuItemsShownNowhere();
    void wiring_data();
    void wiring();
    void f5_data();
    void f5();
    void f5IgnoredWhileModal_data();
    void f5IgnoredWhileModal();
    void startUpOnce();
    void exitAnswered_data();
    void exitAnswered();
    void exitThroughTheBox_data();
    void exitThroughTheBox();
    void closingAsksNothing();
    void confirmationBoxesBelongToTheWindow_data();
    void confirmationBoxesBelongToTheWindow();
    void onlyTheClearResetsTheCounter_data();
    void onlyTheClearResetsTheCounter();

private:
    // These own the two dialogs; Form2 and Form3 are plain pointers to them. They live as long as
    // the test object, so the contents of their fields carry over from one test to the next.
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
};

// Has to come before any command that uses the dialogs: prepare writes through Form2, and the
// Parameters and About commands open Form2 and Form3.
void TestMainWindow::initTestCase()
{
    m_form2 = std::make_unique<TForm2>();
    Form2 = m_form2.get();
    m_form3 = std::make_unique<TForm3>();
    Form3 = m_form3.get();
}

// Clears the globals while the dialogs still exist. The unique_ptr members delete them later,
// together with the test object, so the globals are never left pointing at deleted forms.
void TestMainWindow::cleanupTestCase()
{
    Form2 = nullptr;
    Form3 = nullptr;
}

// Checks the window as a whole. The menu bar's height depends on style and font, so it is measured
// and added rather than written down; the client area is fixed at 510 x 428, which is the 37 of
// the tool strip plus the 391 of the grid.
void TestMainWindow::window()
{
    TForm1 f;
    QCOMPARE(f.objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Жизнь"));
    QVERIFY(showActive(f));
    // The client area is the central widget, right below the menu bar.
    const QRect bar = f.menuBar()->geometry();
    QCOMPARE(bar.topLeft(), QPoint(0, 0));
    QCOMPARE(bar.width(), 510);
    QCOMPARE(f.centralWidget()->geometry(), QRect(0, bar.height(), 510, 428));
    QCOMPARE(f.size(), QSize(510, 428 + bar.height()));
    QCOMPARE(f.palette().color(QPalette::Window), QColor(Colors::clTeal));
    QCOMPARE(f.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.font().pixelSize(), 11);
    QVERIFY(f.toolTip().isEmpty());
}

// At its stated place where the screen's available area holds it, framed as designed; moved
// inside otherwise. CTest runs this once more on a 1280 x 1024 screen scaled twice, where the
// window does not fit at 189, 61 (LIFE_SCREEN_TOO_SMALL set).
void TestMainWindow::placedOnScreen()
{
    TForm1 f;
    const QPoint stated(189, 61);
    const QRect area = f.screen()->availableGeometry();
    // The stated point is the corner of the frame, as pos() reports it for a window, so the size
    // is grown by the design frame before asking whether it fits. The window isn't shown yet and
    // has no real frame to measure.
    const QRect wanted(stated, f.size().grownBy(DesignFrame));
    const bool fits = area.contains(wanted);
    // Makes sure that the run meant for the small screen really takes the second branch below;
    // otherwise a wrongly set up screen would pass without testing any move.
    if (qEnvironmentVariableIsSet("LIFE_SCREEN_TOO_SMALL"))
        QVERIFY2(!fits, qPrintable(QStringLiteral("the screen's area %1 x %2 holds the window")
                                       .arg(area.width())
                                       .arg(area.height())));
    if (fits) {
        QCOMPARE(f.pos(), stated);
    } else {
        // QRect::right() is left + width - 1, hence the - 1 in the sums below. On an area 640 wide
        // starting at 0 it is 639; even unframed, 189 + 510 - 1 = 698 passes it, so the expected x
        // is 640 less the framed width. A direction that does fit keeps its stated coordinate,
        // because std::min then picks the first value.
        QVERIFY(f.pos() != stated);
        QVERIFY(area.contains(QRect(f.pos(), wanted.size())));
        // Moved no further than it must: against the right and bottom edges.
        QCOMPARE(f.pos().x() + wanted.width() - 1,
                 std::min(stated.x() + wanted.width() - 1, area.right()));
        QCOMPARE(f.pos().y() + wanted.height() - 1,
                 std::min(stated.y() + wanted.height() - 1, area.bottom()));
    }
    QVERIFY(showActive(f));
    QCOMPARE(f.frameGeometry().topLeft(), f.pos());
}

void TestMainWindow::components_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // in its parent
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("ownFont");   // false: the window's font
    QTest::addColumn<QString>("family"); // empty: not checked (the grid paints with its own)
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    const QString sans = QStringLiteral("MS Sans Serif");
    const QString serif = QStringLiteral("Times New Roman");
    QTest::newRow("tool strip") << "Panel1" << QRect(0, 0, 510, 37) << QString() << QString()
                                << false << sans << 11 << false;
    // The empty family switches off all font checks for this row, so its own-font flag, size 0 and
    // weight are only fillers. The grid's font is checked in colours().
    QTest::newRow("board grid") << "StringGrid1" << QRect(0, 37, 510, 391) << QString() << QString()
                                << true << QString() << 0 << false;
    QTest::newRow("counter box") << "StaticText1" << QRect(5, 7, 52, 25) << QString()
                                 << QStringLiteral("Число ходов") << true << serif << 16 << false;
    // The phase captions are the Cyrillic initials of their hints, not Latin P and C.
    QTest::newRow("births, Cyrillic Er")
        << "Button1" << QRect(71, 8, 30, 25) << QStringLiteral("\u0420")
        << QStringLiteral("Рождение") << false << sans << 11 << false;
    QTest::newRow("deaths, Cyrillic Es")
        << "Button2" << QRect(105, 8, 30, 25) << QStringLiteral("\u0421")
        << QStringLiteral("Смерть") << false << sans << 11 << false;
    QTest::newRow("commit, Cyrillic Pe")
        << "Button3" << QRect(139, 8, 30, 25) << QStringLiteral("\u041F")
        << QStringLiteral("Пересчет") << false << sans << 11 << false;
    QTest::newRow("zoom in") << "Button4" << QRect(179, 8, 30, 25) << "+"
                             << QStringLiteral("Увеличить") << true << serif << 21 << true;
    QTest::newRow("zoom out") << "Button5" << QRect(211, 8, 30, 25) << "-"
                              << QStringLiteral("Уменьшить") << true << serif << 21 << true;
    QTest::newRow("mutation") << "Button6" << QRect(250, 8, 30, 25) << "*"
                              << QStringLiteral("Мутация") << true << serif << 21 << true;
}

void TestMainWindow::components()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(bool, ownFont);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    TForm1 f;
    // Looking the widget up by object name and comparing it with the member shows that both lead
    // to the same widget, so a swapped name or pointer fails here before its geometry is compared.
    const std::map<QString, QWidget *> members = {
        {"Panel1", f.Panel1},   {"StringGrid1", f.StringGrid1}, {"StaticText1", f.StaticText1},
        {"Button1", f.Button1}, {"Button2", f.Button2},         {"Button3", f.Button3},
        {"Button4", f.Button4}, {"Button5", f.Button5},         {"Button6", f.Button6}};
    QWidget *w = f.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w, members.at(name));
    // The label has to be read before showActive, as start-up replaces its empty text with a
    // single space.
    if (auto *label = qobject_cast<QLabel *>(w)) {
        QCOMPARE(label->text(), QString()); // set by the clear at start-up, not before
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(label->frameShadow(), QFrame::Sunken);
    }
    if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), caption);
    // Geometry is compared only once the window is shown and its layout has settled.
    QVERIFY(showActive(f));
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->toolTip(), toolTip);
    if (!family.isEmpty()) {
        // WA_SetFont is set on a widget given a font of its own. It tells such a widget from one
        // that inherits the window's font, even where both would resolve to the same family and
        // size.
        QCOMPARE(w->testAttribute(Qt::WA_SetFont), ownFont);
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pixelSize(), pixelSize);
        QCOMPARE(w->font().bold(), bold);
    }
}

void TestMainWindow::colours()
{
    TForm1 f;
    QVERIFY(showActive(f));
    StringGrid &g = *f.StringGrid1;
    QCOMPARE(g.fontFamily(), QStringLiteral("Times New Roman"));
    QCOMPARE(g.fontHeight(), -19);
    QCOMPARE(g.ColCount(), 25);
    QCOMPARE(g.RowCount(), 25);
    QCOMPARE(g.DefaultColWidth(), 20);
    QCOMPARE(g.DefaultRowHeight(), 20);

    // What is painted, not just what the palettes say.
    const QImage strip = f.Panel1->grab().toImage();
    // This point lies right of the last button, which ends at x = 280, and halfway down the
    // 37-pixel strip, so bare panel is sampled. The positions used in this test assume one image
    // pixel per widget pixel.
    QCOMPARE(strip.pixelColor(300, 18), QColor(Colors::clTeal));

    // A short text leaves the right of the 52-pixel box empty: (45, 12) samples the background
    // while the search covers x from 2 to 31. The outer two pixels are left out, as the sunken
    // frame may draw light lines there.
    f.StaticText1->setText(QStringLiteral("11"));
    const QImage counter = f.StaticText1->grab().toImage();
    QCOMPARE(counter.pixelColor(45, 12), QColor(Colors::clNavy));
    QCOMPARE(brightest(counter, QRect(2, 2, 30, 21)), QColor(Colors::clWhite));

    // The straight strokes of an H give the search below pixels fully covered by the text colour.
    g.setCell(3, 3, QStringLiteral("H"));
    QCoreApplication::processEvents();
    const QImage board = g.viewport()->grab().toImage();
    const QRect empty = g.cellRect(2, 2);
    QCOMPARE(board.pixelColor(empty.center()), Colors::clInfoBk());
    // Column 0 is painted as a header in the button colour, unlike the cells of the board proper.
    QCOMPARE(board.pixelColor(g.cellRect(0, 2).center()), Colors::clBtnFace());
    QCOMPARE(darkest(board, g.cellRect(3, 3)), QColor(Colors::clNavy));
}

void TestMainWindow::tabOrder()
{
    TForm1 f;
    QVERIFY(showActive(f));
    QCOMPARE(QApplication::focusWidget(), f.StringGrid1);
    // Focus starts on the grid, so seven presses of Tab pass the six buttons and end on the grid
    // again, which proves that the cycle closes. The first press also shows that the grid lets Tab
    // out instead of moving between cells.
    const QList<QWidget *> cycle = {f.Button1, f.Button2, f.Button3,    f.Button4,
                                    f.Button5, f.Button6, f.StringGrid1};
    for (QWidget *next : cycle) {
        // The key goes to whichever widget has the focus now, so each step builds on the one
        // before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestMainWindow::menu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onBar"); // otherwise in the "Память" drop-down
    // Position among the actions of the menu bar or of the drop-down, whichever the row's onBar
    // selects; both count from 0.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("Parameters") << "N1" << true << 0 << QStringLiteral("Параметры")
                                << QKeySequence();
    QTest::newRow("memory drop-down")
        << "N4" << true << 1 << QStringLiteral("Память") << QKeySequence();
    QTest::newRow("memory clear") << "N5" << false << 0 << QStringLiteral("Очистить")
                                  << QKeySequence();
    QTest::newRow("memory write") << "N6" << false << 1 << QStringLiteral("Записать")
                                  << QKeySequence();
    QTest::newRow("memory read") << "N7" << false << 2 << QStringLiteral("Прочитать")
                                 << QKeySequence();
    QTest::newRow("board clear") << "N8" << true << 2 << QStringLiteral("Очистить")
                                 << QKeySequence();
    QTest::newRow("step, plain F5")
        << "N2" << true << 3 << QStringLiteral("Пересчет (F5)") << QKeySequence(Qt::Key_F5);
    QTest::newRow("about") << "N9" << true << 4 << QStringLiteral("Программа") << QKeySequence();
    QTest::newRow("exit") << "N3" << true << 5 << QStringLiteral("Выход") << QKeySequence();
}

void TestMainWindow::menu()
{
    QFETCH(QString, name);
    QFETCH(bool, onBar);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    TForm1 f;
    QMenuBar *bar = f.menuBar();
    QVERIFY(!bar->isNativeMenuBar());
    // The rows name nine items, six on the bar and three in the drop-down. Fixing both counts
    // makes an added item fail as well, which looking up the known ones would not show.
    QCOMPARE(bar->actions().size(), 6);
    QCOMPARE(f.MemoryMenu->actions().size(), 3);
    QCOMPARE(f.N4->menu(), f.MemoryMenu);

    auto *action = f.findChild<QAction *>(name);
    QVERIFY(action);
    const QList<QAction *> place = onBar ? bar->actions() : f.MemoryMenu->actions();
    // value() gives a null pointer for an index past the end, so a missing item fails the
    // comparison instead of reading outside the list.
    QCOMPARE(place.value(index), action);
    QCOMPARE(action->text(), caption); // no accelerator mark either
    QCOMPARE(action->shortcut(), shortcut);
    // shortcut() returns only the first key sequence; the count rules out a second one.
    QCOMPARE(action->shortcuts().size(), shortcut.isEmpty() ? 0 : 1);
}

// The hints of "Пересчет (F5)" and "Выход" are kept with the items, and no other item has one;
// with no status line nothing shows them (the menu bar shows no tooltips of its actions either).
void TestMainWindow::hintsOfMenuItemsShownNowhere()
{
    TForm1 f;
    QVERIFY(showActive(f));
    // Searched with findChild because QMainWindow::statusBar() creates a status bar when there is
    // none, and the test would then find what it had made itself.
    QVERIFY(!f.findChild<QStatusBar *>());
    const std::map<QString, QString> hints = {{"N2", QStringLiteral("F5")},
                                              {"N3", QStringLiteral("Зыкрыть программу")}};
    for (int i = 1; i <= 9; ++i) {
        const QString name = QStringLiteral("N%1").arg(i);
        const auto *action = f.findChild<QAction *>(name);
        QVERIFY(action);
        const auto hint = hints.find(name);
        QCOMPARE(action->statusTip(), hint == hints.end() ? QString() : hint->second);
    }

    // The tool strip's hints do show as tooltips.
    const QPoint inButton(10, 10);
    // The tooltip event is sent by hand, so the test needs neither a real mouse nor the hover
    // delay. The point has to be inside the 30 x 25 button.
    QHelpEvent onButton(QEvent::ToolTip, inButton, f.Button1->mapToGlobal(inButton));
    QApplication::sendEvent(f.Button1, &onButton);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Рождение"));
    // The tip is application-wide and may take a moment to vanish; waiting for that keeps it out
    // of the tests that follow.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

// Pairs each source with the slot it should reach. The item that opens the memory drop-down has no
// row, since the drop-down is all it offers.
void TestMainWindow::wiring_data()
{
    QTest::addColumn<QString>("source"); // an action or a button
    QTest::addColumn<QByteArray>("handler");
    QTest::newRow("N1 Parameters") << "N1" << QByteArray("N1Click");
    QTest::newRow("N5 memory clear") << "N5" << QByteArray("N5Click");
    QTest::newRow("N6 memory write") << "N6" << QByteArray("N6Click");
    QTest::newRow("N7 memory read") << "N7" << QByteArray("N7Click");
    QTest::newRow("N8 board clear") << "N8" << QByteArray("N8Click");
    QTest::newRow("N2 step") << "N2" << QByteArray("N2Click");
    QTest::newRow("N9 about") << "N9" << QByteArray("N9Click");
    QTest::newRow("N3 exit") << "N3" << QByteArray("N3Click");
    QTest::newRow("Button1 births") << "Button1" << QByteArray("Button1Click");
    QTest::newRow("Button2 deaths") << "Button2" << QByteArray("Button2Click");
    QTest::newRow("Button3 commit") << "Button3" << QByteArray("Button3Click");
    QTest::newRow("Button4 zoom in") << "Button4" << QByteArray("Button4Click");
    QTest::newRow("Button5 zoom out") << "Button5" << QByteArray("Button5Click");
    QTest::newRow("Button6 mutation") << "Button6" << QByteArray("Button6Click");
}

// Each source must do exactly what its handler does, called directly on a twin window in the
// same state; the prepared state makes every handler's effect differ from all the others'.
void TestMainWindow::wiring()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, handler);
    // Answers the confirmation questions with Yes and records their texts. It stays in place for
    // both windows, so the two runs meet the same answers.
    ConfirmAnswers yes(QMessageBox::Yes);

    TForm1 twin;
    QVERIFY(showActive(twin));
    prepare(twin);
    const QStringList before = fingerprint(twin);
    // The handler is called by name, which works only for methods known to Qt's meta-object
    // system; invokeMethod returns false for others. The run reports which modal window opened,
    // and for a command such as About that is the only visible effect.
    const ModalRun direct = runModal([&] {
        QVERIFY(QMetaObject::invokeMethod(&twin, handler.constData()));
        QCoreApplication::processEvents();
    });
    const QStringList expected = fingerprint(twin, yes.questions, {direct.window});
    // Emptied so that the second run records its own questions only; otherwise the first run's
    // would be listed again and the comparison would fail.
    yes.questions.clear();

    TForm1 f;
    QVERIFY(showActive(f));
    // Prepared afresh, because the fields set here are shared and the first run may have changed
    // them.
    prepare(f);
    // A name belongs to either an action or a button, so one of the two lookups gives null and
    // decides between trigger() and click() below.
    auto *action = f.findChild<QAction *>(source);
    auto *button = f.findChild<QPushButton *>(source);
    QVERIFY(action || button);
    const ModalRun wired = runModal([&] {
        if (action)
            action->trigger();
        else
            button->click();
        QCoreApplication::processEvents();
    });
    const QStringList actual = fingerprint(f, yes.questions, {wired.window});
    // Guards the comparison after it: if the handler had no effect in this state, a source
    // connected to nothing would match just as well.
    QVERIFY(expected != before);
    QCOMPARE(actual, expected);
}

void TestMainWindow::f5_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("focus on the grid") << "grid";
    QTest::newRow("focus on a button") << "button";
    QTest::newRow("editor open on a typed X") << "editor";
}

void TestMainWindow::f5()
{
    QFETCH(QString, focus);
    // The reference is a window stepped once through its menu item. F5 has to leave the second
    // window in exactly the same state, wherever the focus is.
    TForm1 clicked;
    QVERIFY(showActive(clicked));
    for (int r = 4; r <= 6; ++r)
        clicked.StringGrid1->setCell(5, r, QStringLiteral("X"));
    clicked.N2->trigger();

    TForm1 f;
    QVERIFY(showActive(f));
    StringGrid &g = *f.StringGrid1;
    g.setCell(5, 4, QStringLiteral("X"));
    g.setCell(5, 5, QStringLiteral("X"));
    if (focus == "editor") {
        // The third live cell is typed instead of set, so it reaches the step only if the text in
        // the open editor counts. Equal fingerprints further down prove that it does.
        g.setCurrentCell(5, 6);
        QTest::keyClick(&g, 'X');
        QVERIFY(g.isEditing());
        QCOMPARE(QApplication::focusWidget(), g.editor());
    } else {
        g.setCell(5, 6, QStringLiteral("X"));
        if (focus == "button") {
            f.Button6->setFocus();
            QCOMPARE(QApplication::focusWidget(), f.Button6);
        }
    }
    // Sent to the focused widget, as a real key press would be; in the editor row the shortcut
    // therefore has to win over the line edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(fingerprint(f), fingerprint(clicked));
    QCOMPARE(f.StaticText1->text(), QStringLiteral("1"));
    // The edited cell (5,6) is the lower end of the bar. With (5,5) as its only live neighbour it
    // dies in the step, so the open editor has to change from X to a space.
    if (focus == "editor") {
        QVERIFY(g.isEditing());
        QCOMPARE(g.editor()->text(), QStringLiteral(" "));
        // The step's new text is selected: an X typed now makes the cell live, not " X".
        QTest::keyClick(g.editor(), 'X');
        QCOMPARE(g.cell(5, 6), QStringLiteral("X"));
    }
}

void TestMainWindow::f5IgnoredWhileModal_data()
{
    // No answers are hooked in here, so the two question rows open real message boxes.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("Parameters") << QByteArray("N1Click") << "Form2";
    QTest::newRow("About") << QByteArray("N9Click") << "Form3";
    QTest::newRow("memory clear question") << QByteArray("N5Click") << "QMessageBox";
    QTest::newRow("exit question") << QByteArray("N3Click") << "QMessageBox";
}

void TestMainWindow::f5IgnoredWhileModal()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, window);
    TForm1 f;
    QVERIFY(showActive(f));
    const ModalRun run = runModal(
        [&] { QVERIFY(QMetaObject::invokeMethod(&f, command.constData())); },
        [](QWidget *modal) {
            // If no widget inside the modal window has the focus, the key goes to the window
            // itself, so F5 is pressed in every row.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal,
                            Qt::Key_F5);
        });
    QCOMPARE(run.window, window);
    QVERIFY(run.active);
    QCOMPARE(f.MoveCount, 0);
    // A single space is what start-up puts into the box; a step would have made it "1".
    QCOMPARE(f.StaticText1->text(), QStringLiteral(" "));
    // The activation comes back to the main window once the modal one has closed, and F5
    // steps again.
    QTRY_VERIFY(f.isActiveWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(f.StaticText1->text(), QStringLiteral("1"));
}

void TestMainWindow::startUpOnce()
{
    TForm1 f;
    StringGrid &g = *f.StringGrid1;
    // Until the window is first shown the bounds and the rate are 0 and the texts are empty, which
    // proves that the values seen later come from start-up and not from construction.
    QCOMPARE(f.LastCol, 0);
    QCOMPARE(f.MutationRate, 0);
    QCOMPARE(f.StaticText1->text(), QString());
    QCOMPARE(g.cell(1, 1), QString());
    // Start-up leaves the grid's size, the zoom and the memory alone.
    g.setColCount(30);
    g.setDefaultColWidth(15);
    f.Memory[3][3] = QStringLiteral("k");

    QVERIFY(showActive(f));
    QCOMPARE(f.MutationRate, 7);
    QCOMPARE(f.MoveCount, 0);
    QCOMPARE(f.LastCol, 25);
    QCOMPARE(f.LastRow, 25);
    QCOMPARE(f.StaticText1->text(), QStringLiteral(" "));
    // The clear fills cells up to the bound of 25 with a space. Cell (26, 1) stays empty although
    // the grid now has 30 columns, so it is LastCol and not the grid's size that limits the clear.
    QCOMPARE(g.cell(1, 1), QStringLiteral(" "));
    QCOMPARE(g.cell(25, 25), QStringLiteral(" "));
    QCOMPARE(g.cell(26, 1), QString());
    QCOMPARE(g.ColCount(), 30);
    QCOMPARE(g.RowCount(), 25);
    QCOMPARE(g.DefaultColWidth(), 15);
    QCOMPARE(f.Memory[3][3], QStringLiteral("k"));

    // Each value differs from its start-up one, 9 against 25 for LastCol for example, so a second
    // start-up would change the fingerprint.
    f.LastCol = 9;
    f.LastRow = 12;
    f.MutationRate = 3;
    f.MoveCount = 5;
    g.setCell(3, 3, QStringLiteral("X"));
    const QStringList before = fingerprint(f);
    // Another window takes the activation away, and the main window then gets it back without
    // having been closed: the case in which start-up must not run again.
    QWidget other;
    QVERIFY(showActive(other));
    QVERIFY(!f.isActiveWindow());
    QVERIFY(showActive(f));
    QCOMPARE(fingerprint(f), before);
}

void TestMainWindow::exitAnswered_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Yes ends") << QMessageBox::Yes << true;
    QTest::newRow("No goes on") << QMessageBox::No << false;
    // Cancel stands for a box closed without an answer and has to count as a No.
    QTest::newRow("closed box goes on") << QMessageBox::Cancel << false;
}

void TestMainWindow::exitAnswered()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, ends);
    TForm1 f;
    QVERIFY(showActive(f));
    f.StringGrid1->setCell(4, 4, QStringLiteral("X"));
    // One step brings the counter to 1, so a No that wrongly reset the game would show up in the
    // comparison with the state before.
    f.N2->trigger();
    const QStringList before = fingerprint(f);
    ConfirmAnswers hook(answer);
    f.N3->trigger();
    QCOMPARE(hook.questions, QStringList{QStringLiteral("Хотите выйти?")});
    // Ending is observed through visibility: after a Yes the window is hidden, while the object
    // itself lives on until the end of the test.
    QCOMPARE(f.isVisible(), !ends);
    if (!ends)
        QCOMPARE(fingerprint(f), before);
}

void TestMainWindow::exitThroughTheBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Escape goes on") << int(Qt::Key_Escape) << false;
    // Enter is pressed without moving the focus first, so this row also fixes Yes as the button
    // that Enter activates.
    QTest::newRow("Enter ends") << int(Qt::Key_Return) << true;
}

void TestMainWindow::exitThroughTheBox()
{
    QFETCH(int, key);
    QFETCH(bool, ends);
    TForm1 f;
    QVERIFY(showActive(f));
    f.LastCol = 9; // a restart of the start-up state would show here
    const QStringList before = fingerprint(f);
    QString text;
    // With no hooked answer the real box opens. The second function runs while it is open, notes
    // its text and presses the key; the checks wait until the box has closed.
    const ModalRun run = runModal([&] { f.N3->trigger(); },
                                  [&](QWidget *modal) {
                                      if (auto *box = qobject_cast<QMessageBox *>(modal))
                                          text = box->text();
                                      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
                                  });
    QVERIFY(run.active);
    QVERIFY(run.closedByScript);
    QCOMPARE(text, QStringLiteral("Хотите выйти?"));
    QCOMPARE(f.isVisible(), !ends);
    if (!ends) {
        QTRY_VERIFY(f.isActiveWindow());
        QCOMPARE(fingerprint(f), before);
    }
}

void TestMainWindow::closingAsksNothing()
{
    TForm1 f;
    QVERIFY(showActive(f));
    // Hooked with No, so that a question asked on closing would be recorded instead of stopping
    // the test at an open box.
    ConfirmAnswers hook(QMessageBox::No);
    QVERIFY(f.close());
    QVERIFY(!f.isVisible());
    QVERIFY(hook.questions.isEmpty());
}

void TestMainWindow::confirmationBoxesBelongToTheWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("Выход") << QStringLiteral("N3");
    QTest::newRow("Память / Очистить") << QStringLiteral("N5");
}

// The box is the main window's own: a dialog of that parent, transient for it, so that a window
// manager gives it no task-bar entry of its own and keeps it above the window.
void TestMainWindow::confirmationBoxesBelongToTheWindow()
{
    QFETCH(QString, item);
    TForm1 f;
    QVERIFY(showActive(f));
    // Noted while the box is open and compared after it has gone. That works because both pointers
    // should refer to the main window, which outlives the box.
    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
    QString title;
    const ModalRun run = runModal([&] { f.findChild<QAction *>(item)->trigger(); },
                                  [&](QWidget *modal) {
                                      parent = modal->parentWidget();
                                      transientParent = modal->windowHandle()->transientParent();
                                      title = modal->windowTitle();
                                      // No closes the box without carrying out the command, so
                                      // even the exit row can expect the window to be visible at
                                      // the end.
                                      if (auto *box = qobject_cast<QMessageBox *>(modal))
                                          box->button(QMessageBox::No)->click();
                                  });
    QVERIFY(run.active);
    QVERIFY(run.closedByScript);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(parent, &f);
    QCOMPARE(transientParent, f.windowHandle());
    QVERIFY(f.isVisible());
}

void TestMainWindow::onlyTheClearResetsTheCounter_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("moves"); // MoveCount afterwards; the counter box follows it
    QTest::newRow("births") << QByteArray("Button1Click") << 37;
    QTest::newRow("deaths") << QByteArray("Button2Click") << 37;
    QTest::newRow("commit") << QByteArray("Button3Click") << 37;
    QTest::newRow("zoom in") << QByteArray("Button4Click") << 37;
    QTest::newRow("zoom out") << QByteArray("Button5Click") << 37;
    QTest::newRow("mutation") << QByteArray("Button6Click") << 37;
    QTest::newRow("memory write") << QByteArray("N6Click") << 37;
    QTest::newRow("memory read") << QByteArray("N7Click") << 37;
    QTest::newRow("memory clear") << QByteArray("N5Click") << 37;
    QTest::newRow("Parameters") << QByteArray("N1Click") << 37;
    QTest::newRow("About") << QByteArray("N9Click") << 37;
    // The loop in the test takes 37 steps first, so one more gives 38, while the clear brings the
    // count to 0 whatever came before.
    QTest::newRow("step") << QByteArray("N2Click") << 38;
    QTest::newRow("board clear") << QByteArray("N8Click") << 0;
}

// After many steps, every command but the clear leaves the move counter and its box alone (the
// step adds its one); the clear resets both.
void TestMainWindow::onlyTheClearResetsTheCounter()
{
    QFETCH(QByteArray, command);
    QFETCH(int, moves);
    TForm1 f;
    QVERIFY(showActive(f));
    prepare(f);
    // prepare leaves the count at 4; without this reset the 37 steps would end at 41.
    f.MoveCount = 0;
    for (int i = 0; i < 37; ++i)
        f.N2->trigger();
    QCOMPARE(f.StaticText1->text(), QStringLiteral("37"));
    ConfirmAnswers yes(QMessageBox::Yes);
    // Covers both kinds of command: those that open a dialog are run to its end, and questions are
    // met by the hooked Yes.
    runModal([&] { QVERIFY(QMetaObject::invokeMethod(&f, command.constData())); });
    QCOMPARE(f.MoveCount, moves);
    // A count of zero is shown as a single space, not as "0".
    QCOMPARE(f.StaticText1->text(), moves == 0 ? QStringLiteral(" ") : QString::number(moves));
    // The Parameters command turns the prepared 30 into LastCol 29; after the other commands it is
    // still the 25 set at start-up.
    QCOMPARE(f.LastCol, command == "N1Click" ? 29 : 25); // the command did run
}

// Supplies main(), which creates the QApplication before the test object, as widgets can't exist
// without one. The moc output is included after it because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
