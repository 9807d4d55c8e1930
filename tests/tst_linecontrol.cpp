// The line editor's text model on its own, with no widget: what one undo takes back, the caret
// and selection after edits, the input method's preedit string, the paragraph direction kept up
// to date through edits, and the window of a long text laid out around the caret.

#include "toolkit/linecontrol.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {
// A fixed surface: the layout's font and width, and whether it is showing.
class TestSurface final : public LineLayout::Surface
{
public:
    // The window test measures a character in this same font to judge how full the line is, so the
    // layout and the test must go on sharing it.
    QFont font() const override { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }
    qreal width() const override { return m_width; }
    bool showing() const override { return m_showing; }
    // Counting the calls lets hiddenLayoutWaitsUntilAsked tell when the scroll position was found,
    // which the position alone would not show.
    void scrolled() override { ++m_scrolls; }

    // A test that needs another width or a hidden surface sets these fields before it builds the
    // LineControl, so that the control meets the values from its first layout on.
    qreal m_width = 200;
    bool m_showing = true;
    int m_scrolls = 0;
};

using Edits = std::function<void(LineControl &)>;

// The cursor is the end of the selection that moves and the anchor the end that stays; they are
// equal when nothing is selected. A cursor of 1 with an anchor of 4 is a selection of three
// characters made towards the start.
struct Caret
{
    QString text;
    int cursor = 0;
    int anchor = 0;
    // Both ends are compared in their roles, so the same characters selected in the other
    // direction count as a different state: caret 3 anchor 0 is not caret 0 anchor 3.
    bool operator==(const Caret &) const = default;
};

Caret caretOf(const LineControl &c)
{
    return {c.text(), c.cursorPosition(), c.anchor()};
}

QString describe(const Caret &s)
{
    return QStringLiteral("\"%1\" caret %2 anchor %3").arg(s.text).arg(s.cursor).arg(s.anchor);
}

// One insert for each character, as keys would arrive, so that it is left to the control to join
// them into one undo step. The loop goes by UTF-16 units, so a character outside the basic plane
// would arrive as two halves.
void typeEach(LineControl &c, const QString &text)
{
    for (QChar ch : text)
        c.insert(QString(ch));
}

// Sends one event as an input method would. With no commit given, the event carries the preedit
// string and the attributes alone; an empty preedit string takes away the one shown before.
void sendInputMethod(LineControl &c, const QString &preedit, const QString &commit = {},
                     const QList<QInputMethodEvent::Attribute> &attributes = {})
{
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isNull())
        event.setCommitString(commit);
    c.inputMethodEvent(event);
}
} // namespace

// The test tables keep their cells by meta-type, so both types have to be declared to it before
// they can be columns. The macro must stand outside any namespace, hence its place after the
// unnamed one closes.
Q_DECLARE_METATYPE(Edits)
Q_DECLARE_METATYPE(Caret)

class TestLineControl : public QObject
{
    Q_OBJECT
private slots:
    void oneUndoTakesBackOneStep_data();
    void oneUndoTakesBackOneStep();
    void redoMakesAgainOneStep_data();
    void redoMakesAgainOneStep();
    void caretAndSelectionAfterEdits_data();
    void caretAndSelectionAfterEdits();
    void preeditAsALineEditKeepsIt_data();
    void preeditAsALineEditKeepsIt();
    void directionFollowsEveryEdit_data();
    void directionFollowsEveryEdit();
    void windowOfALongTextHoldsTheCaret_data();
    void windowOfALongTextHoldsTheCaret();
    void hiddenLayoutWaitsUntilAsked();
    void inputMethodToldOfTheWindowAroundTheCaret_data();
    void inputMethodToldOfTheWindowAroundTheCaret();
    void signalsOfEachChange_data();
    void signalsOfEachChange();
};

