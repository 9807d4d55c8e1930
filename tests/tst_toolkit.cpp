// The toolkit's small rules that the windows share: Enter on a focused push button, the modal
// run and its hand-back of the activation, a window's place inside the screen.

#include "support.h"
#include "toolkit/buttonkeys.h"
#include "toolkit/modal.h"
#include "toolkit/placement.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Checks three toolkit helpers through Qt Test, each with a table of rows from a _data slot that
// feeds the slot of the same name. The Enter and modal checks show real widgets and need their
// window active first, since focus and activation decide the outcome. The placement check is plain
// rectangle arithmetic and shows no window.
class TestToolkit : public QObject
{
    Q_OBJECT
private slots:
    void enterOnFocusedButton_data();
    void enterOnFocusedButton();
    void modalRunGivesTheActivationBack_data();
    void modalRunGivesTheActivationBack();
    void placeInside_data();
    void placeInside();
};

void TestToolkit::enterOnFocusedButton_data()
{
    // Keys and modifiers travel as int, and a row's values must match the column types exactly,
    // hence the casts below.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onButton"); // the button has the focus; otherwise the line edit
    QTest::addColumn<bool>("clicks");
    const int none = Qt::NoModifier;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << true << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << true;
    QTest::newRow("Ctrl+Return is a shortcut's")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false;
    // The keypad modifier alone still clicks, as the second row shows; here it is Alt that stops
    // the click.
    QTest::newRow("Alt+keypad Enter is a shortcut's")
        << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier) << true << false;
    QTest::newRow("another key") << int(Qt::Key_A) << none << true << false;
    QTest::newRow("Return in another control") << int(Qt::Key_Return) << none << false << false;
}

void TestToolkit::enterOnFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onButton);
    QFETCH(bool, clicks);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    button->move(0, 40);
    // QPushButton clicks on Enter by itself while it is auto-default; with that off, a click has
    // to come from takeEnterWhenFocused.
    button->setAutoDefault(false);
    takeEnterWhenFocused(button);
    QVERIFY(showActive(window));
    QWidget *target = onButton ? static_cast<QWidget *>(button) : edit;
    target->setFocus();
    QVERIFY(target->hasFocus());
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.size(), clicks ? 1 : 0);
    // A key sent to the button while another control has the focus is not Enter on the button.
    if (onButton) {
        edit->setFocus();
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The spy counts from its creation, so a clicking row still expects 1 here; 2 would mean
        // that the unfocused button clicked.
        QCOMPARE(clicked.size(), clicks ? 1 : 0);
    }
}

void TestToolkit::modalRunGivesTheActivationBack_data()
{
    QTest::addColumn<bool>("ownerGiven");
    QTest::newRow("to the owner given") << true;
    QTest::newRow("to the window active before") << false;
}

void TestToolkit::modalRunGivesTheActivationBack()
{
    QFETCH(bool, ownerGiven);
    QWidget owner;
    // The row without an owner relies on this window being active before the run, so both rows can
    // expect the activation back here.
    QVERIFY(showActive(owner));
    QDialog dialog;
    int result = 0;
    const ModalRun run =
        runModal([&] { result = execModal(dialog, ownerGiven ? &owner : nullptr); },
                 [&](QWidget *) { dialog.done(42); });
    QCOMPARE(run.window, QStringLiteral("QDialog"));
    QVERIFY(run.active);
    QCOMPARE(result, 42);
    QVERIFY(waitUntil([&] { return owner.isActiveWindow(); }));
}

void TestToolkit::placeInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");
    const QRect screen(0, 0, 640, 512);
    QTest::newRow("fits: stays") << QRect(189, 61, 300, 200) << screen << QPoint(189, 61);
    QTest::newRow("fits exactly at the corner")
        << QRect(122, 35, 518, 477) << screen << QPoint(122, 35);
    // Only x moves: 640 - 518 = 122, while y stays 61 because 61 + 200 is within 512.
    QTest::newRow("out at the right") << QRect(189, 61, 518, 200) << screen << QPoint(122, 61);
    QTest::newRow("out at the bottom") << QRect(189, 61, 300, 477) << screen << QPoint(189, 35);
    QTest::newRow("out at both") << QRect(189, 61, 518, 477) << screen << QPoint(122, 35);
    // Aligning the far edges would give 640 - 700 = -60 and 512 - 600 = -88; the top left corner
    // wins, so the frame's start stays visible.
    QTest::newRow("wider and taller than the area: its corner")
        << QRect(189, 61, 700, 600) << screen << QPoint(0, 0);
    QTest::newRow("above a panel at the top")
        << QRect(189, 10, 300, 200) << QRect(0, 30, 640, 482) << QPoint(189, 30);
    QTest::newRow("left of the area") << QRect(-40, 61, 300, 200) << screen << QPoint(0, 61);
    // The area's origin counts: 1280 + 640 - 518 = 1402, and 512 - 477 = 35.
    QTest::newRow("on a second screen to the right")
        << QRect(1500, 61, 518, 477) << QRect(1280, 0, 640, 512) << QPoint(1402, 35);
}

void TestToolkit::placeInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);
    // The leading :: is needed because this slot's own name hides the free function.
    QCOMPARE(::placeInside(frame, area), placed);
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
