/*
 * Checks the Parameters dialog TForm2: its look, the ranges of its three fields, its keyboard
 * handling, the ways to close it and what it keeps between two openings. Tests of closing and of
 * the Enter and Escape keys run it modally through runDialog, with a script that acts while the
 * dialog is up and closes it; the others use it unshown or show it without a modal loop. A field
 * has both a text and a value: the value is brought into range whenever it is read, while the text
 * stays as typed until focus moves to another control of the dialog. The later tests rest on that
 * difference.
 */
#include "param.h"

#include "support.h"
#include "toolkit/graphics.h"
#include "toolkit/modal.h"
#include "toolkit/spinedit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {
// Runs the dialog as the Parameters command does and the script once it is up.
ModalRun runDialog(TForm2 &dialog, const std::function<void()> &script)
{
    // The script runs inside the modal loop and has to close the dialog itself; the tests confirm
    // through closedByScript that this is what ended the run.
    return runModal([&] { execModal(dialog); }, [&](QWidget *) { script(); });
}
} // namespace

class TestParam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void window();
    void layout_data();
    void layout();
    void labels();
    void fields_data();
    void fields();
    void tabOrder();

    void enterInFieldBeepsAndStaysOpen_data();
    void enterInFieldBeepsAndStaysOpen();
    void escapeDoesNotClose();
    void closing_data();
    void closing();

    void focusOnOpening();
    void textsSurviveClosing();
    void closingRewritesNothing();
};

// Qt Test calls this once before the other slots. Without an application icon, window() would
// compare two null icons, which are equal whatever the dialog does.
void TestParam::initTestCase()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(pixmap));
}

void TestParam::window()
{
    TForm2 dialog;
    QCOMPARE(dialog.objectName(), "Form2");
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Параметры"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.pos(), QPoint(294, 171));
    QCOMPARE(dialog.size(), QSize(251, 122));
    // QIcon has no equality operator, so equal cache keys stand for the same icon.
    QCOMPARE(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());

    const Qt::WindowFlags flags = dialog.windowFlags();
    // The type is masked out and compared whole, because Qt::Dialog includes the bit of Qt::Window
    // and a test of single flags could mistake one for the other.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    QVERIFY(dialog.autoFillBackground());
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(Colors::clTeal));

    // Sizeable, and the controls stay where they are.
    QVERIFY(dialog.minimumSize() != dialog.maximumSize());
    dialog.resize(400, 300);
    QCOMPARE(dialog.SpinEdit3->geometry(), QRect(66, 80, 65, 29));
    QCOMPARE(dialog.Button1->geometry(), QRect(152, 53, 81, 25));
}

// The names are object names, looked up with findChild. Font heights are in pixels, and an empty
// hint means that the control must have no tooltip.
void TestParam::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<QString>("hint");

    QTest::newRow("Label1") << "Label1" << QRect(24, 19, 35, 22) << " X=" << 19 << "";
    QTest::newRow("Label2") << "Label2" << QRect(25, 52, 35, 22) << " Y=" << 19 << "";
    QTest::newRow("Label3") << "Label3" << QRect(25, 84, 35, 22) << " Z=" << 19 << "";
    QTest::newRow("SpinEdit1") << "SpinEdit1" << QRect(65, 14, 65, 29) << "10" << 16
                               << QString::fromUtf8("Размер по хоризонтали");
    QTest::newRow("SpinEdit2") << "SpinEdit2" << QRect(66, 48, 65, 29) << "10" << 16
                               << QString::fromUtf8("Размер по вертикали");
    QTest::newRow("SpinEdit3") << "SpinEdit3" << QRect(66, 80, 65, 29) << "1" << 16
                               << QString::fromUtf8("Частота мутации");
    QTest::newRow("Button1") << "Button1" << QRect(152, 53, 81, 25) << "OK" << 16 << "";
}

void TestParam::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fontHeight);
    QFETCH(QString, hint);

    TForm2 dialog;
    auto *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    // Geometry is relative to the parent, so the expected rectangles are dialog coordinates only
    // for direct children.
    QCOMPARE(widget->parentWidget(), &dialog);
    QCOMPARE(widget->geometry(), geometry);
    // Read as a property so that labels, fields and the button can share one table, though their
    // classes differ.
    QCOMPARE(widget->property("text").toString(), text);
    QCOMPARE(widget->font().family(), "Times New Roman");
    QCOMPARE(widget->font().pixelSize(), fontHeight);
    QCOMPARE(widget->toolTip(), hint);
}