// Each row: edits, then one undo, then one redo.
void TestLineControl::oneUndoTakesBackOneStep_data()
{
    // The values streamed into a row must come in the order and with the exact types of these
    // columns, while the test function fetches them by name.
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<Caret>("afterUndo");
    QTest::addColumn<Caret>("afterRedo");

    QTest::newRow("typing is one step")
        << Edits([](LineControl &c) { typeEach(c, QStringLiteral("abc")); })
        << Caret{QString(), 0, 0} << Caret{QStringLiteral("abc"), 3, 3};
    // Moving the caret home splits the typing into "ab" and "xy". The undo takes back "xy" alone
    // and leaves the caret at 0, where that step began; the redo puts it after the two characters,
    // at 2.
    QTest::newRow("a caret moved ends the step") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("ab"));
        c.home(false);
        typeEach(c, QStringLiteral("xy"));
    }) << Caret{QStringLiteral("ab"), 0, 0} << Caret{QStringLiteral("xyab"), 2, 2};
    // The two backspaces join into one step but not with the typing before them: one undo brings
    // back both "c" and "b", and the redo goes straight to "a".
    QTest::newRow("backspaces after typing are a step of their own") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("abc"));
        c.backspace();
        c.backspace();
    }) << Caret{QStringLiteral("abc"), 3, 3} << Caret{QStringLiteral("a"), 1, 1};
    QTest::newRow("deletes forward are one step") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("abcd"));
        c.home(false);
        c.del();
        c.del();
    }) << Caret{QStringLiteral("abcd"), 0, 0} << Caret{QStringLiteral("cd"), 0, 0};
    // Replacing a selection is a removal and an insertion, yet one undo must reverse both. It also
    // restores the selection as selectAll made it, with the caret at 3 and the anchor at 0.
    QTest::newRow("typing over a selection comes back with the selection")
        << Edits([](LineControl &c) {
               typeEach(c, QStringLiteral("abc"));
               c.selectAll();
               c.insert(QStringLiteral("x"));
           })
        << Caret{QStringLiteral("abc"), 3, 0} << Caret{QStringLiteral("x"), 1, 1};
    // A length of -2 from 3 puts the anchor at 3 and the caret at 1, which selects "bc". The undo
    // must bring back that direction too, not just the two characters.
    QTest::newRow("a selection removed with the caret at its start") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("abcd"));
        c.setSelection(3, -2);
        c.del();
    }) << Caret{QStringLiteral("abcd"), 1, 3} << Caret{QStringLiteral("ad"), 1, 1};
    // The second separator parts "c" from the "XY" before it, so the undo takes back that one
    // character and the caret returns to 4. Without it the three inserts could run together as
    // typing does.
    QTest::newRow("a paste is a step between separators") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("ab"));
        c.separateUndo();
        c.insert(QStringLiteral("XY"));
        c.separateUndo();
        typeEach(c, QStringLiteral("c"));
    }) << Caret{QStringLiteral("abXY"), 4, 4} << Caret{QStringLiteral("abXYc"), 5, 5};
}

void TestLineControl::oneUndoTakesBackOneStep()
{
    QFETCH(Edits, edits);
    QFETCH(Caret, afterUndo);
    QFETCH(Caret, afterRedo);
    TestSurface surface;
    LineControl c(surface);
    edits(c);
    // Each row must leave something to undo, and the undo must leave something to redo; checking
    // this first keeps a row from passing on calls that did nothing.
    QVERIFY(c.isUndoAvailable());
    c.undo();
    QVERIFY2(caretOf(c) == afterUndo, qPrintable(describe(caretOf(c))));
    QVERIFY(c.isRedoAvailable());
    c.redo();
    QVERIFY2(caretOf(c) == afterRedo, qPrintable(describe(caretOf(c))));
}

// Each row: edits, all of them undone, then one redo.
void TestLineControl::redoMakesAgainOneStep_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<Caret>("afterRedo");

    // The separator's caret is where a line edit records it: past the first character typed
    // after the move.
    QTest::newRow("typing before a moved caret") << Edits([](LineControl &c) {
        // In numbers: home puts the caret at 0 and "x" moves it to 1. That 1 is what redoing "ab"
        // leaves, not the 2 where typing "ab" had ended.
        typeEach(c, QStringLiteral("ab"));
        c.home(false);
        typeEach(c, QStringLiteral("x"));
    }) << Caret{QStringLiteral("ab"), 1, 1};
    // The redo stops before "x" replaces the text, at the state that replacement started from:
    // "abc" with all of it selected, the caret at 3 and the anchor at 0.
    QTest::newRow("typing before a selection typed over ends with that selection")
        << Edits([](LineControl &c) {
               typeEach(c, QStringLiteral("abc"));
               c.selectAll();
               typeEach(c, QStringLiteral("x"));
           })
        << Caret{QStringLiteral("abc"), 3, 0};
    QTest::newRow("typing before backspaces") << Edits([](LineControl &c) {
        typeEach(c, QStringLiteral("abc"));
        c.backspace();
    }) << Caret{QStringLiteral("abc"), 3, 3};
}

