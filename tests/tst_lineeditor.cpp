// LineEditor beside QLineEdit: the same keys on the same text must leave the same text, caret and
// selection, the context menus must offer the same entries; and a long text must keep the caret
// in view wherever it goes.

#include "dependency.h"
#include "support.h"
#include "toolkit/lineeditor.h"
#include "xvfb.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextCharFormat>

#include <cstdio>
#include <optional>

namespace {
// A key: Qt's key, modifiers, and the text it types (empty: none).
struct Key
{
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = QString();
};

template <typename Edit> void press(Edit *edit, const QList<Key> &keys)
{
    for (const Key &k : keys) {
        // As the application delivers a key: the editor may claim it from the shortcuts first.
        QKeyEvent override(QEvent::ShortcutOverride, k.key, k.mods, k.text);
        QApplication::sendEvent(edit, &override);
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key(k.key), k.text, k.mods);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key(k.key), k.text, k.mods);
    }
}

struct State
{
    QString text;
    int cursor = 0;
    QString selected;
    bool operator==(const State &) const = default;
};

template <typename Edit> State stateOf(const Edit *edit)
{
    return {edit->text(), edit->cursorPosition(), edit->selectedText()};
}

QString describe(const State &s)
{
    return QStringLiteral("\"%1\" caret %2 selected \"%3\"")
        .arg(s.text)
        .arg(s.cursor)
        .arg(s.selected);
}

// A context menu's entries as "text", "text (disabled)" or "-"; the menu is deleted.
QStringList menuEntries(QMenu *menu)
{
    QStringList list;
    for (const QAction *a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-")
                                  : a->text() + (a->isEnabled() ? "" : " (disabled)"));
    delete menu;
    return list;
}

// The caret's rectangle, which QLineEdit keeps to itself.
class ReferenceEdit : public QLineEdit
{
public:
    using QLineEdit::cursorRect;
    using QLineEdit::QLineEdit;
};

// What an input method is told of the text around the caret, in the positions it is told them:
// the text before and after the caret, and the anchor counted from the caret.
struct Surroundings
{
    QString before, after;
    int anchorFromCaret = 0;
    bool operator==(const Surroundings &) const = default;
};

// At most `reach` characters either side of the caret.
Surroundings surroundings(const QWidget *edit, int reach)
{
    const QString text = edit->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int caret = edit->inputMethodQuery(Qt::ImCursorPosition).toInt();
    const int anchor = edit->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    return {text.left(caret).right(reach), text.mid(caret, reach), anchor - caret};
}

// The (old, new) positions of each cursorPositionChanged.
QList<QPair<int, int>> moves(const QSignalSpy &spy)
{
    QList<QPair<int, int>> list;
    for (const QList<QVariant> &args : spy)
        list.append({args.at(0).toInt(), args.at(1).toInt()});
    return list;
}

// A screen reader's text events as "+position text" and "-position text".
QStringList textEvents(const AccessibilityEvents &events, const QObject *edit)
{
    QStringList list;
    for (const AccessibilityEvents::Event &e : events.events) {
        if (e.object != edit)
            continue;
        if (e.type == QAccessible::TextInserted || e.type == QAccessible::TextUpdated)
            if (!e.inserted.isEmpty())
                list << QStringLiteral("+%1 %2").arg(e.position).arg(e.inserted);
        if (e.type == QAccessible::TextRemoved || e.type == QAccessible::TextUpdated)
            if (!e.removed.isEmpty())
                list << QStringLiteral("-%1 %2").arg(e.position).arg(e.removed);
    }
    return list;
}
} // namespace

Q_DECLARE_METATYPE(Key)
Q_DECLARE_METATYPE(QList<Key>)

class TestLineEditor : public QObject
{
    Q_OBJECT
private slots:
    void keysAsInALineEdit_data();
    void keysAsInALineEdit();
    void stepsPastAPreeditLeftBehind_data();
    void stepsPastAPreeditLeftBehind();
    void conjunctWholeAfterAnEmptyPreedit_data();
    void conjunctWholeAfterAnEmptyPreedit();
    void directionKeyTurnsTheLine_data();
    void directionKeyTurnsTheLine();
    void contextMenuAsInALineEdit();
    void longTextKeepsTheCaretInView();
    void hiddenEditorScrollsWhenShown_data();
    void hiddenEditorScrollsWhenShown();
    void editableTextForScreenReaders();
    void menuEntriesEnabledAsInALineEdit_data();
    void menuEntriesEnabledAsInALineEdit();
    void pasteAsInALineEdit_data();
    void pasteAsInALineEdit();
    void inputMethodToldAsByALineEdit_data();
    void inputMethodToldAsByALineEdit();
    void signalsAsInALineEdit_data();
    void signalsAsInALineEdit();
    void windowActivationDeselectsAsInALineEdit();
    void shortcutsClaimedAsByALineEdit_data();
    void shortcutsClaimedAsByALineEdit();
    void screenReaderHearsEditsAsFromALineEdit_data();
    void screenReaderHearsEditsAsFromALineEdit();
    void caretBackInViewAsInALineEdit_data();
    void caretBackInViewAsInALineEdit();
    void keysTakenAsByALineEdit_data();
    void keysTakenAsByALineEdit();
    void undoAfterClearAsInALineEdit_data();
    void undoAfterClearAsInALineEdit();
    void dragAsInALineEdit_data();
    void dragAsInALineEdit();
    void dragByTheXPointerAsInALineEdit_data();
    void dragByTheXPointerAsInALineEdit();
};