void TestParam::labels()
{
    TForm2 dialog;
    for (QLabel *label : {dialog.Label1, dialog.Label2, dialog.Label3}) {
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), Colors::clInfoBk());
        QCOMPARE(label->palette().color(QPalette::WindowText), Colors::clWindowText());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }

    // The label paints its own background, not the window's teal.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    // Label1 covers (24, 19) to (58, 40), so this samples (57, 39). Its text sits at the top left,
    // which leaves that corner plain background.
    QCOMPARE(image.pixelColor(dialog.Label1->geometry().bottomRight() - QPoint(1, 1)),
             Colors::clInfoBk());
    // Left of and above all the controls, whose smallest x is 24 and smallest y is 14.
    QCOMPARE(image.pixelColor(5, 5), QColor(Colors::clTeal));
}

void TestParam::fields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("initial");

    QTest::newRow("X") << "SpinEdit1" << 10 << 100 << 10;
    QTest::newRow("Y") << "SpinEdit2" << 10 << 100 << 10;
    QTest::newRow("Z") << "SpinEdit3" << 1 << 12 << 1;
}

// A number above the range reads as the maximum, and text that is no number reads as the minimum.
void TestParam::fields()
{
    QFETCH(QString, name);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, initial);

    TForm2 dialog;
    auto *field = dialog.findChild<SpinEdit *>(name);
    QVERIFY(field);
    QCOMPARE(field->minValue(), min);
    QCOMPARE(field->maxValue(), max);
    QCOMPARE(field->value(), initial);
    field->setText(QStringLiteral("99999"));
    QCOMPARE(field->value(), max);
    field->setText(QStringLiteral("abc"));
    QCOMPARE(field->value(), min);
}

// Tab goes from Y to the OK button and only then to Z, which differs from the order on screen.
void TestParam::tabOrder()
{
    TForm2 dialog;
    QVERIFY(showActive(dialog));
    const QList<QWidget *> order = {dialog.SpinEdit1, dialog.SpinEdit2, dialog.Button1,
                                    dialog.SpinEdit3};
    QCOMPARE(QApplication::focusWidget(), order.at(0));
    // Runs one step past the last control: at i = 4 the index wraps to 0, so focus must return to
    // SpinEdit1.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order.at(i % order.size()));
    }
    // Focus is on the first control again, so the first step back must reach the last one, index
    // 3.
    for (int i = int(order.size()) - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order.at(i));
    }
    // With a default button, Enter in a field could press OK and close the dialog, which
    // enterInFieldBeepsAndStaysOpen rules out.
    QVERIFY(!dialog.Button1->isDefault());
    QVERIFY(!dialog.Button1->autoDefault());
}

void TestParam::enterInFieldBeepsAndStaysOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("X") << "SpinEdit1";
    QTest::newRow("Y") << "SpinEdit2";
    QTest::newRow("Z") << "SpinEdit3";
}

// Enter in a field neither closes the dialog nor corrects the text; each press only beeps.
void TestParam::enterInFieldBeepsAndStaysOpen()
{
    QFETCH(QString, name);

    TForm2 dialog;
    auto *field = dialog.findChild<SpinEdit *>(name);
    // Inside the range of X and Y but above Z's maximum of 12, so the last check also shows that
    // Enter and closing leave a text out of range as it is.
    field->setText(QStringLiteral("50"));
    BeepCounter beepCounter;
    bool openAfterReturn = false;
    bool openAfterEnter = false;
    const ModalRun run = runDialog(dialog, [&] {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Lets any close that the key has queued take effect before visibility is read.
        QCoreApplication::processEvents();
        openAfterReturn = dialog.isVisible();
        // The keypad key has its own code, Key_Enter, so handling Key_Return alone would not cover
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        openAfterEnter = dialog.isVisible();
        dialog.close();
    });
    QCOMPARE(run.window, QStringLiteral("Form2"));
    QVERIFY(run.active);
    QVERIFY(openAfterReturn);
    QVERIFY(openAfterEnter);
    QVERIFY(run.closedByScript);
    QCOMPARE(beepCounter.count, 2);
    QCOMPARE(field->text(), "50");
}

// Pressed both in the field that has focus on opening and on the button, since the key first goes
// to the focused control, which may treat it differently.
void TestParam::escapeDoesNotClose()
{
    TForm2 dialog;
    bool openAfterEscape = false;
    const ModalRun run = runDialog(dialog, [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        dialog.Button1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog.Button1, Qt::Key_Escape);
        QCoreApplication::processEvents();
        openAfterEscape = dialog.isVisible();
        dialog.close();
    });
    QVERIFY(run.active);
    QVERIFY(openAfterEscape);
    QVERIFY(run.closedByScript);
}

enum class Close
{
    ClickOk,
    EnterOnOk,
    SpaceOnOk,
    CloseBox,
    Slot
};

void TestParam::closing_data()
{
    // Carried as an int and cast back in closing(), so the enum needs no metatype declaration.
    QTest::addColumn<int>("way");
    QTest::newRow("click on OK") << int(Close::ClickOk);
    QTest::newRow("Enter on the focused OK") << int(Close::EnterOnOk);
    QTest::newRow("Space on the focused OK") << int(Close::SpaceOnOk);
    QTest::newRow("close box") << int(Close::CloseBox);
    QTest::newRow("Button1Click") << int(Close::Slot);
}

