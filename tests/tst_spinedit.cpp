/*
 * Puts a SpinEdit, a field for a whole number with two arrow buttons, through key, mouse, focus,
 * clipboard and timer events and compares what it holds afterwards. The tests keep two things
 * apart: the text, which may be anything, and value(), which is that text read as a 32-bit number
 * and brought into the range. Reading leaves the text alone; a step, or focus moving on to another
 * widget of the window, may rewrite it. Tests that depend on real focus share a small window with
 * a neighbour field and a button, while the others use a field by itself. Keys that are refused
 * are recognised by their beep.
 */
#include "support.h"
#include "toolkit/spinedit.h"

#include "toolkit/lineeditor.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <limits>
#include <memory>
#include <optional>

namespace {
// Records the keys that a child let through to its parent.
class KeySink : public QWidget
{
public:
    // Filled in the order of arrival, so a test can ask whether a certain key got past the field.
    QList<int> keys;

protected:
    // Qt hands a key event that a child ignores on to its parent. The event ends here because the
    // base class, which would ignore it again, is not called.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// A window with the field under test (1 to 12), a second field (10 to 100) and a button, shown
// and active, with the focus in the field.
struct FocusFixture
{
    QWidget window;
    // The window is the parent of all three children and deletes them, so the fixture needs no
    // destructor of its own.
    SpinEdit *field = new SpinEdit(&window);
    SpinEdit *other = new SpinEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("OK"), &window);

    FocusFixture()
    {
        window.resize(300, 120);
        field->setGeometry(10, 10, 65, 29);
        field->setRange(1, 12);
        other->setGeometry(10, 50, 65, 29);
        other->setRange(10, 100);
        // A known start in range: one click on this field's up arrow must give "11", which
        // focusOutClamps checks.
        other->setText(QStringLiteral("10"));
        button->setGeometry(150, 10, 81, 25);
        // The two calls make the ring field, other, button. Tab from field therefore reaches
        // other, and Shift+Tab from field wraps round to button; focusOutClamps and focusInSelects
        // rely on both neighbours.
        QWidget::setTabOrder(field, other);
        QWidget::setTabOrder(other, button);
    }

    // Has to be called, and its result checked, before a test relies on focus: a widget has the
    // focus only while its window is active.
    bool showActive()
    {
        // The leading :: picks the free function. Without it the name would find this member,
        // which takes no argument.
        if (!::showActive(window))
            return false;
        // The focus is set on the SpinEdit but checked on its line edit, since the field is
        // expected to pass it on to the part that takes the keys.
        field->setFocus(Qt::OtherFocusReason);
        return field->lineEdit()->hasFocus();
    }
};

// Counts the timer events an object receives while it lives.
struct TimerFirings : QObject
{
    QObject *watched;
    int count = 0;
    // An event filter sees each event before the watched object does, so a firing is counted just
    // before the step it causes.
    explicit TimerFirings(QObject *object) : watched(object) { object->installEventFilter(this); }
    // Uses the watched object, which must therefore outlive this one. In buttonHeldRepeats the
    // counter is declared after the fixture and so goes first.
    ~TimerFirings() override { watched->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        // False lets the event go on to its receiver; true would swallow the timer event and stop
        // the stepping that is being counted.
        return false;
    }
};

// Sends one event straight to the widget, with no help from the window system, so a position
// outside the widget still reaches it, as it does during a drag with the button held. The buttons
// argument is the state after the event: the left button for a press, none for a release.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // A move is caused by no button, so it carries NoButton; the button still held shows in
    // buttons alone.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestSpinEdit : public QObject
{
    Q_OBJECT
private slots:
    void textRule_data();
    void textRule();
    void valueFollowsRange();

    void step_data();
    void step();

    void typing_data();
    void typing();
    void decimalSeparatorFollowsLocale_data();
    void decimalSeparatorFollowsLocale();
    void editingShortcutsPass();
    void pasteIsNotFiltered();

    void focusOutClamps_data();
    void focusOutClamps();
    void focusInSelects_data();
    void focusInSelects();

    void hintShowsOverEveryPart();

    void buttonPressFocusesAndClickStepsOnce();
    void buttonReleasedElsewhereDoesNotStep();
    void buttonHeldRepeats();

    void longTextHasNoLimit();
    void arbitraryTextStaysInRange();
    void randomTypingKeepsOnlyAcceptedCharacters();
};

// The texts that count as a number: blanks, then an optional sign and decimal digits, or a dollar
// sign and hex digits without a sign, with nothing behind them and a result that fits 32 bits. Any
// other text makes value() the minimum, while a number out of range goes to the nearer end: "500"
// gives 100 and "abc" gives 10.
void TestSpinEdit::textRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    // Zero where isNumber is false; textRule does not compare it then.
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("value"); // in a field of 10 to 100

