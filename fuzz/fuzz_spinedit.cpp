// Fuzzes the integer field: its text-to-number rule against a reference written from the field
// rules, and the field as the user drives it (arrow keys and buttons, typing, pasting, moving the
// focus on), checking after every action that the value stays in range and that every step
// rewrites the text as the number it must be.
//
// Input: one flags byte (bit 0: texts are raw UTF-16, else UTF-8), a range, the field's first
// text, then actions until the input ends (the action numbers that LIFE_FUZZ_TRACE prints are
// the cases below).

#include "fuzzsupport.h"
#include "toolkit/sound.h"
#include "toolkit/spinedit.h"

#include "toolkit/lineeditor.h"
#include <QClipboard>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace {

// The whole number rule, written apart from the field's own parser: leading spaces, then either
// an optional sign and decimal digits within the signed 32-bit range, or "$" and at most eight
// significant hexadecimal digits taken as a two's complement pattern. Nothing may follow.
std::optional<qint32> referenceWholeNumber(const QString &text)
{
    // The explicit length keeps an embedded U+0000 in the copy, where it fails the digit checks
    // instead of ending the text early.
    const std::u16string s(reinterpret_cast<const char16_t *>(text.utf16()),
                           static_cast<std::size_t>(text.size()));
    // Only U+0020 is skipped. A leading tab or no-break space stays in place and makes the text no
    // number.
    const std::size_t start = s.find_first_not_of(u' ');
    if (start == std::u16string::npos)
        return std::nullopt;
    const auto isDec = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto hexValue = [&](char16_t c) -> int {
        if (isDec(c))
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    // Drops leading zeros so that the length limits below count significant digits only:
    // "$0000000001" has ten digits but one significant. All zeros give an empty string, which the
    // loops below turn into 0.
    const auto significant = [](const std::u16string &digits) {
        const std::size_t nz = digits.find_first_not_of(u'0');
        return nz == std::u16string::npos ? std::u16string() : digits.substr(nz);
    };

    if (s[start] == u'$') {
        const std::u16string digits = s.substr(start + 1);
        // A lone "$" is refused, and so is a sign after it, since neither "+" nor "-" is a
        // hexadecimal digit.
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                           [&](char16_t c) { return hexValue(c) >= 0; }))
            return std::nullopt;
        const std::u16string sig = significant(digits);
        // Eight hexadecimal digits fill exactly 32 bits, so the shifts below lose nothing.
        if (sig.size() > 8)
            return std::nullopt;
        quint32 pattern = 0;
        for (char16_t c : sig)
            pattern = (pattern << 4) | static_cast<quint32>(hexValue(c));
        // The top bit becomes the sign: "$7FFFFFFF" is INT_MAX, "$80000000" is INT_MIN and
        // "$FFFFFFFF" is -1.
        return static_cast<qint32>(pattern);
    }

    std::size_t i = start;
    bool negative = false;
    if (s[i] == u'+' || s[i] == u'-') {
        negative = s[i] == u'-';
        ++i;
    }
    const std::u16string digits = s.substr(i);
    // Catches a bare sign, a second sign, a space after the sign and anything trailing, as in "12
    // ".
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDec))
        return std::nullopt;
    const std::u16string sig = significant(digits);
    // The 32-bit bounds have ten digits. Stopping longer numbers here keeps the 64-bit sum below
    // from overflowing, as ten digits reach 9999999999 at most.
    if (sig.size() > 10)
        return std::nullopt;
    qint64 magnitude = 0;
    for (char16_t c : sig)
        magnitude = magnitude * 10 + (c - u'0');
    // The sign goes on before the range check because the range is lopsided: "-2147483648" is a
    // number, "2147483648" is not.
    const qint64 number = negative ? -magnitude : magnitude;
    if (number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<qint32>(number);
}

QByteArray describe(const std::optional<qint32> &n)
{
    return n ? QByteArray::number(*n) : QByteArray("none");
}

// Accepts only the form a step may write: an optional minus and digits, without plus sign, spaces
// or leading zeros. "0" and "-7" pass; "", "-", "+7" and "007" do not. "-0" passes here, but
// checkStep() still rejects it by comparing with QString::number().
bool isPlainDecimal(const QString &text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    if (text.at(i) == u'0' && text.size() > i + 1)
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    return true;
}

