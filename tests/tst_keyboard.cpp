// The program from the keyboard alone: the menu bar's keyboard mode (F10, a lone Alt), its
// commands run by Enter as by a click, the focus going back to the board, Enter on the tool
// strip's buttons, and the focus mark of the push buttons, all under the style the program
// installs at start-up.

#include "game.h"
#include "help.h"
#include "param.h"
#include "program.h"
#include "support.h"
#include "toolkit/programstyle.h"
#include "toolkit/stringgrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
enum class Enter
{
    F10,
    LoneAlt
};

void enterKeyboardMode(Enter how)
{
    QWidget *target = QApplication::focusWidget();
    if (how == Enter::F10) {
        QTest::keyClick(target, Qt::Key_F10);
    } else {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(target, Qt::Key_Alt, Qt::AltModifier);
    }
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target, k, modifiers);
}

// Pixels of the bar item drawn in the highlight colour: the look of the open item.
int litPixels(QMenuBar *bar, QAction *item)
{
    const QImage image = bar->grab().toImage();
    const QRect area = bar->actionGeometry(item);
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lit += (image.pixel(x, y) & 0xffffff) == (highlight & 0xffffff);
    return lit;
}

// The bar items that are drawn highlighted, by object name.
QStringList litItems(QMenuBar *bar)
{
    QStringList lit;
    for (QAction *item : bar->actions()) {
        const QRect area = bar->actionGeometry(item);
        if (litPixels(bar, item) > area.width() * area.height() / 2)
            lit << item->objectName();
    }
    return lit;
}

// The current cell as the grid draws it.
QImage currentCell(const StringGrid &grid)
{
    return grid.viewport()
        ->grab(grid.cellRect(grid.currentCol(), grid.currentRow()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Everything a menu command can change or show, as lines.
QStringList outcome(const TForm1 &f, const ModalRun &run, const QStringList &asked)
{
    QStringList lines;
    for (int c = 1; c <= 12; ++c) {
        QStringList column;
        for (int r = 1; r <= 12; ++r)
            column << f.StringGrid1->cell(c, r);
        lines << QStringLiteral("column %1: %2").arg(c).arg(column.join('|'));
    }
    lines << QStringLiteral("memory %1 %2").arg(f.Memory[4][4], f.Memory[0][0])
          << QStringLiteral("moves %1, counter '%2'").arg(f.MoveCount).arg(f.StaticText1->text())
          << QStringLiteral("bounds %1 x %2, rate %3")
                 .arg(f.LastCol)
                 .arg(f.LastRow)
                 .arg(f.MutationRate)
          << QStringLiteral("grid %1 x %2")
                 .arg(f.StringGrid1->ColCount())
                 .arg(f.StringGrid1->RowCount())
          << QStringLiteral("modal '%1'").arg(run.window)
          << QStringLiteral("asked: %1").arg(asked.join(';'));
    return lines;
}

// A border of the widget's image drawn wholly in the colour.
bool framed(const QImage &image, QRgb colour)
{
    const int w = image.width();
    const int h = image.height();
    for (int x = 0; x < w; ++x)
        if (image.pixel(x, 0) != colour || image.pixel(x, h - 1) != colour)
            return false;
    for (int y = 0; y < h; ++y)
        if (image.pixel(0, y) != colour || image.pixel(w - 1, y) != colour)
            return false;
    return true;
}

// Pixels of the colour along the top and bottom line `inset` pixels inside the image, clear of
// the corners; a dotted line has every other one.
int dotsAlong(const QImage &image, int inset, QRgb colour)
{
    int dots = 0;
    for (int x = inset + 1; x < image.width() - inset - 1; ++x)
        dots += (image.pixel(x, inset) == colour) +
                (image.pixel(x, image.height() - 1 - inset) == colour);
    return dots;
}
} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuBarKeyboardMode_data();
    void menuBarKeyboardMode();
    void keysOpenTheMemoryMenu_data();
    void keysOpenTheMemoryMenu();
    void enterRunsTheCommandAsAClickDoes_data();
    void enterRunsTheCommandAsAClickDoes();
    void cellEditorStaysOpenAcrossTheMenuBar_data();
    void cellEditorStaysOpenAcrossTheMenuBar();

    void toolStripButtonsTakeEnter_data();
    void toolStripButtonsTakeEnter();
    void focusedButtonsAreMarked_data();
    void focusedButtonsAreMarked();

private:
    std::unique_ptr<ParametersDialog> m_form2;
    std::unique_ptr<TForm3> m_form3;
};

void TestKeyboard::initTestCase()
{
    QVERIFY(qobject_cast<ProgramStyle *>(QApplication::style()));
}

void TestKeyboard::init()
{
    m_form2 = std::make_unique<ParametersDialog>();
    m_form3 = std::make_unique<TForm3>();
    Form3 = m_form3.get();
}

void TestKeyboard::cleanup()
{
    Form3 = nullptr;
    m_form3.reset();
    m_form2.reset();
}

void TestKeyboard::menuBarKeyboardMode_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("F10") << int(Enter::F10);
    QTest::newRow("a lone Alt") << int(Enter::LoneAlt);
}