    const int intMin = std::numeric_limits<qint32>::min();
    const int intMax = std::numeric_limits<qint32>::max();
    QTest::newRow("letters") << "abc" << false << 0 << 10;
    QTest::newRow("empty") << "" << false << 0 << 10;
    QTest::newRow("only blanks") << "   " << false << 0 << 10;
    QTest::newRow("in range") << "55" << true << 55 << 55;
    QTest::newRow("minimum") << "10" << true << 10 << 10;
    QTest::newRow("maximum") << "100" << true << 100 << 100;
    QTest::newRow("just above maximum") << "101" << true << 101 << 100;
    QTest::newRow("far above maximum") << "500" << true << 500 << 100;
    QTest::newRow("below minimum") << "5" << true << 5 << 10;
    QTest::newRow("negative") << "-7" << true << -7 << 10;
    QTest::newRow("negative zero") << "-0" << true << 0 << 10;
    QTest::newRow("eleven nines overflow") << "99999999999" << false << 0 << 10;
    QTest::newRow("int max") << "2147483647" << true << intMax << 100;
    // One more than 32 bits hold makes the text no number at all, so value() drops to the minimum
    // 10, whereas the largest int in the row above is still a number and gives the maximum 100.
    QTest::newRow("int max plus one") << "2147483648" << false << 0 << 10;
    QTest::newRow("int min") << "-2147483648" << true << intMin << 10;
    QTest::newRow("int min minus one") << "-2147483649" << false << 0 << 10;
    // What counts is the number, not its length: 22 digits are fine as long as the value fits.
    QTest::newRow("leading zeros") << "0000000000000000000050" << true << 50 << 50;
    QTest::newRow("leading blanks") << "  7" << true << 7 << 10;
    QTest::newRow("leading blanks in range") << "  50" << true << 50 << 50;
    QTest::newRow("trailing blank") << "7 " << false << 0 << 10;
    QTest::newRow("trailing letters") << "50abc" << false << 0 << 10;
    QTest::newRow("leading tab") << "\t50" << false << 0 << 10;
    QTest::newRow("plus sign") << "+5" << true << 5 << 10;
    QTest::newRow("plus sign in range") << "+50" << true << 50 << 50;
    QTest::newRow("blanks before sign") << "  -50" << true << -50 << 10;
    QTest::newRow("blank after sign") << "- 5" << false << 0 << 10;
    QTest::newRow("lone minus") << "-" << false << 0 << 10;
    QTest::newRow("lone plus") << "+" << false << 0 << 10;
    QTest::newRow("two signs") << "+-5" << false << 0 << 10;
    QTest::newRow("decimal comma") << "1,5" << false << 0 << 10;
    QTest::newRow("decimal point") << "1.5" << false << 0 << 10;
    QTest::newRow("decimal point in range") << "50.0" << false << 0 << 10;
    QTest::newRow("exponent") << "1e2" << false << 0 << 10;
    // These are digits to Unicode, but the rule takes only 0 to 9.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("٥٠") << false << 0 << 10;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("５０") << false << 0 << 10;
    QTest::newRow("hex") << "$20" << true << 32 << 32;
    QTest::newRow("hex lower case") << "$3f" << true << 63 << 63;
    QTest::newRow("hex with leading blanks") << " $40" << true << 64 << 64;
    // Hex digits are taken as a 32-bit pattern with a sign: all ones are -1, not 4294967295, so
    // value() is the minimum 10 and not the maximum 100.
    QTest::newRow("hex all ones is minus one") << "$FFFFFFFF" << true << -1 << 10;
    QTest::newRow("hex sign bit") << "$80000000" << true << intMin << 10;
    QTest::newRow("hex leading zeros") << "$0000000064" << true << 100 << 100;
    QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0 << 10;
    QTest::newRow("lone dollar") << "$" << false << 0 << 10;
    QTest::newRow("signed hex") << "-$10" << false << 0 << 10;
    QTest::newRow("hex bad digit") << "$1G" << false << 0 << 10;
    QTest::newRow("hex C prefix") << "0x10" << false << 0 << 10;
}