void TestLineEditor::keysAsInALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QList<Key>>("keys");
    const QString words = QStringLiteral("alpha beta, gamma");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("typing in the middle")
        << words << 5 << QList<Key>{{Qt::Key_X, {}, "x"}, {Qt::Key_Y, {}, "y"}};
    QTest::newRow("left and right")
        << words << 5 << QList<Key>{{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Right}};
    QTest::newRow("left at the start stays") << words << 0 << QList<Key>{{Qt::Key_Left}};
    // Typed between the halves of a pair, which splits the text's first strong character: the
    // paragraph's direction, which the arrows follow, comes from what the text now holds.
    const QString flags = QStringLiteral("\U0001F1EB\U0001F1F7\U0001F600");
    QTest::newRow("a flag typed inside the first flag, then right")
        << flags << 1
        << QList<Key>{{Qt::Key_unknown, {}, QStringLiteral("\U0001F1EB\U0001F1F7")},
                      {Qt::Key_Right}};
    QTest::newRow("a Hebrew letter typed inside the first flag, then right")
        << flags << 1
        << QList<Key>{{Qt::Key_unknown, {}, QStringLiteral("\u05D0")}, {Qt::Key_Right}};
    QTest::newRow("shift+home selects to the start")
        << words << 8 << QList<Key>{{Qt::Key_Home, shift}};
    QTest::newRow("shift+end then typing replaces")
        << words << 6 << QList<Key>{{Qt::Key_End, shift}, {Qt::Key_Z, {}, "z"}};
    QTest::newRow("right after a selection moves on from the caret")
        << words << 2
        << QList<Key>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right}};
    QTest::newRow("left after a selection moves back from the caret")
        << words << 6 << QList<Key>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Left}};
    QTest::newRow("ctrl+right goes by words")
        << words << 0 << QList<Key>{{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}};
    QTest::newRow("ctrl+left goes by words")
        << words << 17 << QList<Key>{{Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}};
    QTest::newRow("ctrl+shift+left selects a word")
        << words << 10 << QList<Key>{{Qt::Key_Left, ctrlShift}};
    QTest::newRow("backspace and delete")
        << words << 5 << QList<Key>{{Qt::Key_Backspace}, {Qt::Key_Delete}};
    QTest::newRow("ctrl+backspace deletes the word before")
        << words << 10 << QList<Key>{{Qt::Key_Backspace, ctrl}};
    QTest::newRow("ctrl+delete deletes the word after")
        << words << 6 << QList<Key>{{Qt::Key_Delete, ctrl}};
    QTest::newRow("ctrl+a selects all") << words << 3 << QList<Key>{{Qt::Key_A, ctrl, "\x01"}};
    QTest::newRow("select all then backspace")
        << words << 3 << QList<Key>{{Qt::Key_A, ctrl, "\x01"}, {Qt::Key_Backspace}};
    QTest::newRow("undo typing") << words << 5
                                 << QList<Key>{{Qt::Key_X, {}, "x"},
                                               {Qt::Key_Y, {}, "y"},
                                               {Qt::Key_Z, ctrl, "\x1a"}};
    QTest::newRow("undo after a move") << words << 5
                                       << QList<Key>{{Qt::Key_X, {}, "x"},
                                                     {Qt::Key_Left},
                                                     {Qt::Key_Y, {}, "y"},
                                                     {Qt::Key_Z, ctrl, "\x1a"}};
    QTest::newRow("undo a deletion, then redo it")
        << words << 5
        << QList<Key>{
               {Qt::Key_Backspace}, {Qt::Key_Z, ctrl, "\x1a"}, {Qt::Key_Z, ctrlShift, "\x1a"}};
    QTest::newRow("cut and paste") << words << 0
                                   << QList<Key>{{Qt::Key_Right, ctrlShift},
                                                 {Qt::Key_X, ctrl, "\x18"},
                                                 {Qt::Key_End},
                                                 {Qt::Key_V, ctrl, "\x16"}};
    QTest::newRow("copy and paste over a selection") << words << 0
                                                     << QList<Key>{{Qt::Key_Right, shift},
                                                                   {Qt::Key_C, ctrl, "\x03"},
                                                                   {Qt::Key_End, shift},
                                                                   {Qt::Key_V, ctrl, "\x16"}};
    QTest::newRow("backspace takes one code point of a cluster")
        << QStringLiteral("ae\u0301") << 3 << QList<Key>{{Qt::Key_Backspace}};
    QTest::newRow("delete takes the whole cluster")
        << QStringLiteral("e\u0301a") << 0 << QList<Key>{{Qt::Key_Delete}};
    QTest::newRow("right steps over a surrogate pair")
        << QStringLiteral("a\U0001F600b") << 1 << QList<Key>{{Qt::Key_Right}};
    QTest::newRow("backspace takes a surrogate pair")
        << QStringLiteral("a\U0001F600") << 3 << QList<Key>{{Qt::Key_Backspace}};
    // Faults found by tst_lineeditor_vs_qt, one row each.
    QTest::newRow("ctrl+backspace at the start deletes nothing")
        << QStringLiteral("XL") << 0 << QList<Key>{{Qt::Key_Backspace, ctrl}};
    QTest::newRow("ctrl+shift+backspace takes the word before")
        << words << 10 << QList<Key>{{Qt::Key_Backspace, ctrlShift}};
    QTest::newRow("undo gives back a run of backspaces") << words << 10
                                                         << QList<Key>{{Qt::Key_Backspace},
                                                                       {Qt::Key_Backspace},
                                                                       {Qt::Key_Backspace},
                                                                       {Qt::Key_Z, ctrl, ""}};
    QTest::newRow("ctrl+right over a word of 2,000 characters")
        << QString(2000, u'w') + QStringLiteral(" end") << 0 << QList<Key>{{Qt::Key_Right, ctrl}};
    QTest::newRow("words end at control characters, shown as spaces")
        << QStringLiteral("abcd") << 0 << QList<Key>{{Qt::Key_Right, ctrl}};
    QTest::newRow("ctrl+delete moves a selection's end by a word first")
        << words << 6 << QList<Key>{{Qt::Key_Right, shift}, {Qt::Key_Delete, ctrl}};
    QTest::newRow("right in a right-to-left text goes back")
        << QStringLiteral("שלום") << 2 << QList<Key>{{Qt::Key_Right}};
    QTest::newRow("ctrl+right in a right-to-left text goes back a word")
        << QStringLiteral("של ום") << 5 << QList<Key>{{Qt::Key_Right, ctrl}};
    QTest::newRow("redo after a move puts the caret past the first character typed")
        << words << 5
        << QList<Key>{{Qt::Key_X, {}, "x"},
                      {Qt::Key_Left},
                      {Qt::Key_Left},
                      {Qt::Key_Y, {}, "y"},
                      {Qt::Key_Z, ctrl, "\x1a"},
                      {Qt::Key_Z, ctrl, "\x1a"},
                      {Qt::Key_Z, ctrlShift, "\x1a"}};
    // The direction keys set the paragraph's direction for good, whatever the text says.
    QTest::newRow("right after Key_Direction_R goes back")
        << words << 5 << QList<Key>{{Qt::Key_Direction_R}, {Qt::Key_Right}};
    QTest::newRow("ctrl+shift+right after Key_Direction_R selects a word back")
        << words << 10 << QList<Key>{{Qt::Key_Direction_R}, {Qt::Key_Right, ctrlShift}};
    QTest::newRow("right in a right-to-left text after Key_Direction_L goes on")
        << QStringLiteral("שלום") << 2 << QList<Key>{{Qt::Key_Direction_L}, {Qt::Key_Right}};
    QTest::newRow("Key_Direction_R outlasts the text it was pressed in")
        << words << 5
        << QList<Key>{{Qt::Key_Direction_R}, {Qt::Key_A, ctrl, "\x01"}, {Qt::Key_Backspace},
                      {Qt::Key_A, {}, "a"},  {Qt::Key_B, {}, "b"},      {Qt::Key_Right}};
    QTest::newRow("control keys type nothing")
        << words << 5 << QList<Key>{{Qt::Key_Q, ctrl, "\x11"}, {Qt::Key_Tab, {}, "\t"}};
}

