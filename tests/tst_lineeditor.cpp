// LineEditor beside QLineEdit: the same keys on the same text must leave the same text, caret and
// selection, the context menus must offer the same entries; and a long text must keep the caret
// in view wherever it goes.

#include "toolkit/lineeditor.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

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
} // namespace

Q_DECLARE_METATYPE(QList<Key>)

class TestLineEditor : public QObject
{
    Q_OBJECT
private slots:
    void keysAsInALineEdit_data();
    void keysAsInALineEdit();
    void stepsPastAPreeditLeftBehind_data();
    void stepsPastAPreeditLeftBehind();
    void contextMenuAsInALineEdit();
    void longTextKeepsTheCaretInView();
    void hiddenEditorScrollsWhenShown_data();
    void hiddenEditorScrollsWhenShown();
    void editableTextForScreenReaders();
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

// The same entries in the same order, in the texts of Qt's translations, enabled alike.
void TestLineEditor::contextMenuAsInALineEdit()
{
    const auto entries = [](QMenu *menu) {
        QStringList list;
        for (const QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-")
                                      : a->text() + (a->isEnabled() ? "" : " (disabled)"));
        delete menu;
        return list;
    };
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

QTEST_MAIN(TestLineEditor)
#include "tst_lineeditor.moc"