void TestSpinEdit::textRule()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, number);
    QFETCH(int, value);

    const std::optional<qint32> parsed = SpinEdit::parseWholeNumber(text);
    // Comes before the value is read: QCOMPARE leaves the function on failure, so the optional is
    // not dereferenced when it is unexpectedly empty.
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, number);

    SpinEdit field;
    field.setRange(10, 100);
    field.setText(text);
    QCOMPARE(field.value(), value);
    QCOMPARE(field.text(), text); // reading the value rewrites nothing
}

// The range can change after the text is set, and value() must fit the range in force when it is
// read: 50 reads as 12 in 1 to 12 and as 60 in 60 to 70. A text that is no number follows the
// minimum in the same way.
void TestSpinEdit::valueFollowsRange()
{
    SpinEdit field;
    field.setText(QStringLiteral("50"));
    field.setRange(1, 12);
    QCOMPARE(field.value(), 12);
    field.setRange(60, 70);
    QCOMPARE(field.value(), 60);
    field.setText(QStringLiteral("x"));
    QCOMPARE(field.value(), 60);
    QCOMPARE(field.minValue(), 60);
    QCOMPARE(field.maxValue(), 70);
}

// A step adds the direction to the number first and brings the sum into the range afterwards. "5"
// up is 6 and becomes 10, and "500" down is 499 and becomes 100; clamping first would give 11 and
// 99. A text that is no number counts as the minimum, so "abc" up is 10 + 1 = 11. The result is
// written in plain decimal, whatever form the text had.
void TestSpinEdit::step_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("expected"); // in a field of 10 to 100

    QTest::newRow("up in range") << "50" << 1 << "51";
    QTest::newRow("down in range") << "50" << -1 << "49";
    QTest::newRow("5 up is brought up to the minimum") << "5" << 1 << "10";
    QTest::newRow("-7 up") << "-7" << 1 << "10";
    QTest::newRow("letters up start from the minimum") << "abc" << 1 << "11";
    QTest::newRow("letters down") << "abc" << -1 << "10";
    QTest::newRow("empty down") << "" << -1 << "10";
    QTest::newRow("empty up") << "" << 1 << "11";
    QTest::newRow("maximum up stays") << "100" << 1 << "100";
    QTest::newRow("minimum down stays") << "10" << -1 << "10";
    QTest::newRow("500 up") << "500" << 1 << "100";
    QTest::newRow("500 down") << "500" << -1 << "100";
    QTest::newRow("hex rewritten in decimal") << "$20" << 1 << "33";
    QTest::newRow("blanks and sign dropped") << "  +20" << -1 << "19";
    // The sum must not overflow 32 bits: wrapped to a negative number, it would end at 10 instead
    // of 100. The next row checks the same at the other end.
    QTest::newRow("int max up does not wrap") << "2147483647" << 1 << "100";
    QTest::newRow("int min down does not wrap") << "-2147483648" << -1 << "10";
    // Too many digits make no number, so the step starts from the minimum instead of ending at the
    // maximum as "500" does.
    QTest::newRow("overflow counts as minimum") << "99999999999" << 1 << "11";
}

void TestSpinEdit::step()
{
    QFETCH(QString, text);
    QFETCH(int, direction);
    QFETCH(QString, expected);

    // The arrow buttons and the arrow keys must give the same result. Each way gets a fresh field,
    // since a step rewrites the text.
    for (const bool byButton : {false, true}) {
        SpinEdit field;
        field.setRange(10, 100);
        field.setGeometry(0, 0, 65, 29);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setText(text);
        if (byButton)
            QTest::mouseClick(direction > 0 ? field.upButton() : field.downButton(),
                              Qt::LeftButton);
        else
            QTest::keyClick(field.lineEdit(), direction > 0 ? Qt::Key_Up : Qt::Key_Down);
        // QVERIFY2 and not QCOMPARE, so that a failure tells which of the two ways went wrong.
        QVERIFY2(field.text() == expected, byButton ? "by button" : "by arrow key");
    }
}