// One window serves every input, so the test function has to reset whatever an earlier input could
// have left in it.
struct Harness
{
    QWidget window;
    SpinEdit *field = nullptr;
    SpinEdit *other = nullptr; // somewhere for the focus to go
    // Only ever counts up. A check compares it with a copy taken before the action instead of
    // resetting it.
    int beeps = 0;

    Harness()
    {
        auto *layout = new QVBoxLayout(&window);
        // Qt's default Tab order follows creation order, so Tab from `field` leads to `other`; the
        // focus check in action 8 relies on that.
        field = new SpinEdit(&window);
        other = new SpinEdit(&window);
        field->setFixedSize(65, 29);
        other->setFixedSize(65, 29);
        layout->addWidget(field);
        layout->addWidget(other);
        other->setRange(10, 100);
        // The callback captures this, so the harness must live for as long as anything can beep.
        Sound::setBeep([this] { ++beeps; });
        fuzz::showActive(&window);
    }
};

Harness *harness = nullptr;

// Compares the optionals themselves, so accepting a text that is no number fails just as a wrong
// number does.
void checkParse(const QString &text)
{
    const std::optional<qint32> expected = referenceWholeNumber(text);
    const std::optional<qint32> got = SpinEdit::parseWholeNumber(text);
    if (got != expected)
        fuzz::fail("parseWholeNumber disagrees with the whole number rule",
                   "text \"" + fuzz::escaped(text) + "\": parsed " + describe(got) + ", expected " +
                       describe(expected));
}

// What holds after every action, whatever the text.
void checkField(SpinEdit *field, int min, int max)
{
    // A maximum below the minimum collapses the range to the minimum: setRange(5, 2) must report
    // 5..5.
    const int hi = std::max(min, max);
    if (field->minValue() != min || field->maxValue() != hi)
        fuzz::fail("range not kept", QByteArray::number(field->minValue()) + ".." +
                                         QByteArray::number(field->maxValue()));
    const QString text = field->text();
    // Whatever text the actions have produced is also run through the parser comparison, so typed
    // and pasted texts test it too.
    checkParse(text);
    const int value = field->value();
    if (value < min || value > hi)
        fuzz::fail("value() outside the range",
                   "value " + QByteArray::number(value) + " for " + QByteArray::number(min) + ".." +
                       QByteArray::number(hi) + ", text \"" + fuzz::escaped(text) + "\"");
    // Text that is no number counts as the minimum, and a number outside the range as the nearest
    // bound. In 10..100, "abc" gives 10, "500" gives 100 and "$1F" gives 31.
    const int expected = std::clamp(referenceWholeNumber(text).value_or(min), min, hi);
    if (value != expected)
        fuzz::fail("value() differs from the field rule",
                   "value " + QByteArray::number(value) + ", expected " +
                       QByteArray::number(expected) + ", text \"" + fuzz::escaped(text) + "\"");
}

// The number a step must write: it starts from the text's own number, not yet in range.
qint64 expectedStep(const QString &before, int delta, int min, int max)
{
    // The sum is 64 bits wide, so a step up from INT_MAX is clamped instead of overflowing. In
    // 10..100, a step down from "500" gives 499, clamped to 100, while a step up from an empty
    // text gives 10 + 1 = 11.
    const qint64 start = referenceWholeNumber(before).value_or(min);
    return std::clamp<qint64>(start + delta, min, std::max(min, max));
}

void checkStep(const QString &before, const QString &after, int delta, int min, int max,
               const char *how)
{
    const qint64 expected = expectedStep(before, delta, min, max);
    if (!isPlainDecimal(after) || after != QString::number(expected))
        fuzz::fail(how, "from \"" + fuzz::escaped(before) + "\" by " + QByteArray::number(delta) +
                            " in " + QByteArray::number(min) + ".." + QByteArray::number(max) +
                            ": got \"" + fuzz::escaped(after) + "\", expected " +
                            QByteArray::number(expected));
}

// Sends a full keystroke to the given widget. The text travels apart from the key code, so a
// character that keyFor() maps to Key_unknown can still be typed.
void pressKey(QWidget *target, Qt::Key key, const QString &text,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::sendKeyEvent(QTest::Press, target, key, text, mods);
    QTest::sendKeyEvent(QTest::Release, target, key, text, mods);
}