void TestLineEditor::keysAsInALineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QList<Key>, keys);
    QGuiApplication::clipboard()->clear();
    QLineEdit reference;
    reference.setText(text);
    reference.setCursorPosition(caret);
    press(&reference, keys);
    const State expected = stateOf(&reference);

    QGuiApplication::clipboard()->clear();
    LineEditor editor;
    editor.setText(text);
    editor.setCursorPosition(caret);
    press(&editor, keys);
    const State actual = stateOf(&editor);
    QVERIFY2(
        actual == expected,
        qPrintable(QStringLiteral("%1, a line edit %2").arg(describe(actual), describe(expected))));
}

void TestLineEditor::stepsPastAPreeditLeftBehind_data()
{
    QTest::addColumn<QList<Key>>("keys");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("ctrl+left") << QList<Key>{{Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}};
    QTest::newRow("ctrl+right") << QList<Key>{{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}};
    QTest::newRow("ctrl+shift+left") << QList<Key>{{Qt::Key_Left, ctrl | Qt::ShiftModifier}};
}

// A paste while an input method composes takes the caret far from where the preedit string was
// begun; a line edit keeps showing it there and steps through the text as shown.
void TestLineEditor::stepsPastAPreeditLeftBehind()
{
    QFETCH(QList<Key>, keys);
    const QString text = QStringLiteral("alpha beta, gamma ").repeated(8);
    const QString clip = QStringLiteral("one two three four five six seven ").repeated(3);
    const auto run = [&](auto *edit) {
        edit->show();
        edit->setFocus();
        edit->setText(text);
        edit->setCursorPosition(3);
        QInputMethodEvent preedit(QStringLiteral("\u00F1e"), {});
        QApplication::sendEvent(edit, &preedit);
        QGuiApplication::clipboard()->setText(clip);
        press(edit, {{Qt::Key_V, Qt::ControlModifier, "\x16"}});
        press(edit, keys);
        return stateOf(edit);
    };
    QLineEdit reference;
    const State expected = run(&reference);
    LineEditor editor;
    const State actual = run(&editor);
    QVERIFY2(
        actual == expected,
        qPrintable(QStringLiteral("%1, a line edit %2").arg(describe(actual), describe(expected))));
}

void TestLineEditor::conjunctWholeAfterAnEmptyPreedit_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<Key>("key");
    QTest::addColumn<int>("lineEditCaret");
    QTest::newRow("right") << 2 << Key{Qt::Key_Right} << 3;
    QTest::newRow("shift+left") << 5 << Key{Qt::Key_Left, Qt::ShiftModifier} << 4;
}

// An input method's empty preedit string with a format leaves QLineEdit's layout an empty format
// range at the caret, until the next input-method event. There it splits the Devanagari conjunct
// at 2 to 5 into steps of the caret. QLineEdit is wrong there: the editor steps over the whole
// conjunct, as QLineEdit does without that range.
void TestLineEditor::conjunctWholeAfterAnEmptyPreedit()
{
    QFETCH(int, caret);
    QFETCH(Key, key);
    QFETCH(int, lineEditCaret);
    const auto step = [&](auto *edit, bool emptyPreedit) {
        edit->setText(QStringLiteral("u\u20DD\u0915\u094D\u0937\u00F1"));
        edit->setCursorPosition(3);
        if (emptyPreedit) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            QInputMethodEvent preedit(QString(),
                                      {{QInputMethodEvent::Cursor, 0, 1, QVariant()},
                                       {QInputMethodEvent::TextFormat, 0, 0, underline}});
            QApplication::sendEvent(edit, &preedit);
        }
        edit->setCursorPosition(caret);
        press(edit, {key});
        return edit->cursorPosition();
    };
    QLineEdit withTheRange;
    QCOMPARE(step(&withTheRange, true), lineEditCaret);
    QLineEdit reference;
    LineEditor editor;
    QCOMPARE(step(&editor, true), step(&reference, false));
}