// Keys are judged by their character and modifiers, not by the text that would result. A refused
// key leaves the text, beeps once and does not reach the parent.
void TestSpinEdit::typing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected"); // starting from "12", caret at the end
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("reachesParent");

    const int none = Qt::NoModifier;
    QTest::newRow("digit") << int(Qt::Key_3) << "3" << none << "123" << 0 << false;
    QTest::newRow("keypad digit") << int(Qt::Key_7) << "7" << int(Qt::KeypadModifier) << "127" << 0
                                  << false;
    // A sign is taken even behind the digits. The text "12+" is then no number, which is left to
    // value() to deal with.
    QTest::newRow("plus") << int(Qt::Key_Plus) << "+" << none << "12+" << 0 << false;
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << none << "12-" << 0 << false;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << none << "1" << 0 << false;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << none << "12" << 1 << false;
    QTest::newRow("capital X") << int(Qt::Key_X) << "X" << int(Qt::ShiftModifier) << "12" << 1
                               << false;
    // Refused as a key although a text such as "$20" is read as a number. Such a text can still
    // come from setText() or the clipboard. The blank below is treated alike.
    QTest::newRow("dollar") << int(Qt::Key_Dollar) << "$" << int(Qt::ShiftModifier) << "12" << 1
                            << false;
    QTest::newRow("space") << int(Qt::Key_Space) << " " << none << "12" << 1 << false;
    QTest::newRow("cyrillic letter")
        << 0x0416 << QString::fromUtf8("ж") << none << "12" << 1 << false;
    QTest::newRow("alt+letter") << int(Qt::Key_A) << "a" << int(Qt::AltModifier) << "12" << 1
                                << false;
    // Return beeps like a refused letter, with or without modifiers, and is kept from the parent.
    QTest::newRow("return") << int(Qt::Key_Return) << "\r" << none << "12" << 1 << false;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r" << int(Qt::KeypadModifier) << "12"
                                  << 1 << false;
    QTest::newRow("shift+return") << int(Qt::Key_Return) << "\r" << int(Qt::ShiftModifier) << "12"
                                  << 1 << false;
    QTest::newRow("ctrl+return") << int(Qt::Key_Return) << "\r" << int(Qt::ControlModifier) << "12"
                                 << 1 << false;
    // Escape is the one key of this table that has to go on to the parent.
    QTest::newRow("escape passes without a beep")
        << int(Qt::Key_Escape) << "\x1b" << none << "12" << 0 << true;
}

void TestSpinEdit::typing()
{
    QFETCH(int, key);
    QFETCH(QString, keyText);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    QFETCH(bool, reachesParent);

    // The field is a child of the sink, so a key it ignores lands in the sink's list.
    KeySink parent;
    auto *field = new SpinEdit(&parent);
    field->setText(QStringLiteral("12"));
    // Puts the caret behind "12" and marks nothing; with a selection the digit would replace the
    // text instead of extending it.
    field->lineEdit()->end(false);
    BeepCounter beepCounter;
    QTest::sendKeyEvent(QTest::Click, field->lineEdit(), Qt::Key(key), keyText,
                        Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field->text(), expected);
    QCOMPARE(beepCounter.count, beeps);
    QCOMPARE(parent.keys.contains(key), reachesParent);
}

void TestSpinEdit::decimalSeparatorFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("otherSeparator");

    QTest::newRow("russian") << "ru_RU"
                             << ","
                             << ".";
    QTest::newRow("english") << "en_US"
                             << "."
                             << ",";
}