// The first byte picks the kind of range, and some kinds read more bytes for the bounds. Ranges at
// the ends of int are there to bring out overflow in stepping and clamping.
std::pair<int, int> readRange(fuzz::Reader &in)
{
    switch (in.u8() % 8) {
    case 0:
        return {10, 100};
    case 1:
        return {1, 12};
    case 2:
        // Braces evaluate left to right, so the first byte is the minimum. The second may be
        // lower, which gives a reversed range.
        return {static_cast<qint8>(in.u8()), static_cast<qint8>(in.u8())};
    case 3:
        return {INT_MIN, INT_MAX};
    case 4:
        return {INT_MAX - in.u8() % 3, INT_MAX};
    case 5:
        return {INT_MIN, INT_MIN + in.u8() % 3};
    case 6: {
        const int a = in.i32();
        return {a, a}; // a single allowed value
    }
    default: {
        const int a = in.i32();
        const int b = in.i32();
        return {a, b}; // max below min too: taken as min
    }
    }
}

// A character to type: mostly what the field accepts, plus signs of number syntax it refuses.
QString readTypedChar(fuzz::Reader &in)
{
    static const char16_t common[] = u"0123456789+-.,$ eEaAfFxX\t\b\x1b";
    const std::uint8_t kind = in.u8();
    switch (kind % 4) {
    case 0:
    case 1:
        // std::size() counts the literal's terminating null, hence the minus one that keeps it
        // from being picked.
        return QString(QChar(common[in.u8() % (std::size(common) - 1)]));
    case 2:
        return QString(QChar(static_cast<char16_t>(in.u8()))); // Latin-1, controls included
    default:
        return QString(QChar(static_cast<char16_t>(in.u16())));
    }
}

// A printable character that the field must refuse, or std::nullopt when no rule says.
std::optional<bool> mustRefuse(QChar c)
{
    const char16_t u = c.unicode();
    // Must come before the control character test, which would otherwise report carriage return as
    // accepted.
    if (u == u'\r')
        return true;
    if (u < 0x20 && u != u'\n')
        return false;
    // DEL, the C1 controls and line feed: not stated either way.
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
        return std::nullopt;
    // Typing is stricter than parsing: "$", spaces and hexadecimal letters are refused as
    // keystrokes, though a text set or pasted with them can still be a number.
    if ((u >= u'0' && u <= u'9') || u == u'+' || u == u'-')
        return false;
    // The locale's decimal point may be typed although no whole number contains one; value() then
    // falls back to the minimum.
    return QLocale().decimalPoint() != QString(c);
}

Qt::Key keyFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\r')
        return Qt::Key_Return;
    if (u == u'\t')
        return Qt::Key_Tab;
    if (u == u'\b')
        return Qt::Key_Backspace;
    if (u == 0x1b)
        return Qt::Key_Escape;
    // Qt's key codes for printable ASCII equal the character codes, with letters in upper case, so
    // "a" becomes Key_A.
    if (u > 0x20 && u < 0x7f)
        return static_cast<Qt::Key>(c.toUpper().unicode());
    return Qt::Key_unknown;
}

// What a line edit makes of inserting s: it replaces the selection, or goes in at the caret.
QString afterInsert(const LineEditor *edit, const QString &s)
{
    // Has to be called before the key is sent, since it reads the present caret and selection.
    // With "2" selected in "120", inserting "5" gives "1" + "5" + "0" = "150".
    const QString text = edit->text();
    if (edit->hasSelectedText()) {
        const qsizetype start = edit->selectionStart();
        return text.left(start) + s + text.mid(start + edit->selectedText().size());
    }
    const qsizetype caret = edit->cursorPosition();
    return text.left(caret) + s + text.mid(caret);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt needs the application object before the first widget, so this has to precede the harness.
    fuzz::startApplication();
    harness = new Harness;
    return 0;
}