void TestLineEditor::directionKeyTurnsTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<bool>("caretOnTheRight"); // at the text's end
    QTest::newRow("Key_Direction_R, a left-to-right text")
        << QStringLiteral("abc def") << int(Qt::Key_Direction_R) << true << true;
    QTest::newRow("Key_Direction_L, a right-to-left text")
        << QStringLiteral("שלום עולם") << int(Qt::Key_Direction_L) << false << false;
}

// The direction key lays the line out in its direction, as in a line edit: the text goes to that
// side of the editor, which puts the caret at its end on one half of it, and the paragraph reads
// as of that direction, for the keys and for the mouse.
void TestLineEditor::directionKeyTurnsTheLine()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(bool, rightToLeft);
    QFETCH(bool, caretOnTheRight);
    const auto caretRight = [&](auto *edit) {
        edit->resize(300, 30);
        edit->setText(text);
        press(edit, {{key}});
        // A line edit places its text when it paints.
        QImage canvas(edit->size(), QImage::Format_RGB32);
        edit->render(&canvas);
        return edit->cursorRect().center().x() > edit->width() / 2;
    };
    ReferenceEdit reference;
    QCOMPARE(caretRight(&reference), caretOnTheRight);
    LineEditor editor;
    QCOMPARE(caretRight(&editor), caretOnTheRight);
    QCOMPARE(editor.isRightToLeft(), rightToLeft);
    // A click beside the text, either side, lands where a line edit puts it.
    for (const int x : {2, 297}) {
        QTest::mouseClick(&reference, Qt::LeftButton, {}, QPoint(x, 15));
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(x, 15));
        QCOMPARE(editor.cursorPosition(), reference.cursorPosition());
    }
}

// The same entries in the same order, in the texts of Qt's translations, enabled alike.
void TestLineEditor::contextMenuAsInALineEdit()
{
    const auto entries = menuEntries;
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QLineEdit reference;
    reference.setText(QStringLiteral("abc def"));
    reference.setSelection(0, 3);
    reference.insert(QStringLiteral("x"));
    reference.setSelection(0, 1);
    LineEditor editor;
    editor.setText(QStringLiteral("abc def"));
    editor.setSelection(0, 3);
    editor.insert(QStringLiteral("x"));
    editor.setSelection(0, 1);
    QCOMPARE(entries(editor.createStandardContextMenu()),
             entries(reference.createStandardContextMenu()));
    reference.setText(QString());
    editor.setText(QString());
    QGuiApplication::clipboard()->clear();
    QCOMPARE(entries(editor.createStandardContextMenu()),
             entries(reference.createStandardContextMenu()));
}

// Wherever the caret goes in a text far wider than the editor, it is shown, and the text around
// it is drawn.
void TestLineEditor::longTextKeepsTheCaretInView()
{
    QWidget window;
    auto *editor = new LineEditor(&window);
    editor->setGeometry(0, 0, 64, 24);
    window.show();
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QString::number(i % 10);
    editor->setText(text);
    const auto caretShown = [&] {
        const QRect caret = editor->cursorRect();
        return editor->rect().contains(caret.center()) && caret.left() >= 0;
    };
    QVERIFY(caretShown()); // at the end
    editor->home(false);
    QVERIFY(caretShown());
    QCOMPARE(editor->positionAt(editor->cursorRect().center().x()), 0);
    editor->setCursorPosition(12345);
    QVERIFY(caretShown());
    QCOMPARE(editor->positionAt(editor->cursorRect().center().x()), 12345);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    QVERIFY(caretShown());
    QCOMPARE(editor->positionAt(editor->cursorRect().center().x()), 12375);
    QTest::keyClick(editor, Qt::Key_A);
    QCOMPARE(editor->text().mid(12375, 1), QStringLiteral("a"));
    QVERIFY(caretShown());
    // The characters next to the caret are where the caret is.
    QVERIFY(editor->characterRect(12376).left() >= editor->cursorRect().left());
    QVERIFY(!editor->characterRect(12376).isEmpty());
    // A text made shorter than the editor from far along shows from its start.
    editor->setSelection(2, int(editor->text().size()));
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), text.left(2));
    QCOMPARE(editor->positionAt(2), 0);
}

void TestLineEditor::hiddenEditorScrollsWhenShown_data()
{
    QTest::addColumn<bool>("shownBefore"); // shown at the end of the long text, then hidden
    QTest::addColumn<int>("caret");        // put there while hidden; -1: left at the end
    QTest::addColumn<int>("length");       // of the text set while hidden; 0: none set
    QTest::newRow("long text set hidden, caret at its end") << false << -1 << 20000;
    QTest::newRow("long text set hidden, caret in the middle") << false << 12345 << 20000;
    QTest::newRow("long text set hidden, caret at its start") << false << 0 << 20000;
    QTest::newRow("caret moved home while hidden") << true << 0 << 0;
    QTest::newRow("made short while hidden") << true << -1 << 2;
}