// Just the separator of the current locale can be typed; the other one is refused with a beep,
// like a letter.
void TestSpinEdit::decimalSeparatorFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    QFETCH(QString, otherSeparator);

    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    // A failing QCOMPARE returns at once, so the old default locale is put back by a scope guard;
    // otherwise the later tests would run in this row's locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });

    // Made after the default locale is set, so this test does not cover a field that exists when
    // the locale changes.
    SpinEdit field;
    field.setRange(10, 100);
    field.setText(QStringLiteral("1"));
    field.lineEdit()->end(false);
    BeepCounter beepCounter;
    // Key_unknown with a text leaves the character alone to decide, whatever key would produce it
    // on a given keyboard.
    QTest::sendKeyEvent(QTest::Click, field.lineEdit(), Qt::Key_unknown, separator, Qt::NoModifier);
    QCOMPARE(field.text(), "1" + separator);
    QCOMPARE(beepCounter.count, 0);
    QTest::sendKeyEvent(QTest::Click, field.lineEdit(), Qt::Key_unknown, otherSeparator,
                        Qt::NoModifier);
    QCOMPARE(field.text(), "1" + separator);
    QCOMPARE(beepCounter.count, 1);
    QCOMPARE(field.value(), 10); // a decimal number is no whole number
}

// Shortcuts must get past the filter that refuses letters. Ctrl+A marks "12", so the typed 7
// replaces it, and Ctrl+Z brings it back. Were Ctrl+A taken for a letter, the text would become
// "127" or a beep would be counted.
void TestSpinEdit::editingShortcutsPass()
{
    SpinEdit field;
    field.setText(QStringLiteral("12"));
    BeepCounter beepCounter;
    LineEditor *edit = field.lineEdit();

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_7);
    QCOMPARE(field.text(), "7");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field.text(), "12");
    QCOMPARE(beepCounter.count, 0);
}

void TestSpinEdit::pasteIsNotFiltered()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString saved = clipboard->text();
    // The clipboard belongs to the whole desktop, so its text is put back even when a comparison
    // fails and leaves the function early.
    const auto restore = qScopeGuard([&] { clipboard->setText(saved); });

    SpinEdit field;
    field.setRange(10, 100);
    field.setText(QStringLiteral("12"));
    field.lineEdit()->end(false);
    BeepCounter beepCounter;

    // The character filter works on typed keys. Pasted text goes in whole, by Ctrl+V as well as
    // Shift+Insert, even with letters and a tab, and value() then falls back to the minimum.
    clipboard->setText(QStringLiteral("abc"));
    QTest::keyClick(field.lineEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.text(), "12abc");
    clipboard->setText(QString::fromUtf8(" ж\t"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(field.text(), QString::fromUtf8("12abc ж\t"));
    QCOMPARE(beepCounter.count, 0);
    QCOMPARE(field.value(), 10);
}

// The first four move the focus to another widget of the same window, and there a number out of
// range is rewritten. The last three take the window itself away, and the text must stay as typed.
enum class Leave
{
    Tab,
    Backtab,
    ClickButton,
    OtherFieldArrow,
    HideWindow,
    CloseWindow,
    OtherWindowActivated
};

void TestSpinEdit::focusOutClamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("expected"); // in a field of 1 to 12

    QTest::newRow("50 then Tab") << "50" << int(Leave::Tab) << "12";
    QTest::newRow("0 then Shift+Tab") << "0" << int(Leave::Backtab) << "1";
    QTest::newRow("-5 then click on a button") << "-5" << int(Leave::ClickButton) << "1";
    QTest::newRow("500 then arrow of another field")
        << "500" << int(Leave::OtherFieldArrow) << "12";
    QTest::newRow("hex out of range then Tab") << "$FF" << int(Leave::Tab) << "12";
    // Only a number out of range is rewritten. This one is 7 and within 1 to 12, so its blanks and
    // sign stay.
    QTest::newRow("in range text kept as typed") << "  +7" << int(Leave::Tab) << "  +7";
    // No number, so there is nothing to bring into range: the text stays although value() gives
    // the minimum.
    QTest::newRow("letters then Tab stay") << "abc" << int(Leave::Tab) << "abc";
    QTest::newRow("empty then Tab stays") << "" << int(Leave::Tab) << "";
    QTest::newRow("overflow then Tab stays") << "99999999999" << int(Leave::Tab) << "99999999999";
    QTest::newRow("500 then window hidden") << "500" << int(Leave::HideWindow) << "500";
    QTest::newRow("500 then window closed") << "500" << int(Leave::CloseWindow) << "500";
    QTest::newRow("500 then another window active")
        << "500" << int(Leave::OtherWindowActivated) << "500";
}