void TestKeyboard::menuBarKeyboardMode()
{
    QFETCH(int, how);
    TForm1 f;
    QVERIFY(showActive(f));
    QMenuBar *bar = f.menuBar();
    StringGrid *grid = f.StringGrid1;
    grid->setCurrentCell(3, 4);
    QVERIFY(grid->hasFocus());
    const QImage framedCell = currentCell(*grid);
    QCOMPARE(litItems(bar), QStringList());

    enterKeyboardMode(Enter(how));
    QVERIFY(bar->hasFocus());
    QCOMPARE(bar->activeAction(), f.N1);
    QCOMPARE(litItems(bar), QStringList{QStringLiteral("N1")});
    QVERIFY(currentCell(*grid) != framedCell); // the grid without the focus shows it

    const QList<std::pair<Qt::Key, QString>> moves = {
        {Qt::Key_Right, QStringLiteral("N4")}, {Qt::Key_Right, QStringLiteral("N8")},
        {Qt::Key_Right, QStringLiteral("N2")}, {Qt::Key_Left, QStringLiteral("N8")},
        {Qt::Key_Left, QStringLiteral("N4")},  {Qt::Key_Left, QStringLiteral("N1")},
        {Qt::Key_Left, QStringLiteral("N3")},  {Qt::Key_Right, QStringLiteral("N1")},
    };
    for (const auto &[k, item] : moves) {
        key(k);
        QCOMPARE(bar->activeAction()->objectName(), item);
        QCOMPARE(litItems(bar), QStringList{item});
        QVERIFY(!QApplication::activePopupWidget());
    }

    key(Qt::Key_Escape);
    QVERIFY(!bar->hasFocus());
    QVERIFY(grid->hasFocus());
    QVERIFY(!bar->activeAction());
    QCOMPARE(litItems(bar), QStringList());
    QCOMPARE(currentCell(*grid), framedCell);
    QCOMPARE(grid->currentCol(), 3);
    QCOMPARE(grid->currentRow(), 4);
}