void TestLineControl::redoMakesAgainOneStep()
{
    QFETCH(Edits, edits);
    QFETCH(Caret, afterRedo);
    TestSurface surface;
    LineControl c(surface);
    edits(c);
    // The number of steps differs between rows, so this goes on until none is left. The rows start
    // from an empty control and build their text by typing, so the text must then be empty again.
    while (c.isUndoAvailable())
        c.undo();
    QCOMPARE(c.text(), QString());
    c.redo();
    QVERIFY2(caretOf(c) == afterRedo, qPrintable(describe(caretOf(c))));
    // Something must still be left to redo, which shows that the one redo did not run through the
    // later steps as well.
    QVERIFY(c.isRedoAvailable());
}

void TestLineControl::caretAndSelectionAfterEdits_data()
{
    // The test sets the text before it runs the edits, and setText leaves the caret at the text's
    // end. Rows that call backspace without moving first depend on that.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<Caret>("expected");

    QTest::newRow("a negative length selects to the left")
        << QStringLiteral("abcdef") << Edits([](LineControl &c) { c.setSelection(4, -3); })
        << Caret{QStringLiteral("abcdef"), 1, 4};
    QTest::newRow("a selection is cut at the text's end")
        << QStringLiteral("abc") << Edits([](LineControl &c) { c.setSelection(1, 100); })
        << Caret{QStringLiteral("abc"), 3, 1};
    // The start is checked before the length is applied: 4 lies past the end of a text of 3, so
    // the call is refused although 4 - 2 would fall inside it. The caret stays at 3, where setText
    // put it.
    QTest::newRow("a start past the end is refused")
        << QStringLiteral("abc") << Edits([](LineControl &c) { c.setSelection(4, -2); })
        << Caret{QStringLiteral("abc"), 3, 3};
    // The selection starts with its anchor at 2 and its caret at 4. The marked move takes the
    // caret to 0 and leaves the anchor, so the selection turns round and now covers "ab".
    QTest::newRow("a marked move keeps the selection's far end")
        << QStringLiteral("abcdef") << Edits([](LineControl &c) {
               c.setSelection(2, 2);
               c.home(true);
           })
        << Caret{QStringLiteral("abcdef"), 0, 2};
    QTest::newRow("backspace takes the selection alone")
        << QStringLiteral("abcdef") << Edits([](LineControl &c) {
               c.setSelection(1, 2);
               c.backspace();
           })
        << Caret{QStringLiteral("adef"), 1, 1};
    // The letter and its accent are two UTF-16 units but one step for the caret, which goes from 0
    // to 2. The next row is the counterpart: backspace removes the accent and keeps the letter.
    QTest::newRow("a step goes over a combining mark")
        << QStringLiteral("e\u0301x") << Edits([](LineControl &c) {
               c.home(false);
               c.cursorForward(false);
           })
        << Caret{QStringLiteral("e\u0301x"), 2, 2};
    QTest::newRow("backspace takes a combining mark on its own")
        << QStringLiteral("xe\u0301") << Edits([](LineControl &c) { c.backspace(); })
        << Caret{QStringLiteral("xe"), 2, 2};
    // The character takes two UTF-16 units, so the text shrinks from 3 to 1. Removing one unit
    // would leave half a pair behind.
    QTest::newRow("backspace takes a surrogate pair whole")
        << QStringLiteral("x\U0001F600") << Edits([](LineControl &c) { c.backspace(); })
        << Caret{QStringLiteral("x"), 1, 1};
    QTest::newRow("a word step stops after the spaces")
        << QStringLiteral("one two") << Edits([](LineControl &c) {
               c.home(false);
               c.cursorWordForward(true);
           })
        << Caret{QStringLiteral("one two"), 4, 0};
    QTest::newRow("a double-click's word leaves the spaces after it")
        << QStringLiteral("one two  three") << Edits([](LineControl &c) { c.selectWordAt(5); })
        << Caret{QStringLiteral("one two  three"), 7, 4};
    // The next word starts at 301, after 300 letters and a space. The step has to find it however
    // little of the text is laid out at the time, rather than stop where the layout ends.
    QTest::newRow("a word step found beyond the piece first laid out")
        << QString(300, u'a') + QStringLiteral(" b") << Edits([](LineControl &c) {
               c.home(false);
               c.cursorWordForward(false);
           })
        << Caret{QString(300, u'a') + QStringLiteral(" b"), 301, 301};
    QTest::newRow("clear empties the text")
        << QStringLiteral("abc") << Edits([](LineControl &c) { c.clear(); })
        << Caret{QString(), 0, 0};
}