void TestSpinEdit::focusOutClamps()
{
    QFETCH(QString, text);
    QFETCH(int, leave);
    QFETCH(QString, expected);

    FocusFixture fixture;
    QVERIFY(fixture.showActive());
    fixture.field->setText(text);
    // Declared outside the switch so that the second window still exists when the text is
    // compared; inside its case it would be gone by then.
    std::unique_ptr<QWidget> otherWindow;

    switch (Leave(leave)) {
    case Leave::Tab:
        QTest::keyClick(fixture.field->lineEdit(), Qt::Key_Tab);
        QVERIFY(fixture.other->lineEdit()->hasFocus());
        break;
    case Leave::Backtab:
        QTest::keyClick(fixture.field->lineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(fixture.button->hasFocus());
        break;
    case Leave::ClickButton:
        QTest::mouseClick(fixture.button, Qt::LeftButton);
        QVERIFY(fixture.button->hasFocus());
        break;
    case Leave::OtherFieldArrow:
        // Pressing an arrow moves the focus into that arrow's field, so a single click does two
        // things: it clamps 500 to 12 here and steps the other field from 10 to 11.
        QTest::mouseClick(fixture.other->upButton(), Qt::LeftButton);
        QVERIFY(fixture.other->lineEdit()->hasFocus());
        QCOMPARE(fixture.other->text(), "11");
        break;
    case Leave::HideWindow:
        fixture.window.hide();
        break;
    case Leave::CloseWindow:
        fixture.window.close();
        break;
    case Leave::OtherWindowActivated:
        otherWindow = std::make_unique<QWidget>();
        otherWindow->show();
        otherWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(otherWindow.get()));
        break;
    }
    QCOMPARE(fixture.field->text(), expected);
}

// Ways for the focus to come into the field. All but a click into the text must select everything,
// so that typing replaces the old number; the click puts the caret where the mouse is.
enum class Enter
{
    Tab,
    SetFocus,
    ArrowButton,
    ClickIntoText
};

void TestSpinEdit::focusInSelects_data()
{
    QTest::addColumn<int>("enter");
    QTest::addColumn<bool>("allSelected");

    QTest::newRow("Tab") << int(Enter::Tab) << true;
    QTest::newRow("programmatic focus") << int(Enter::SetFocus) << true;
    QTest::newRow("arrow button press") << int(Enter::ArrowButton) << true;
    QTest::newRow("click into the text") << int(Enter::ClickIntoText) << false;
}

void TestSpinEdit::focusInSelects()
{
    QFETCH(int, enter);
    QFETCH(bool, allSelected);

    FocusFixture fixture;
    QVERIFY(fixture.showActive());
    fixture.field->setText(QStringLiteral("11"));
    // Moves the focus away first, since showActive() left it in the field and coming in again
    // would be no change. The selection must be empty at this point, or the final comparison would
    // prove nothing.
    fixture.button->setFocus(Qt::OtherFocusReason);
    LineEditor *edit = fixture.field->lineEdit();
    QVERIFY(!edit->hasSelectedText());

    switch (Enter(enter)) {
    case Enter::Tab:
        // Starts from the second field, which follows this one in the tab order, so Shift+Tab
        // leads back into it.
        fixture.other->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(fixture.other->lineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Enter::SetFocus:
        fixture.field->setFocus();
        break;
    case Enter::ArrowButton:
        // Pressed but not yet released: the release would step 11 to 12 and the comparison with
        // "11" would fail.
        QTest::mousePress(fixture.field->upButton(), Qt::LeftButton);
        break;
    case Enter::ClickIntoText:
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
        break;
    }
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText() == "11", allSelected);
    // Lets the button go once the selection has been checked, so that it does not stay held down.
    if (Enter(enter) == Enter::ArrowButton)
        QTest::mouseRelease(fixture.field->upButton(), Qt::LeftButton);
}