// Sets range and text from the input, then runs actions, each checked against its own rule and
// then by checkField(). The locals min and max mirror the field's range and must change along with
// it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    SpinEdit *field = harness->field;
    LineEditor *edit = field->lineEdit();

    // Nothing may carry over from the previous input.
    QGuiApplication::clipboard()->clear();
    const bool utf16 = in.u8() & 1;
    auto [min, max] = readRange(in);
    field->setRange(min, max);
    const QByteArray firstBytes = in.bytes(in.u8());
    // Both readings of the same bytes go through the rule; the field gets the chosen one.
    checkParse(QString::fromUtf8(firstBytes));
    // A second reader decodes the stored bytes again without consuming more of the input. A UTF-16
    // unit takes two bytes, so five bytes ask for two units.
    fuzz::Reader again(reinterpret_cast<const std::uint8_t *>(firstBytes.constData()),
                       static_cast<std::size_t>(firstBytes.size()));
    const QString asUtf16 = again.text(static_cast<std::size_t>(firstBytes.size() / 2), true);
    checkParse(asUtf16);
    const QString first = utf16 ? asUtf16 : QString::fromUtf8(firstBytes);

    // The field must keep any text as given, even one that is no number or out of range; only
    // typed characters are filtered.
    field->setText(first);
    if (field->text() != first)
        fuzz::fail("setText() did not keep the text", "set \"" + fuzz::escaped(first) +
                                                          "\", got \"" +
                                                          fuzz::escaped(field->text()) + "\"");
    edit->setFocus(Qt::OtherFocusReason);
    checkField(field, min, max);

    // The cap bounds the time one input can take, however long it is.
    for (int step = 0; step < 64 && !in.atEnd(); ++step) {
        const QString before = field->text();
        const int beepsBefore = harness->beeps;
        // Arrow keys, arrow buttons and typing own two numbers each and so come up twice as often
        // as the other actions; 11 falls to the default case.
        const int action = in.u8() % 12;
        switch (action) {
        case 0:
        case 1: {
            const bool up = in.u8() & 1;
            pressKey(edit, up ? Qt::Key_Up : Qt::Key_Down, QString());
            checkStep(before, field->text(), up ? 1 : -1, min, max, "arrow key step");
            break;
        }
        case 2:
        case 3: {
            const bool up = in.u8() & 1;
            QToolButton *button = up ? field->upButton() : field->downButton();
            QTest::mouseClick(button, Qt::LeftButton);
            checkStep(before, field->text(), up ? 1 : -1, min, max, "arrow button step");
            // The focus widget must be the field itself, not the editor inside it.
            if (!edit->hasFocus() || QApplication::focusWidget() != field)
                fuzz::fail("an arrow button did not move the focus into its field");
            break;
        }
        case 4: {
            const QString text = in.text(in.u8() % 48, utf16);
            field->setText(text);
            if (field->text() != text)
                fuzz::fail("setText() did not keep the text",
                           "set \"" + fuzz::escaped(text) + "\", got \"" +
                               fuzz::escaped(field->text()) + "\"");
            break;
        }
        case 5:
        case 6: {
            const QString typed = readTypedChar(in);
            const QChar c = typed.front();
            const std::optional<bool> refuse = mustRefuse(c);
            // Worked out before the key goes in, while caret and selection are still those the
            // character will meet.
            const QString inserted = afterInsert(edit, typed);
            pressKey(edit, keyFor(c), typed);
            const bool beeped = harness->beeps != beepsBefore;
            // An empty `refuse` means that no rule settles the character, so either outcome
            // passes.
            if (refuse && *refuse != beeped)
                fuzz::fail(*refuse ? "a refused character did not beep"
                                   : "an accepted character beeped",
                           "char \\u" + QByteArray::number(c.unicode(), 16));
            if (beeped && field->text() != before)
                fuzz::fail("a refused character changed the text",
                           "\"" + fuzz::escaped(before) + "\" -> \"" +
                               fuzz::escaped(field->text()) + "\"");
            // isPrint() leaves out control characters, which act as keys instead of being
            // inserted: Backspace deletes and Tab moves the focus.
            if (refuse && !*refuse && c.isPrint() && field->text() != inserted)
                fuzz::fail("an accepted character was not typed in",
                           "\"" + fuzz::escaped(before) + "\" + \\u" +
                               QByteArray::number(c.unicode(), 16) + " gave \"" +
                               fuzz::escaped(field->text()) + "\"");
            break;
        }
        case 7: {
            // Pasted text is not filtered.
            const QString clip = in.text(in.u8() % 24, utf16);
            QGuiApplication::clipboard()->setText(clip);
            // Built from what the clipboard hands back, not from `clip`, so a change made by the
            // clipboard itself is not blamed on the field.
            const QString pasted = afterInsert(edit, QGuiApplication::clipboard()->text());
            // 0x16 is the control character of Ctrl+V, V being the 22nd letter.
            pressKey(edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
            if (harness->beeps != beepsBefore)
                fuzz::fail("a paste beeped");
            // For an empty clip only the silence is checked, not the resulting text.
            if (!clip.isEmpty() && field->text() != pasted)
                fuzz::fail("pasted text was filtered", "pasted \"" + fuzz::escaped(clip) +
                                                           "\" into \"" + fuzz::escaped(before) +
                                                           "\", got \"" +
                                                           fuzz::escaped(field->text()) + "\"");
            break;
        }
        case 8: {
            // The focus moves on: a whole number out of range becomes the nearest bound, any
            // other text stays.
            edit->setFocus(Qt::OtherFocusReason);
            // Read once the focus is back in the field, so the comparison below covers only what
            // leaving it does.
            const QString held = field->text();
            pressKey(edit, Qt::Key_Tab, QStringLiteral("\t"));
            if (QApplication::focusWidget() != harness->other)
                fuzz::fail("Tab did not move the focus to the next field");
            // In 10..100, "500" becomes "100" and "7" becomes "10", while "$1F" and "0050" are in
            // range and keep their spelling, and "abc" stays as it is.
            const std::optional<qint32> n = referenceWholeNumber(held);
            const int hi = std::max(min, max);
            const QString expected =
                n && (*n < min || *n > hi) ? QString::number(std::clamp(*n, min, hi)) : held;
            if (field->text() != expected)
                fuzz::fail("leaving the field did not bring its text into range",
                           "\"" + fuzz::escaped(held) + "\" became \"" +
                               fuzz::escaped(field->text()) + "\", expected \"" +
                               fuzz::escaped(expected) + "\"");
            edit->setFocus(Qt::OtherFocusReason);
            break;
        }
        case 9: {
            const auto range = readRange(in);
            // The checks after this action and in later ones use these two, so they must follow
            // the field's new range.
            min = range.first;
            max = range.second;
            field->setRange(min, max);
            // A text now out of range stays as written; only value() is clamped, until a step or
            // leaving the field rewrites it.
            if (field->text() != before)
                fuzz::fail("setRange() rewrote the text");
            break;
        }
        case 10: {
            // Keys that must not step or change the text.
            static const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Home,
                                           Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown,
                                           Qt::Key_Escape, Qt::Key_Shift,  Qt::Key_Control,
                                           Qt::Key_F5,     Qt::Key_A};
            const Qt::Key key = keys[in.u8() % std::size(keys)];
            const bool shift = in.u8() & 1;
            // Key_A is here only as Ctrl+A, since a plain "a" would be typing. The short circuit
            // also means that no byte is read for Ctrl with that key.
            const bool ctrl = key == Qt::Key_A || (in.u8() & 1);
            pressKey(edit, key, QString(),
                     (shift ? Qt::ShiftModifier : Qt::NoModifier) |
                         (ctrl ? Qt::ControlModifier : Qt::NoModifier));
            if (field->text() != before)
                fuzz::fail("a caret or selection key changed the text",
                           "key " + QByteArray::number(key, 16) + ": \"" + fuzz::escaped(before) +
                               "\" -> \"" + fuzz::escaped(field->text()) + "\"");
            break;
        }
        default: {
            // Enter is refused with a beep; Backspace and Delete edit freely.
            switch (in.u8() % 3) {
            case 0:
                pressKey(edit, Qt::Key_Return, QStringLiteral("\r"));
                // Both are required: a beep must sound and the text must stay as it was.
                if (harness->beeps == beepsBefore || field->text() != before)
                    fuzz::fail("Enter was not refused with a beep");
                break;
            // No exact result is demanded of Backspace or Delete; the general check after the
            // switch still covers the range and value().
            case 1:
                pressKey(edit, Qt::Key_Backspace, QStringLiteral("\b"));
                break;
            default:
                pressKey(edit, Qt::Key_Delete, QStringLiteral("\x7f"));
                break;
            }
            break;
        }
        }
        fuzz::trace("action " + QByteArray::number(action) + ": \"" + fuzz::escaped(before) +
                    "\" -> \"" + fuzz::escaped(field->text()) + "\" in " + QByteArray::number(min) +
                    ".." + QByteArray::number(max));
        // Runs with the range as it stands after the action, so a new range from action 9 is
        // verified at once.
        checkField(field, min, max);
    }
    fuzz::endInput();
    return 0;
}