// A hidden editor (a field of a dialog not yet opened) leaves the scrolling to its showing: once
// shown, the caret is in view as if the text had been set while shown.
void TestLineEditor::hiddenEditorScrollsWhenShown()
{
    QFETCH(bool, shownBefore);
    QFETCH(int, caret);
    QFETCH(int, length);
    QWidget window;
    auto *editor = new LineEditor(&window);
    editor->setGeometry(0, 0, 64, 24);
    QString digits;
    for (int i = 0; i < 20000; ++i)
        digits += QString::number(i % 10);
    if (shownBefore) {
        window.show();
        editor->setText(digits);
        window.hide();
    }
    if (length > 0)
        editor->setText(digits.left(length));
    if (caret >= 0)
        editor->setCursorPosition(caret);
    window.show();
    const QRect shown = editor->cursorRect();
    QVERIFY(editor->rect().contains(shown.center()) && shown.left() >= 0);
    QCOMPARE(editor->positionAt(shown.center().x()), editor->cursorPosition());
    if (editor->text().size() < 10)
        QCOMPARE(editor->positionAt(2), 0);
}

// A screen reader reads the editor as editable text and edits it as typing does.
void TestLineEditor::editableTextForScreenReaders()
{
    QWidget window;
    auto *editor = new LineEditor(&window);
    editor->setGeometry(0, 0, 120, 24);
    window.show();
    editor->setText(QStringLiteral("hello world"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().editable);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("hello world"));
    QAccessibleTextInterface *text = iface->textInterface();
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(text);
    QVERIFY(editable);
    QCOMPARE(text->characterCount(), 11);
    QCOMPARE(text->text(6, 11), QStringLiteral("world"));
    QCOMPARE(text->cursorPosition(), 11);
    text->setSelection(0, 0, 5);
    QCOMPARE(editor->selectedText(), QStringLiteral("hello"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 5);
    QVERIFY(!text->characterRect(0).isEmpty());

    QSignalSpy edited(editor, &LineEditor::textEdited);
    editable->replaceText(0, 5, QStringLiteral("goodbye"));
    QCOMPARE(editor->text(), QStringLiteral("goodbye world"));
    editable->deleteText(7, 13);
    editable->insertText(0, QStringLiteral("oh, "));
    QCOMPARE(editor->text(), QStringLiteral("oh, goodbye"));
    QCOMPARE(edited.size(), 3);
    editor->undo();
    QCOMPARE(editor->text(), QStringLiteral("goodbye"));
}

// Each entry enabled or not as in a line edit, for each kind of selection and clipboard.
void TestLineEditor::menuEntriesEnabledAsInALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("caret only") << "abc def" << 2 << 0 << "clip";
    QTest::newRow("part selected") << "abc def" << 1 << 3 << "clip";
    QTest::newRow("all selected") << "abc def" << 0 << 7 << "";
    QTest::newRow("all selected backwards") << "abc def" << 7 << -7 << "clip";
    QTest::newRow("empty text") << "" << 0 << 0 << "clip";
}

void TestLineEditor::menuEntriesEnabledAsInALineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, clipboard);
    QGuiApplication::clipboard()->setText(clipboard);
    QLineEdit reference(text);
    reference.setSelection(start, length);
    LineEditor editor;
    editor.setText(text);
    editor.setSelection(start, length);
    QCOMPARE(menuEntries(editor.createStandardContextMenu()),
             menuEntries(reference.createStandardContextMenu()));
}

void TestLineEditor::pasteAsInALineEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("empty clipboard over a selection") << 1 << 3 << "";
    QTest::newRow("text over a selection") << 1 << 3 << "XY";
    QTest::newRow("empty clipboard at the caret") << 2 << 0 << "";
    QTest::newRow("text at the caret") << 2 << 0 << "XY";
}

// A paste replaces the selection by the clipboard's text, even an empty one, and tells of the
// edit as a line edit does.
void TestLineEditor::pasteAsInALineEdit()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, clipboard);
    QGuiApplication::clipboard()->setText(clipboard);
    QLineEdit reference(QStringLiteral("abc def"));
    reference.setSelection(start, length);
    LineEditor editor;
    editor.setText(QStringLiteral("abc def"));
    editor.setSelection(start, length);
    QSignalSpy referenceEdited(&reference, &QLineEdit::textEdited);
    QSignalSpy edited(&editor, &LineEditor::textEdited);
    reference.paste();
    editor.paste();
    QCOMPARE(describe(stateOf(&editor)), describe(stateOf(&reference)));
    QCOMPARE(edited.size(), referenceEdited.size());
}

void TestLineEditor::inputMethodToldAsByALineEdit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("selected");
    QTest::newRow("short text, a selection") << 11 << 2 << 5;
    QTest::newRow("short text, backwards") << 11 << 9 << -6;
    QTest::newRow("long text, caret far in") << 5000 << 3000 << 0;
    QTest::newRow("long text, a selection far in") << 5000 << 2900 << 100;
    QTest::newRow("long text, backwards at the end") << 5000 << 5000 << -200;
}

// The text around the caret, the caret and the anchor as an input method gets them: this editor
// tells a window of a long text, QLineEdit all of it, so they are compared from the caret out.
void TestLineEditor::inputMethodToldAsByALineEdit()
{
    QFETCH(int, length);
    QFETCH(int, start);
    QFETCH(int, selected);
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + (i * 7 + i / 26) % 26);
    QLineEdit reference(text);
    reference.setSelection(start, selected);
    LineEditor editor;
    editor.setText(text);
    editor.setSelection(start, selected);
    constexpr int Reach = 300;
    const Surroundings told = surroundings(&editor, Reach);
    QCOMPARE(told.before, surroundings(&reference, Reach).before);
    QCOMPARE(told.after, surroundings(&reference, Reach).after);
    QCOMPARE(told.anchorFromCaret, surroundings(&reference, Reach).anchorFromCaret);
    QCOMPARE(editor.inputMethodQuery(Qt::ImAbsolutePosition),
             reference.inputMethodQuery(Qt::ImAbsolutePosition));
}

void TestLineEditor::signalsAsInALineEdit_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("clear") << "clear";
    QTest::newRow("keys") << "keys";
    QTest::newRow("select all, then type") << "select all, then type";
    QTest::newRow("undo") << "undo";
}