void TestSpinEdit::hintShowsOverEveryPart()
{
    for (const int part : {0, 1, 2}) {
        SpinEdit field;
        field.setGeometry(0, 0, 65, 29);
        // Each part gets a hint text of its own, so a tooltip left from the round before cannot
        // satisfy the check.
        const QString hint = QStringLiteral("hint %1").arg(part);
        field.setToolTip(hint);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QWidget *target = part == 0   ? static_cast<QWidget *>(field.lineEdit())
                          : part == 1 ? field.upButton()
                                      : field.downButton();
        const QPoint pos = target->rect().center();
        QHelpEvent event(QEvent::ToolTip, pos, target->mapToGlobal(pos));
        // The hint is set on the field, but the event goes to the part under the mouse, and the
        // field's hint must come up all the same.
        QApplication::sendEvent(target, &event);
        QTRY_COMPARE(QToolTip::text(), hint);
    }
    QToolTip::hideText();
}

void TestSpinEdit::buttonPressFocusesAndClickStepsOnce()
{
    FocusFixture fixture;
    QVERIFY(fixture.showActive());
    fixture.field->setText(QStringLiteral("5"));
    fixture.button->setFocus(Qt::OtherFocusReason);
    QToolButton *up = fixture.field->upButton();
    // The button itself takes no focus; pressing it has to bring the focus to the line edit, which
    // is checked next.
    QCOMPARE(up->focusPolicy(), Qt::NoFocus);

    QTest::mousePress(up, Qt::LeftButton);
    QVERIFY(fixture.field->lineEdit()->hasFocus());
    QCOMPARE(fixture.field->text(), "5"); // the step waits for the release
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(fixture.field->text(), "6");

    QTest::mouseClick(fixture.field->downButton(), Qt::LeftButton);
    QCOMPARE(fixture.field->text(), "5");
    // Gives pending events a chance to run: a finished click must leave no second step behind.
    QCoreApplication::processEvents();
    QCOMPARE(fixture.field->text(), "5");
}