void TestLineControl::caretAndSelectionAfterEdits()
{
    QFETCH(QString, text);
    QFETCH(Edits, edits);
    QFETCH(Caret, expected);
    TestSurface surface;
    LineControl c(surface);
    c.setText(text);
    edits(c);
    QVERIFY2(caretOf(c) == expected, qPrintable(describe(caretOf(c))));
    // The selected text does not depend on the direction, so it is cut out from the lower end.
    // With the caret on the anchor the length is 0 and the expected text is empty.
    QCOMPARE(c.selectedText(), expected.text.mid(std::min(expected.cursor, expected.anchor),
                                                 std::abs(expected.cursor - expected.anchor)));
}

// Each row: text, caret, then input-method events; the text, caret and preedit string after.
void TestLineControl::preeditAsALineEditKeepsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<Edits>("events");
    QTest::addColumn<Caret>("expected");
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<int>("preeditAt");
    // How many times textEdited is told while the events run. A preedit string that merely shows
    // counts 0; a commit, or a selection it replaces, counts 1.
    QTest::addColumn<int>("edits");

    QTest::newRow("a preedit string stays out of the text")
        << QStringLiteral("abc") << 1
        << Edits([](LineControl &c) { sendInputMethod(c, QStringLiteral("xy")); })
        << Caret{QStringLiteral("abc"), 1, 1} << QStringLiteral("xy") << 1 << 0;
    QTest::newRow("a commit replaces the preedit string")
        << QStringLiteral("abc") << 1 << Edits([](LineControl &c) {
               sendInputMethod(c, QStringLiteral("xy"));
               sendInputMethod(c, QString(), QStringLiteral("Z"));
           })
        << Caret{QStringLiteral("aZbc"), 2, 2} << QString() << 2 << 1;
    // The selected "bc" leaves the text at once, before anything is committed. That removal is the
    // one edit told, and the preedit string then stands at 1, where the selection began.
    QTest::newRow("a preedit string replaces the selection")
        << QStringLiteral("abcd") << 0 << Edits([](LineControl &c) {
               c.setSelection(1, 2);
               sendInputMethod(c, QStringLiteral("q"));
           })
        << Caret{QStringLiteral("ad"), 1, 1} << QStringLiteral("q") << 1 << 1;
    // Counted from the caret at 3, -2 gives position 1, and a length of 2 takes "bc" from there.
    // "X" goes in its place and the caret ends after it, at 2.
    QTest::newRow("a replacement counted from the caret")
        << QStringLiteral("abcd") << 3 << Edits([](LineControl &c) {
               QInputMethodEvent event;
               event.setCommitString(QStringLiteral("X"), -2, 2);
               c.inputMethodEvent(event);
           })
        << Caret{QStringLiteral("aXd"), 2, 2} << QString() << 2 << 1;
    // The window starts 512 before the caret, at 600 - 512 = 88. The attribute's start of 10 then
    // puts the anchor at 88 + 10 = 98, and its length of 5 the caret at 103.
    QTest::newRow("a selection attribute counted from the window's start")
        << QString(600, u'a') << 600 << Edits([](LineControl &c) {
               sendInputMethod(c, QString(), QString(),
                               {{QInputMethodEvent::Selection, 10, 5, QVariant()}});
           })
        << Caret{QString(600, u'a'), 98 + 5, 98} << QString() << 103 << 0;
    // The string is dropped rather than committed, so the text stays "abc" and no edit is told.
    // preeditAt keeps the 3 where the string stood, although the caret has gone to 0.
    QTest::newRow("a moved caret drops an uncommitted preedit string")
        << QStringLiteral("abc") << 3 << Edits([](LineControl &c) {
               sendInputMethod(c, QStringLiteral("xy"));
               c.home(false);
           })
        << Caret{QStringLiteral("abc"), 0, 0} << QString() << 3 << 0;
}