void TestKeyboard::keysOpenTheMemoryMenu_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// The drop-down opens on its first item; Escape closes it back to the bar, a second Escape
// leaves the bar.
void TestKeyboard::keysOpenTheMemoryMenu()
{
    QFETCH(int, open);
    QFETCH(int, modifiers);
    TForm1 f;
    QVERIFY(showActive(f));
    enterKeyboardMode(Enter::F10);
    key(Qt::Key_Right);
    QCOMPARE(f.menuBar()->activeAction(), f.N4);
    key(Qt::Key(open), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::activePopupWidget(), f.MemoryMenu);
    QCOMPARE(f.MemoryMenu->activeAction(), f.N5);
    key(Qt::Key_Down);
    QCOMPARE(f.MemoryMenu->activeAction(), f.N6);

    key(Qt::Key_Escape);
    QTRY_VERIFY(!f.MemoryMenu->isVisible());
    QVERIFY(f.menuBar()->hasFocus());
    QCOMPARE(f.menuBar()->activeAction(), f.N4);
    QCOMPARE(litItems(f.menuBar()), QStringList{QStringLiteral("N4")});
    key(Qt::Key_Escape);
    QVERIFY(f.StringGrid1->hasFocus());
    QCOMPARE(litItems(f.menuBar()), QStringList());
}

void TestKeyboard::enterRunsTheCommandAsAClickDoes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("rights"); // Right presses on the bar from "Параметры"
    QTest::addColumn<int>("downs");  // Down presses that open "Память" and walk it; 0: none
    QTest::addColumn<int>("answer"); // of the confirmation box
    QTest::newRow("Параметры") << QStringLiteral("N1") << 0 << 0 << int(QMessageBox::Yes);
    QTest::newRow("Память / Очистить, Yes")
        << QStringLiteral("N5") << 1 << 1 << int(QMessageBox::Yes);
    QTest::newRow("Память / Записать") << QStringLiteral("N6") << 1 << 2 << int(QMessageBox::Yes);
    QTest::newRow("Память / Прочитать") << QStringLiteral("N7") << 1 << 3 << int(QMessageBox::Yes);
    QTest::newRow("Очистить") << QStringLiteral("N8") << 2 << 0 << int(QMessageBox::Yes);
    QTest::newRow("Пересчет (F5)") << QStringLiteral("N2") << 3 << 0 << int(QMessageBox::Yes);
    QTest::newRow("Программа") << QStringLiteral("N9") << 4 << 0 << int(QMessageBox::Yes);
    QTest::newRow("Выход, No") << QStringLiteral("N3") << 5 << 0 << int(QMessageBox::No);
}

// The same command run by the keys on one window and by the mouse on another leaves both in the
// same state; after the keys, the board has the focus again, dialogs or not.
void TestKeyboard::enterRunsTheCommandAsAClickDoes()
{
    QFETCH(QString, item);
    QFETCH(int, rights);
    QFETCH(int, downs);
    QFETCH(int, answer);

    const auto prepare = [](TForm1 &f) {
        for (int r = 4; r <= 6; ++r)
            f.StringGrid1->setCell(5, r, QStringLiteral("X"));
        f.StringGrid1->setCell(1, 1, QStringLiteral("M"));
        f.MoveCount = 4;
        f.StaticText1->setText(QStringLiteral("4"));
        f.Memory[4][4] = QStringLiteral("m");
        f.Memory[0][0] = QStringLiteral("m");
        Form2->SpinEdit1->setText(QStringLiteral("12"));
        Form2->SpinEdit2->setText(QStringLiteral("11"));
        Form2->SpinEdit3->setText(QStringLiteral("3"));
    };

    QStringList byKeys;
    {
        TForm1 f;
        QVERIFY(showActive(f));
        prepare(f);
        ConfirmAnswers confirm{QMessageBox::StandardButton(answer)};
        QSignalSpy triggered(f.findChild<QAction *>(item), &QAction::triggered);
        const ModalRun run = runModal([&] {
            enterKeyboardMode(Enter::F10);
            for (int i = 0; i < rights; ++i)
                key(Qt::Key_Right);
            for (int i = 0; i < downs; ++i)
                key(Qt::Key_Down);
            key(Qt::Key_Return);
        });
        QCOMPARE(triggered.size(), 1);
        QVERIFY(!run.timedOut);
        QVERIFY(waitUntil([&] { return f.isActiveWindow(); }));
        QVERIFY(waitUntil([&] { return f.StringGrid1->hasFocus(); }));
        QVERIFY(!f.menuBar()->activeAction());
        QVERIFY(!f.MemoryMenu->isVisible());
        byKeys = outcome(f, run, confirm.questions);
    }

    QStringList byMouse;
    {
        TForm1 f;
        QVERIFY(showActive(f));
        prepare(f);
        ConfirmAnswers confirm{QMessageBox::StandardButton(answer)};
        auto *action = f.findChild<QAction *>(item);
        const ModalRun run = runModal([&] {
            QMenuBar *bar = f.menuBar();
            if (downs == 0) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
                return;
            }
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(f.N4).center());
            QTRY_VERIFY(f.MemoryMenu->isVisible());
            QTest::mouseClick(f.MemoryMenu, Qt::LeftButton, {},
                              f.MemoryMenu->actionGeometry(action).center());
        });
        byMouse = outcome(f, run, confirm.questions);
    }
    QCOMPARE(byKeys, byMouse);
}