void TestSpinEdit::buttonReleasedElsewhereDoesNotStep()
{
    FocusFixture fixture;
    QVERIFY(fixture.showActive());
    fixture.field->setText(QStringLiteral("5"));
    QToolButton *up = fixture.field->upButton();
    const QPoint inside = up->rect().center();
    const QPoint outside(-20, up->height() / 2);

    // Press, drag off the button, release there: this cancels the click, so the text stays "5".
    sendMouse(up, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    sendMouse(up, QEvent::MouseMove, outside, Qt::LeftButton);
    sendMouse(up, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    QCOMPARE(fixture.field->text(), "5");
}

// The repeat runs on a timer of the arrow button's own. Its schedule is read from the event
// dispatcher and the timer is fired by hand, so that the steps are counted against the schedule
// and no wall clock is measured: first the delay, then the repeat interval, one step a firing.
void TestSpinEdit::buttonHeldRepeats()
{
    FocusFixture fixture;
    QVERIFY(fixture.showActive());
    // Wide enough that no step here is clamped; at the maximum the value would stand still and no
    // longer count the firings.
    fixture.field->setRange(0, 1000);
    fixture.field->setText(QStringLiteral("20"));
    QToolButton *up = fixture.field->upButton();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // Asks anew on each call, because the timer's interval, and possibly its id, changes after the
    // first firing.
    const auto timers = [&] { return dispatcher->registeredTimers(up); };
    QVERIFY(timers().isEmpty());

    QTest::mousePress(up, Qt::LeftButton);
    QCOMPARE(timers().size(), 1);
    QCOMPARE(timers().first().interval, 400);
    QCOMPARE(fixture.field->value(), 20); // nothing before the first repeat

    // sendEvent() delivers at once and the loop does not return to the event loop, so the real
    // timer cannot slip in a step. Four firings take the value from 20 to 24, and after the first
    // the interval must have gone from 400 to 100.
    for (int firing = 1; firing <= 4; ++firing) {
        QTimerEvent tick(timers().first().timerId);
        QApplication::sendEvent(up, &tick);
        QCOMPARE(fixture.field->value(), 20 + firing);
        QCOMPARE(timers().size(), 1);
        QCOMPARE(timers().first().interval, 100);
    }

    // The real timer drives it the same way: every firing it delivers is one step.
    const int before = fixture.field->value();
    TimerFirings firings(up);
    // Runs the event loop until at least two firings have come. More may arrive, so the next line
    // compares with the count and not with 2.
    QTRY_VERIFY(firings.count >= 2);
    QCOMPARE(fixture.field->value(), before + firings.count);

    const int held = fixture.field->value();
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(fixture.field->value(), held + 1); // the release is the click's own step
    // The release must also stop the timer, or the field would go on stepping with no button held.
    QVERIFY(timers().isEmpty());
}

void TestSpinEdit::longTextHasNoLimit()
{
    SpinEdit field;
    field.setRange(10, 100);
    // A QLineEdit holds 32767 characters unless told otherwise, so 100000 digits would be cut if
    // that limit applied.
    const QString digits(100000, u'1');
    field.setText(digits);
    QCOMPARE(field.text().size(), digits.size());
    QCOMPARE(field.value(), 10); // far too large for 32 bits: no whole number

    field.lineEdit()->end(false);
    QTest::keyClick(field.lineEdit(), Qt::Key_2);
    QCOMPARE(field.text().size(), digits.size() + 1);
    // The text is no number, so the step starts from the minimum: 10 + 1 = 11 replaces all the
    // digits.
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    QCOMPARE(field.text(), "11");
}

void TestSpinEdit::arbitraryTextStaysInRange()
{
    // Digits, signs, blanks and hex letters make texts that come close to numbers; the rest
    // is control characters, a lone surrogate, a non-character and assorted scripts.
    const QString pool = QString::fromUtf8("0123456789+-$ aAfFgG,.\t\r\n\x01\x7f") + QChar(0xD800) +
                         QChar(0xFFFF) + QString::fromUtf8("ж٥５€");
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    SpinEdit field;
    field.setRange(1, 12);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        // The upper bound is excluded: 0 to 39 characters, the empty text among them.
        const int length = int(random.bounded(0, 40));
        for (int c = 0; c < length; ++c)
            text += pool.at(int(random.bounded(qsizetype(0), pool.size())));
        field.setText(text);
        const int value = field.value();
        QVERIFY2(value >= 1 && value <= 12, qPrintable(text));
        if (random.bounded(2))
            field.stepUp();
        else
            field.stepDown();
        bool ok = false;
        // Whatever the text was, a step in either direction must leave a decimal number from 1 to
        // 12.
        const int stepped = field.text().toInt(&ok);
        QVERIFY2(ok && stepped >= 1 && stepped <= 12, qPrintable(text));
    }
}

void TestSpinEdit::randomTypingKeepsOnlyAcceptedCharacters()
{
    // Built from the default locale, as the accepted decimal separator depends on it.
    const QString allowed = QStringLiteral("0123456789+-") + QLocale().decimalPoint();
    QRandomGenerator random(7);
    SpinEdit field;
    BeepCounter beepCounter;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        // A quarter control characters, the rest Latin, Greek and Cyrillic letters and signs.
        const char16_t code = random.bounded(4) == 0 ? char16_t(random.bounded(0x20))
                                                     : char16_t(random.bounded(0x20, 0x500));
        const QString text(QChar{code});
        QTest::sendKeyEvent(QTest::Click, field.lineEdit(), Qt::Key_unknown, text, Qt::NoModifier);
        const bool control = code < 0x20 || code == 0x7f;
        // Predicts the beeps. Carriage return and line feed are refused although they are control
        // characters; other control characters pass silently, and a printable one is refused
        // unless it is allowed. So "A" and "\r" count, "\x1b" and "7" do not.
        if (code == u'\r' || code == u'\n' || (!control && !allowed.contains(QChar(code))))
            ++refused;
    }
    for (const QChar ch : field.text())
        QVERIFY2(allowed.contains(ch), qPrintable(field.text()));
    // Without this, a field that took nothing at all would pass the loop above.
    QVERIFY(!field.text().isEmpty());
    QCOMPARE(beepCounter.count, refused);
}

// Defines main() with the QApplication that widgets need. The .moc file is included below because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