// textEdited, textChanged and cursorPositionChanged, with their positions, as from a line edit.
void TestLineEditor::signalsAsInALineEdit()
{
    QFETCH(QString, action);
    QLineEdit reference(QStringLiteral("abc def"));
    LineEditor editor;
    editor.setText(QStringLiteral("abc def"));
    reference.setCursorPosition(3);
    editor.setCursorPosition(3);
    QSignalSpy referenceEdited(&reference, &QLineEdit::textEdited);
    QSignalSpy referenceChanged(&reference, &QLineEdit::textChanged);
    QSignalSpy referenceMoved(&reference, &QLineEdit::cursorPositionChanged);
    QSignalSpy edited(&editor, &LineEditor::textEdited);
    QSignalSpy changed(&editor, &LineEditor::textChanged);
    QSignalSpy moved(&editor, &LineEditor::cursorPositionChanged);
    const auto both = [&](const QList<Key> &keys) {
        press(&reference, keys);
        press(&editor, keys);
    };
    if (action == u"clear") {
        reference.clear();
        editor.clear();
    } else if (action == u"keys") {
        both({{Qt::Key_Left},
              {Qt::Key_X, Qt::NoModifier, QStringLiteral("x")},
              {Qt::Key_End},
              {Qt::Key_Backspace},
              {Qt::Key_Home},
              {Qt::Key_Delete}});
    } else if (action == u"select all, then type") {
        reference.selectAll();
        editor.selectAll();
        both({{Qt::Key_Y, Qt::NoModifier, QStringLiteral("y")}});
    } else {
        both({{Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")}, {Qt::Key_Left}});
        reference.undo();
        editor.undo();
    }
    QCOMPARE(describe(stateOf(&editor)), describe(stateOf(&reference)));
    QCOMPARE(edited.size(), referenceEdited.size());
    QCOMPARE(changed.size(), referenceChanged.size());
    QCOMPARE(moves(moved), moves(referenceMoved));
}

// Coming back to the window drops the selection of an editor that has not the focus, and keeps
// that of the one with the focus.
void TestLineEditor::windowActivationDeselectsAsInALineEdit()
{
    QWidget window;
    auto *reference = new QLineEdit(QStringLiteral("abc def"), &window);
    auto *editor = new LineEditor(&window);
    auto *button = new QPushButton(&window);
    editor->move(0, 40);
    button->move(0, 80);
    editor->setText(QStringLiteral("abc def"));
    QVERIFY(showActive(window));
    for (QWidget *focus : {static_cast<QWidget *>(button), static_cast<QWidget *>(editor)}) {
        focus->setFocus();
        reference->setSelection(1, 3);
        editor->setSelection(1, 3);
        for (QWidget *edit : {static_cast<QWidget *>(reference), static_cast<QWidget *>(editor)}) {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(edit, &activate);
        }
        QCoreApplication::processEvents();
        QCOMPARE(editor->selectedText(),
                 focus == editor ? QStringLiteral("bc ") : reference->selectedText());
    }
    QCOMPARE(reference->selectedText(), QString());
}

void TestLineEditor::shortcutsClaimedAsByALineEdit_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("a letter") << Key{Qt::Key_A, Qt::NoModifier, "a"} << true;
    QTest::newRow("a capital") << Key{Qt::Key_A, Qt::ShiftModifier, "A"} << true;
    QTest::newRow("a keypad digit") << Key{Qt::Key_5, Qt::KeypadModifier, "5"} << true;
    QTest::newRow("space") << Key{Qt::Key_Space, Qt::NoModifier, " "} << true;
    QTest::newRow("Delete") << Key{Qt::Key_Delete} << true;
    QTest::newRow("Home") << Key{Qt::Key_Home} << true;
    QTest::newRow("Shift+End") << Key{Qt::Key_End, Qt::ShiftModifier} << true;
    QTest::newRow("Backspace") << Key{Qt::Key_Backspace} << true;
    QTest::newRow("Left") << Key{Qt::Key_Left} << true;
    QTest::newRow("Control+C") << Key{Qt::Key_C, Qt::ControlModifier} << true;
    QTest::newRow("Control+Z") << Key{Qt::Key_Z, Qt::ControlModifier} << true;
    QTest::newRow("Control+Right") << Key{Qt::Key_Right, Qt::ControlModifier} << true;
    // The window's own: a menu's letter, the function keys, Escape, Up and Down.
    QTest::newRow("Alt+a letter") << Key{Qt::Key_A, Qt::AltModifier, "a"} << false;
    QTest::newRow("F2") << Key{Qt::Key_F2} << false;
    QTest::newRow("Escape") << Key{Qt::Key_Escape} << false;
    QTest::newRow("Up") << Key{Qt::Key_Up} << false;
    QTest::newRow("Control+Q") << Key{Qt::Key_Q, Qt::ControlModifier} << false;
}

// The keys the editor takes from the window's shortcuts before they could fire.
void TestLineEditor::shortcutsClaimedAsByALineEdit()
{
    QFETCH(Key, key);
    QFETCH(bool, claimed);
    QLineEdit reference;
    LineEditor editor;
    for (QWidget *edit : {static_cast<QWidget *>(&reference), static_cast<QWidget *>(&editor)}) {
        // As the application asks: not accepted unless the widget claims it.
        QKeyEvent override(QEvent::ShortcutOverride, key.key, key.mods, key.text);
        override.setAccepted(false);
        QApplication::sendEvent(edit, &override);
        QCOMPARE(override.isAccepted(), claimed);
    }
}

void TestLineEditor::screenReaderHearsEditsAsFromALineEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<Key>>("keys");
    const Key x{Qt::Key_X, Qt::NoModifier, QStringLiteral("x")};
    QTest::newRow("typed in the middle") << 3 << 0 << QList<Key>{x, x};
    QTest::newRow("typed over a selection") << 1 << 3 << QList<Key>{x};
    QTest::newRow("typed at the start") << 0 << 0 << QList<Key>{x};
    QTest::newRow("backspace and delete")
        << 4 << 0 << QList<Key>{{Qt::Key_Backspace}, {Qt::Key_Delete}};
}

// Each insertion and removal is told at the position where it happens, as a line edit tells it.
void TestLineEditor::screenReaderHearsEditsAsFromALineEdit()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no platform accessibility to switch on");
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<Key>, keys);
    // Shown, as only a shown editor is told to readers.
    QWidget window;
    auto *reference = new QLineEdit(QStringLiteral("abc def"), &window);
    auto *editor = new LineEditor(&window);
    editor->move(0, 40);
    editor->setText(QStringLiteral("abc def"));
    window.show();
    reference->setSelection(start, length);
    editor->setSelection(start, length);
    AccessibilityEvents events;
    press(reference, keys);
    press(editor, keys);
    QCOMPARE(textEvents(events, editor), textEvents(events, reference));
    QVERIFY(!textEvents(events, reference).isEmpty());
}