void TestKeyboard::cellEditorStaysOpenAcrossTheMenuBar_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("open"); // the editor afterwards
    // f: F10, a: a lone Alt, r: Right, d: Down, e: Escape, m: a click on "Память",
    // 9: Enter on "Программа", its window then closed, b: a click on the button "+".
    QTest::newRow("F10, Escape") << "fe" << true;
    QTest::newRow("a lone Alt, Escape") << "ae" << true;
    QTest::newRow("F10, Память opened and closed, Escape") << "frdee" << true;
    QTest::newRow("F10, Программа run, its window closed") << "f9" << true;
    QTest::newRow("mouse: a click on Память, Escape twice") << "mee" << true;
    QTest::newRow("F10, then a click on a tool strip button") << "fb" << false;
}

// The menu bar's keyboard mode takes the focus for a while, as a menu opened by the mouse does:
// a cell editor open meanwhile stays open with its text and caret, and gets the focus back, so
// the next key goes on with the text. Another control taking the focus closes it.
void TestKeyboard::cellEditorStaysOpenAcrossTheMenuBar()
{
    QFETCH(QString, steps);
    QFETCH(bool, open);
    TForm1 f;
    QVERIFY(showActive(f));
    StringGrid *grid = f.StringGrid1;
    grid->setCurrentCell(3, 4);
    QTest::keyClick(grid, 'a');
    QVERIFY(grid->isEditing());
    QWidget *editor = grid->editor();
    QCOMPARE(QApplication::focusWidget(), editor);

    QMenuBar *bar = f.menuBar();
    for (const QChar step : std::as_const(steps)) {
        switch (step.toLatin1()) {
        case 'f':
            enterKeyboardMode(Enter::F10);
            QVERIFY(bar->hasFocus());
            break;
        case 'a':
            enterKeyboardMode(Enter::LoneAlt);
            QVERIFY(bar->hasFocus());
            break;
        case 'r':
            key(Qt::Key_Right);
            break;
        case 'd':
            key(Qt::Key_Down);
            QTRY_VERIFY(f.MemoryMenu->isVisible());
            break;
        case 'e':
            key(Qt::Key_Escape);
            break;
        case 'm':
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(f.N4).center());
            QTRY_VERIFY(f.MemoryMenu->isVisible());
            break;
        case '9': {
            for (int i = 0; i < 4; ++i)
                key(Qt::Key_Right);
            QCOMPARE(bar->activeAction(), f.N9);
            const ModalRun run = runModal([] { key(Qt::Key_Return); });
            QCOMPARE(run.window, QStringLiteral("Form3"));
            QVERIFY(!run.timedOut);
            QVERIFY(waitUntil([&] { return f.isActiveWindow(); }));
            break;
        }
        case 'b':
            QTest::mouseClick(f.Button4, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(QApplication::focusWidget(), f.Button4);
            break;
        default:
            QFAIL("unknown step");
        }
        QVERIFY2(grid->isEditing() || !open, qPrintable(QStringLiteral("closed at ") + step));
    }
    QVERIFY(!f.MemoryMenu->isVisible());
    QVERIFY(!bar->activeAction());
    QCOMPARE(grid->isEditing(), open);
    QCOMPARE(grid->cell(3, 4), QStringLiteral("a"));
    if (!open)
        return;
    QVERIFY(waitUntil([&] { return editor->hasFocus(); }));
    QCOMPARE(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, 'b');
    QCOMPARE(grid->cell(3, 4), QStringLiteral("ab"));
    QVERIFY(grid->isEditing());
}