void TestLineControl::preeditAsALineEditKeepsIt()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(Edits, events);
    QFETCH(Caret, expected);
    QFETCH(QString, preedit);
    QFETCH(int, preeditAt);
    QFETCH(int, edits);
    TestSurface surface;
    LineControl c(surface);
    c.setText(text);
    c.setCursorPosition(start);
    QSignalSpy edited(&c, &LineControl::textEdited);
    events(c);
    QVERIFY2(caretOf(c) == expected, qPrintable(describe(caretOf(c))));
    QCOMPARE(c.preedit(), preedit);
    QCOMPARE(c.preeditAt(), preeditAt);
    QCOMPARE(edited.size(), edits);
    // The window shown holds the preedit string at its place, and nothing of it where none is.
    const LineLayout::Shown &shown = c.layout().shown();
    QCOMPARE(shown.preedit, !preedit.isEmpty());
    if (shown.preedit)
        QCOMPARE(shown.layout.text().mid(preeditAt - shown.start, preedit.size()), preedit);
}

// Each row: a text and edits; after each one the direction must be what a scan of the whole
// text (and, with a preedit string, of the text as shown) finds.
void TestLineControl::directionFollowsEveryEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Edits>>("edits");

    // These helpers return closures that run later, from the test function, so position and text
    // are captured by value; references would outlive what they refer to.
    const auto insertAt = [](int at, const QString &s) {
        return Edits([at, s](LineControl &c) {
            c.setCursorPosition(at);
            c.insert(s);
        });
    };
    const auto removeAt = [](int at, int n) {
        return Edits([at, n](LineControl &c) {
            c.setSelection(at, n);
            c.del();
        });
    };
    const QString alef = QStringLiteral("\u05D0");
    // Digits have no strong direction, so "123" reads left to right by default. The alef after
    // them turns it right to left, and the "a" put before everything turns it back.
    QTest::newRow("a strong character typed after digits")
        << QStringLiteral("123")
        << QList<Edits>{insertAt(3, alef), insertAt(0, QStringLiteral("a"))};
    QTest::newRow("the first strong character removed")
        << QStringLiteral("1a") + alef
        << QList<Edits>{removeAt(1, 1), removeAt(1, 1), insertAt(0, alef)};
    // The direction stays right to left throughout, but the alef that decides it moves from 2 to
    // 3, then to 1, then to 2. A remembered position has to be shifted by each edit.
    QTest::newRow("a change before the first strong character")
        << QStringLiteral("12") + alef
        << QList<Edits>{insertAt(1, QStringLiteral("-")), removeAt(0, 2),
                        insertAt(0, QStringLiteral("9"))};
    QTest::newRow("isolates are skipped")
        << QStringLiteral("\u2067") + alef + QStringLiteral("\u2069a")
        << QList<Edits>{removeAt(3, 1), insertAt(3, alef), removeAt(0, 1)};
    // An isolate that is not closed hides what follows it to the end of the text. Put before the
    // alef it leaves nothing strong to be found, and taking it away uncovers the alef again.
    QTest::newRow("an isolate typed and taken away")
        << QStringLiteral("1") + alef
        << QList<Edits>{insertAt(0, QStringLiteral("\u2067")), removeAt(0, 1),
                        insertAt(1, QStringLiteral("\u2066"))};
    QTest::newRow("a strong character outside the basic plane")
        << QStringLiteral("1\U00010900")
        << QList<Edits>{insertAt(0, QStringLiteral("b")), removeAt(0, 1), removeAt(1, 2)};
    // The two units are the halves of U+10900, a right-to-left letter. An edit at 2 falls between
    // them, so what the text holds there changes with the units on both sides of the edit, not
    // just with those inserted or removed.
    QTest::newRow("a pair's halves parted and joined")
        << QStringLiteral("1") + QChar(0xD802) + QChar(0xDD00)
        << QList<Edits>{insertAt(2, QStringLiteral("x")), removeAt(2, 1), insertAt(2, alef)};
    // The text's own direction stays left to right because of its "a", while the text as shown
    // turns with the preedit string: "1", alef, "2a" reads right to left, and "1b2a" left to
    // right.
    QTest::newRow("a preedit string before the first strong character")
        << QStringLiteral("12a")
        << QList<Edits>{[alef](LineControl &c) {
                            c.setCursorPosition(1);
                            sendInputMethod(c, alef);
                        },
                        [](LineControl &c) { sendInputMethod(c, QStringLiteral("b")); }};
}