void TestLineEditor::caretBackInViewAsInALineEdit_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("larger font") << "font";
    QTest::newRow("narrower editor") << "narrower";
}

// With the caret at the end of a text wider than the editor, a larger font (a zoom with a cell
// open) or a narrower editor scrolls the text so that the caret stays in view.
void TestLineEditor::caretBackInViewAsInALineEdit()
{
    QFETCH(QString, change);
    QWidget window;
    auto *reference = new ReferenceEdit(&window);
    auto *editor = new LineEditor(&window);
    const QString text = QStringLiteral("0123456789").repeated(20);
    reference->setGeometry(0, 0, 120, 24);
    editor->setGeometry(0, 40, 120, 24);
    reference->setText(text);
    editor->setText(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    reference->end(false);
    editor->end(false);
    if (change == u"font") {
        QFont font = editor->font();
        font.setPointSizeF(font.pointSizeF() * 2);
        reference->setFont(font);
        editor->setFont(font);
    } else {
        reference->resize(60, 24);
        editor->resize(60, 24);
    }
    QCoreApplication::processEvents();
    QVERIFY(reference->rect().contains(reference->cursorRect().center()));
    QVERIFY2(editor->rect().contains(editor->cursorRect().center()),
             qPrintable(QStringLiteral("caret at x %1 in %2 px")
                            .arg(editor->cursorRect().center().x())
                            .arg(editor->width())));
}

void TestLineEditor::keysTakenAsByALineEdit_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<bool>("taken");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Control+Up") << Key{Qt::Key_Up, ctrl} << true;
    QTest::newRow("Control+Down") << Key{Qt::Key_Down, ctrl} << true;
    QTest::newRow("Control+Shift+Up") << Key{Qt::Key_Up, ctrl | Qt::ShiftModifier} << true;
    QTest::newRow("Key_Direction_L") << Key{Qt::Key_Direction_L} << true;
    QTest::newRow("Key_Direction_R") << Key{Qt::Key_Direction_R} << true;
    QTest::newRow("Shift+Right") << Key{Qt::Key_Right, Qt::ShiftModifier} << true;
    QTest::newRow("Up") << Key{Qt::Key_Up} << false;
    QTest::newRow("Shift+Down") << Key{Qt::Key_Down, Qt::ShiftModifier} << false;
    QTest::newRow("Control+Q") << Key{Qt::Key_Q, ctrl, "\x11"} << false;
}

// A key the editor takes is accepted and, where the platform has an X selection, hands the
// selection to it again, as a line edit does; the others go on to the editor's parent.
void TestLineEditor::keysTakenAsByALineEdit()
{
    QFETCH(Key, key);
    QFETCH(bool, taken);
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto run = [&](auto *edit) {
        edit->setText(QStringLiteral("abc def"));
        edit->setSelection(1, 3);
        if (clipboard->supportsSelection())
            clipboard->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
        QKeyEvent event(QEvent::KeyPress, key.key, key.mods, key.text);
        event.setAccepted(false);
        QApplication::sendEvent(edit, &event);
        QCOMPARE(event.isAccepted(), taken);
        if (clipboard->supportsSelection())
            QCOMPARE(clipboard->text(QClipboard::Selection),
                     taken ? edit->selectedText() : QStringLiteral("elsewhere"));
    };
    QLineEdit reference;
    run(&reference);
    LineEditor editor;
    run(&editor);
}

void TestLineEditor::undoAfterClearAsInALineEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("asALineEdit");
    QTest::newRow("caret at the end") << 7 << 0 << true;
    QTest::newRow("caret at the start") << 0 << 0 << true;
    QTest::newRow("selected towards the start") << 5 << -5 << true;
    // A line edit gives the caret back where it stood, inside its own selection of the whole
    // text, which no selection of this editor can be: it goes to the end.
    QTest::newRow("caret inside the text") << 3 << 0 << false;
    QTest::newRow("selected towards the end") << 1 << 3 << false;
}

// Undo gives the cleared text back, the whole of it selected.
void TestLineEditor::undoAfterClearAsInALineEdit()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, asALineEdit);
    const QString text = QStringLiteral("abc def");
    QLineEdit reference(text);
    LineEditor editor;
    editor.setText(text);
    reference.setSelection(start, length);
    editor.setSelection(start, length);
    const int caret = reference.cursorPosition();
    reference.clear();
    editor.clear();
    QCOMPARE(editor.text(), QString());
    reference.undo();
    editor.undo();
    QCOMPARE(reference.selectedText(), text);
    QCOMPARE(reference.cursorPosition(), caret);
    if (asALineEdit)
        QCOMPARE(describe(stateOf(&editor)), describe(stateOf(&reference)));
    else
        QCOMPARE(describe(stateOf(&editor)), describe({text, int(text.size()), text}));
}