// Each way must end the modal loop and leave the dialog hidden, not just hide a button press.
void TestParam::closing()
{
    QFETCH(int, way);

    TForm2 dialog;
    const ModalRun run = runDialog(dialog, [&] {
        switch (Close(way)) {
        case Close::ClickOk:
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            break;
        case Close::EnterOnOk:
            dialog.Button1->setFocus(Qt::TabFocusReason);
            // Button1 is neither default nor autoDefault, so QPushButton's usual click on Return
            // for such buttons does not cover this case.
            QTest::keyClick(dialog.Button1, Qt::Key_Return);
            break;
        case Close::SpaceOnOk:
            dialog.Button1->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dialog.Button1, Qt::Key_Space);
            break;
        case Close::CloseBox:
            dialog.close();
            break;
        case Close::Slot:
            // Called by name through the meta-object, so Button1Click must stay a slot or
            // otherwise invokable.
            QMetaObject::invokeMethod(&dialog, "Button1Click");
            break;
        }
    });
    QVERIFY(run.active);
    QVERIFY(run.closedByScript);
    QVERIFY(!dialog.isVisible());
}

// The dialog object is reused, and each opening gives focus back to the control that had it at
// closing; only the first one starts at SpinEdit1.
void TestParam::focusOnOpening()
{
    TForm2 dialog;
    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit1);
    QCOMPARE(dialog.SpinEdit1->lineEdit()->selectedText(), "10");
    dialog.SpinEdit3->setFocus(Qt::TabFocusReason);
    dialog.close();

    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit3);
    // Opening also selects the field's text again, so typing replaces it.
    QCOMPARE(dialog.SpinEdit3->lineEdit()->selectedText(), "1");

    // The click moves focus to the button before the dialog closes, so the next opening must start
    // there.
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.Button1);
}

void TestParam::textsSurviveClosing()
{
    TForm2 dialog;
    QVERIFY(showActive(dialog));
    // Replaces the "10" selected on opening; without that selection the digits would be added to
    // it.
    QTest::keyClicks(dialog.SpinEdit1->lineEdit(), QStringLiteral("55"));
    // The Tab reason makes the field select its text, so the "42" typed next replaces the old
    // "10".
    dialog.SpinEdit2->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog.SpinEdit2->lineEdit(), QStringLiteral("42"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());

    QVERIFY(showActive(dialog));
    QCOMPARE(dialog.SpinEdit1->text(), "55");
    QCOMPARE(dialog.SpinEdit2->text(), "42");
    QCOMPARE(dialog.SpinEdit3->text(), "1");
}

void TestParam::closingRewritesNothing()
{
    TForm2 dialog;
    QVERIFY(showActive(dialog));
    // Above the maximum of 100, yet left as typed while the field keeps the focus.
    QTest::keyClicks(dialog.SpinEdit1->lineEdit(), QStringLiteral("500"));
    QCOMPARE(dialog.SpinEdit1->text(), "500");
    dialog.close();
    QCOMPARE(dialog.SpinEdit1->text(), "500");
    // Reading the value limits 500 to 100 without touching the text, which is why both are
    // checked.
    QCOMPARE(dialog.SpinEdit1->value(), 100);

    // Opening again gives SpinEdit1 the focus back, and that must not correct the text either.
    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit1);
    QCOMPARE(dialog.SpinEdit1->text(), "500");
    // Moving on to another control of the dialog does bring the text into range.
    QTest::keyClick(dialog.SpinEdit1->lineEdit(), Qt::Key_Tab);
    QCOMPARE(dialog.SpinEdit1->text(), "100");
    dialog.SpinEdit3->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog.SpinEdit3->lineEdit(), QStringLiteral("50"));
    // Leaving Z turns 50 into its maximum, 12. Z is last in the tab order, so this key also brings
    // focus back to SpinEdit1 with its text selected for the next typing.
    QTest::keyClick(dialog.SpinEdit3->lineEdit(), Qt::Key_Tab);
    QCOMPARE(dialog.SpinEdit3->text(), "12");

    QVERIFY(dialog.SpinEdit1->lineEdit()->hasFocus());
    QTest::keyClicks(dialog.SpinEdit1->lineEdit(), QStringLiteral("-3"));
    // Hiding directly, without a close event, must leave the text alone as well: "-3" stays, while
    // its value reads as the minimum, 10.
    dialog.hide();
    QCOMPARE(dialog.SpinEdit1->text(), "-3");
    QCOMPARE(dialog.SpinEdit1->value(), 10);
}

QTEST_MAIN(TestParam)
#include "tst_param.moc"