void TestKeyboard::toolStripButtonsTakeEnter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ret = Qt::Key_Return;
    const int none = Qt::NoModifier;
    QTest::newRow("Р, Return") << 1 << ret << none;
    QTest::newRow("С, Return") << 2 << ret << none;
    QTest::newRow("П, Return") << 3 << ret << none;
    QTest::newRow("+, Return") << 4 << ret << none;
    QTest::newRow("-, Return") << 5 << ret << none;
    QTest::newRow("*, Return") << 6 << ret << none;
    QTest::newRow("Р, keypad Enter") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("+, keypad Enter") << 4 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("*, Space") << 6 << int(Qt::Key_Space) << none;
}

// Reached by Tab from the board, a tool strip button takes Enter as it takes Space.
void TestKeyboard::toolStripButtonsTakeEnter()
{
    QFETCH(int, index);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TForm1 f;
    QVERIFY(showActive(f));
    QPushButton *buttons[] = {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5, f.Button6};
    for (int i = 0; i < index; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QPushButton *button = buttons[index - 1];
    QCOMPARE(QApplication::focusWidget(), button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(QApplication::focusWidget(), button);
}

void TestKeyboard::focusedButtonsAreMarked_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("tool strip button +") << QStringLiteral("Form1/Button4");
    QTest::newRow("tool strip button Р") << QStringLiteral("Form1/Button1");
    QTest::newRow("OK") << QStringLiteral("Form2/Button1");
    QTest::newRow("Закрыть") << QStringLiteral("Form3/Button1");
}

// The focused push button carries a dark frame all round and a dotted rectangle inside its
// face; without the focus it has neither.
void TestKeyboard::focusedButtonsAreMarked()
{
    QFETCH(QString, button);
    TForm1 f;
    QWidget *window = button.startsWith(QLatin1String("Form1")) ? static_cast<QWidget *>(&f)
                      : button.startsWith(QLatin1String("Form2"))
                          ? static_cast<QWidget *>(&m_form2->dialog)
                          : m_form3.get();
    auto *target = window->findChild<QPushButton *>(button.section('/', 1));
    QVERIFY(target);
    QVERIFY(showActive(*window));
    const QRgb frame = target->palette().color(QPalette::WindowText).rgb();
    const QRgb dot = target->palette().color(QPalette::ButtonText).rgb();
    const int inset = 3;
    const int lineLength = 2 * (target->width() - 2 * inset - 2);

    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    const QImage marked = target->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(framed(marked, frame));
    const int dots = dotsAlong(marked, inset, dot);
    QVERIFY2(dots >= lineLength / 2 - 2 && dots <= lineLength / 2 + 2,
             qPrintable(QStringLiteral("%1 dots along %2 pixels").arg(dots).arg(lineLength)));
    // Dotted: no two neighbours alike along the top line.
    for (int x = inset + 2; x < marked.width() - inset - 1; ++x)
        QVERIFY((marked.pixel(x, inset) == dot) != (marked.pixel(x - 1, inset) == dot));

    target->clearFocus();
    QVERIFY(!target->hasFocus());
    const QImage plain = target->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!framed(plain, frame));
    QCOMPARE(dotsAlong(plain, inset, dot), 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();
    TestKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard.moc"