void TestLineEditor::dragAsInALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightToLeftWidget");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("down"); // pixels from the press, upwards below 0
    const QString words = QStringLiteral("alpha beta, gamma");
    QTest::newRow("along the line") << words << false << 6 << 11 << 0;
    QTest::newRow("back along the line") << words << false << 11 << 2 << 0;
    QTest::newRow("down within the threshold") << words << false << 6 << 11 << 8;
    QTest::newRow("down out of the line selects to the end") << words << false << 6 << 2 << 15;
    QTest::newRow("up out of the line selects to the start") << words << false << 6 << 11 << -15;
    QTest::newRow("down in a right-to-left widget selects to the start")
        << words << true << 6 << 11 << 15;
    QTest::newRow("down over a right-to-left text selects to its end")
        << QStringLiteral("שלום עולם") << false << 3 << 3 << 15;
}

// A press at one character, a move to another (and perhaps up or down out of the line), and the
// release select what a line edit selects.
void TestLineEditor::dragAsInALineEdit()
{
    QFETCH(QString, text);
    QFETCH(bool, rightToLeftWidget);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, down);
    const auto drag = [&](auto *edit) {
        edit->resize(300, 30);
        edit->setLayoutDirection(rightToLeftWidget ? Qt::RightToLeft : Qt::LeftToRight);
        edit->setText(text);
        // Each editor aimed at where it shows the positions.
        edit->setCursorPosition(to);
        const int toX = edit->cursorRect().center().x();
        edit->setCursorPosition(from);
        const QPoint press(edit->cursorRect().center().x(), edit->height() / 2);
        const QPoint move(toX, press.y() + down);
        QTest::mousePress(edit, Qt::LeftButton, {}, press);
        QMouseEvent moved(QEvent::MouseMove, move, edit->mapToGlobal(move), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &moved);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, move);
        return stateOf(edit);
    };
    ReferenceEdit reference;
    const State expected = drag(&reference);
    QVERIFY(!expected.selected.isEmpty());
    LineEditor editor;
    QCOMPARE(describe(drag(&editor)), describe(expected));
}

void TestLineEditor::dragByTheXPointerAsInALineEdit_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("down"); // pixels from the press, upwards below 0
    QTest::newRow("along the line") << 6 << 11 << 0;
    QTest::newRow("back along the line") << 11 << 2 << 0;
    QTest::newRow("down out of the line") << 6 << 2 << 25;
    QTest::newRow("up out of the line") << 6 << 11 << -25;
}

// A drag by the X server's own pointer, in a shown window: the press, the moves (outside the
// editor too, where the server's grab still sends them to it) and the release select what a
// line edit selects, and the selection goes to the X selection.
void TestLineEditor::dragByTheXPointerAsInALineEdit()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server's pointer: tst_lineeditor_xvfb runs it on its own Xvfb");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        LIFE_MISSING_DEPENDENCY("xdotool is not installed (package xdotool)");
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, down);
    const QString text = QStringLiteral("alpha beta, gamma");
    QWidget window;
    window.resize(320, 200);
    auto *reference = new ReferenceEdit(text, &window);
    auto *editor = new LineEditor(&window);
    reference->setGeometry(10, 50, 300, 30);
    editor->setGeometry(10, 120, 300, 30);
    editor->setText(text);
    QVERIFY(showActive(window));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());
    const auto drag = [&](auto *edit) {
        edit->setCursorPosition(to);
        const int toX = edit->cursorRect().center().x();
        edit->setCursorPosition(from);
        const QPoint press = edit->mapToGlobal(QPoint(edit->cursorRect().center().x(), 15));
        const QPoint move = edit->mapToGlobal(QPoint(toX, 15 + down));
        clipboard->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
        // The release is the drag's last event.
        struct Releases : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::MouseButtonRelease;
                return false;
            }
        } releases;
        edit->installEventFilter(&releases);
        const QStringList args = {QStringLiteral("mousemove"), QString::number(press.x()),
                                  QString::number(press.y()),  QStringLiteral("mousedown"),
                                  QStringLiteral("1"),         QStringLiteral("mousemove"),
                                  QString::number(move.x()),   QString::number(move.y()),
                                  QStringLiteral("mouseup"),   QStringLiteral("1")};
        [&] { QCOMPARE(QProcess::execute(xdotool, args), 0); }();
        [&] { QTRY_COMPARE(releases.count, 1); }();
        edit->removeEventFilter(&releases);
        return stateOf(edit);
    };
    const State expected = drag(reference);
    QVERIFY(!expected.selected.isEmpty());
    QCOMPARE(clipboard->text(QClipboard::Selection), expected.selected);
    QCOMPARE(describe(drag(editor)), describe(expected));
    QCOMPARE(clipboard->text(QClipboard::Selection), expected.selected);
}

// With LIFE_LINEEDITOR_XVFB set the tests run on a private X server through the xcb platform,
// under the X11 keyboard scheme of Qt's generic theme and with the X selection; exits with 77
// (skipped) where Xvfb is missing.
int main(int argc, char **argv)
{
    std::optional<Xvfb> xvfb;
    if (qEnvironmentVariableIsSet("LIFE_LINEEDITOR_XVFB")) {
        xvfb.emplace();
        if (!xvfb->start()) {
            std::fputs("Xvfb is not installed or did not start (package xvfb)\n", stderr);
            // In CI, where scripts/install-deps test installs it, a failure rather than a skip.
            return runningInCi() ? 1 : 77;
        }
        qputenv("DISPLAY", xvfb->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
    }
    QApplication app(argc, argv);
    TestLineEditor test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lineeditor.moc"