void TestLineControl::directionFollowsEveryEdit()
{
    QFETCH(QString, text);
    QFETCH(QList<Edits>, edits);
    TestSurface surface;
    LineControl c(surface);
    c.setText(text);
    QCOMPARE(c.isRightToLeft(), QStringView(text).isRightToLeft());
    for (qsizetype i = 0; i < edits.size(); ++i) {
        edits[i](c);
        // The reference is built afresh after each edit and scanned whole by Qt. The text's
        // direction and that of the line as shown are checked apart, since a preedit string can
        // make them differ.
        QString shown = c.text();
        if (!c.preedit().isEmpty())
            shown.insert(c.preeditAt(), c.preedit());
        QVERIFY2(c.isRightToLeft() == QStringView(c.text()).isRightToLeft(),
                 qPrintable(QStringLiteral("edit %1").arg(i)));
        QVERIFY2(c.layout().shown().rtl == QStringView(shown).isRightToLeft(),
                 qPrintable(QStringLiteral("edit %1 as shown").arg(i)));
    }
}

// Each row: a long text, where the caret goes, the width; the window must hold the caret at no
// more than WindowChars characters from its start, the caret must be within the width, and a
// window shorter than that which reaches the text's end must leave no more unfilled than the
// character before it would take.
void TestLineControl::windowOfALongTextHoldsTheCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edits>("move");
    QTest::addColumn<int>("width");

    const QString latin = QString(100'000, u'x');
    const QString hebrew = QString(100'000, QChar(0x05D0));
    const Edits toEnd = [](LineControl &c) { c.end(false); };
    const Edits toMiddle = [](LineControl &c) { c.setCursorPosition(int(c.text().size() / 2)); };
    const Edits backHome = [](LineControl &c) {
        c.end(false);
        c.home(false);
    };
    // 700 steps are more than one window holds, so the caret must leave the window laid out for
    // the text's end and bring in text from before it.
    const Edits endThenBack = [](LineControl &c) {
        c.end(false);
        for (int i = 0; i < 700; ++i)
            c.cursorBackward(false);
    };
    const Edits endThenBackspaces = [](LineControl &c) {
        c.end(false);
        for (int i = 0; i < 5; ++i)
            c.backspace();
    };
    QTest::newRow("end") << latin << toEnd << 200;
    QTest::newRow("backspaces at the end") << latin << endThenBackspaces << 200;
    QTest::newRow("middle") << latin << toMiddle << 200;
    QTest::newRow("home again") << latin << backHome << 200;
    QTest::newRow("back past a window") << latin << endThenBack << 200;
    // Here the limit is the count of characters, not the width: a window already WindowChars long
    // may leave part of the width empty, and the check on the unfilled part passes over it.
    QTest::newRow("wider than a window") << QString(5'000, u'i') << toEnd << 20'000;
    QTest::newRow("right to left, end") << hebrew << toEnd << 200;
    QTest::newRow("right to left, middle") << hebrew << toMiddle << 200;
    QTest::newRow("tabs") << QStringLiteral("a\tb\t").repeated(5'000) << toMiddle << 200;
    QTest::newRow("a text the width holds") << QStringLiteral("abc") << toEnd << 200;
}

void TestLineControl::windowOfALongTextHoldsTheCaret()
{
    QFETCH(QString, text);
    QFETCH(Edits, move);
    QFETCH(int, width);
    TestSurface surface;
    surface.m_width = width;
    LineControl c(surface);
    c.setText(text);
    move(c);
    const LineLayout &layout = c.layout();
    const auto [first, last] = layout.laidOutPositions();
    const int cursor = c.cursorPosition();
    QVERIFY2(first <= cursor && cursor <= last,
             qPrintable(QStringLiteral("%1 in [%2, %3]").arg(cursor).arg(first).arg(last)));
    QVERIFY(last - first <= LineLayout::WindowChars);
    QCOMPARE(first, layout.scroll());
    // caretX is measured within the laid-out line and origin is where that line begins on the
    // surface, so their sum is what has to lie within the width.
    const qreal caret = layout.origin() + layout.caretX();
    QVERIFY2(caret >= 0 && caret <= width, qPrintable(QString::number(caret)));
    // The check applies when text was left out before the window, the window reaches the end, and
    // its length was not cut by the limit. In the other cases empty space at the end of the line
    // proves nothing.
    if (first > 0 && last == c.text().size() && last - first < LineLayout::WindowChars) {
        const QTextLine line = layout.shown().layout.lineAt(0);
        const qreal unfilled = width - line.naturalTextWidth();
        // One character more at the start would not have fitted.
        const qreal character =
            QFontMetricsF(surface.font()).horizontalAdvance(c.text().mid(first - 1, 1));
        QVERIFY2(unfilled <= character, qPrintable(QString::number(unfilled)));
    }
}

// A layout that is not showing finds its scroll position only when asked, from the caret it
// has then.
void TestLineControl::hiddenLayoutWaitsUntilAsked()
{
    TestSurface surface;
    surface.m_showing = false;
    LineControl c(surface);
    c.setText(QString(10'000, u'x'));
    c.home(false);
    c.end(false);
    QCOMPARE(surface.m_scrolls, 0);
    const auto [first, last] = c.layout().laidOutPositions();
    // Three changes came before, but the scroll position is found once, at the first question.
    // That the window ends at 10,000 shows it was found for the last caret, not for the home
    // position passed on the way.
    QCOMPARE(surface.m_scrolls, 1);
    QCOMPARE(last, 10'000);
    QVERIFY(first > 0);
}

// The positions an input method is told are counted from a window that starts WindowChars
// before the caret, and what it is given of the text is that window.
void TestLineControl::inputMethodToldOfTheWindowAroundTheCaret_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("windowStart");

    QTest::newRow("a caret near the start") << 3 << 1 << 0;
    QTest::newRow("a caret far in") << 1500 << 1400 << 1500 - LineLayout::WindowChars;
    // The window starts at 1500 - 512 = 988, so the anchor at 10 would be told as -978. It is told
    // as 0 instead, the nearest position inside the window.
    QTest::newRow("an anchor before the window") << 1500 << 10 << 1500 - LineLayout::WindowChars;
    QTest::newRow("a caret at the end") << 2000 << 2000 << 2000 - LineLayout::WindowChars;
}

void TestLineControl::inputMethodToldOfTheWindowAroundTheCaret()
{
    QFETCH(int, cursor);
    QFETCH(int, anchor);
    QFETCH(int, windowStart);
    QString text;
    // Neighbouring characters differ, so a window that starts one place off gives a different
    // text; with one letter repeated it would pass unnoticed.
    for (int i = 0; i < 2000; ++i)
        text += QChar(u'a' + i % 26);
    TestSurface surface;
    LineControl c(surface);
    c.setText(text);
    // Starting from the anchor with the signed distance puts the caret at exactly `cursor`,
    // whichever of the two comes first.
    c.setSelection(anchor, cursor - anchor);
    const int window = LineLayout::WindowChars;
    QCOMPARE(c.inputMethodQuery(Qt::ImAbsolutePosition).toInt(), cursor);
    QCOMPARE(c.inputMethodQuery(Qt::ImCursorPosition).toInt(), cursor - windowStart);
    QCOMPARE(c.inputMethodQuery(Qt::ImAnchorPosition).toInt(),
             std::clamp(anchor - windowStart, 0, 2 * window));
    // The window goes as far after the caret as before it, so its full length is twice
    // WindowChars. At the end of the text mid() returns just what is there.
    QCOMPARE(c.inputMethodQuery(Qt::ImSurroundingText).toString(),
             text.mid(windowStart, qsizetype(2) * window));
    QCOMPARE(c.inputMethodQuery(Qt::ImTextBeforeCursor).toString(),
             text.mid(windowStart, cursor - windowStart));
    QCOMPARE(c.inputMethodQuery(Qt::ImTextAfterCursor).toString(), text.mid(cursor, window));
    QCOMPARE(c.inputMethodQuery(Qt::ImCurrentSelection).toString(), c.selectedText());
    QVERIFY(!c.inputMethodQuery(Qt::ImFont).isValid());
}

// Each row: edits on "abc" with the caret at its end; how often the text is told changed and
// edited, and the last caret move told.
void TestLineControl::signalsOfEachChange_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("edited");
    // The old and new position of the last cursorPositionChanged. The caret starts at 3, so a row
    // with a single move begins with 3.
    QTest::addColumn<QList<int>>("lastMove");

    QTest::newRow("a new text is no edit")
        << Edits([](LineControl &c) { c.setText(QStringLiteral("xy")); }) << 1 << 0
        << QList<int>{3, 2};
    QTest::newRow("typing is an edit")
        << Edits([](LineControl &c) { c.insert(QStringLiteral("d")); }) << 1 << 1
        << QList<int>{3, 4};
    QTest::newRow("clear is no edit")
        << Edits([](LineControl &c) { c.clear(); }) << 1 << 0 << QList<int>{3, 0};
    QTest::newRow("a selection moves the caret")
        << Edits([](LineControl &c) { c.setSelection(0, 2); }) << 0 << 0 << QList<int>{3, 2};
    // The insertion and its undo each tell one change and one edit, hence 2 and 2. The insertion
    // moves the caret from 3 to 4, and the undo, which is the last move, from 4 to 3.
    QTest::newRow("undo is an edit") << Edits([](LineControl &c) {
        c.insert(QStringLiteral("d"));
        c.undo();
    }) << 2 << 2 << QList<int>{4, 3};
    // The move told is that of home, from 3 to 0. The backspace after it finds nothing before the
    // caret and must not tell of a change, an edit or a further move.
    QTest::newRow("a backspace at the start changes nothing") << Edits([](LineControl &c) {
        c.home(false);
        c.backspace();
    }) << 0 << 0 << QList<int>{3, 0};
}

void TestLineControl::signalsOfEachChange()
{
    QFETCH(Edits, edits);
    QFETCH(int, changed);
    QFETCH(int, edited);
    QFETCH(QList<int>, lastMove);
    TestSurface surface;
    LineControl c(surface);
    c.setText(QStringLiteral("abc"));
    // The spies are attached after the starting text is set, so its own signals are not counted.
    QSignalSpy changes(&c, &LineControl::textChanged);
    QSignalSpy editsTold(&c, &LineControl::textEdited);
    QSignalSpy moves(&c, &LineControl::cursorPositionChanged);
    edits(c);
    QCOMPARE(changes.size(), changed);
    QCOMPARE(editsTold.size(), edited);
    // last() must not be called on an empty list, so this has to come before the comparison below.
    QVERIFY(!moves.isEmpty());
    QCOMPARE((QList<int>{moves.last().at(0).toInt(), moves.last().at(1).toInt()}), lastMove);
}

// The fonts that the layout measures need an application object, which this main creates before
// the tests run. The test class is declared in a source file, so its moc output has to be included
// here as well.
QTEST_MAIN(TestLineControl)
#include "tst_linecontrol.moc"
