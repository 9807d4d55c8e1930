#include "toolkit/lineeditor.h"

#include "toolkit/lineeditorshared.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <iterator>

using LineEditorText::clampedSize;

namespace {
// A key that types its text, by QLineEdit's rule.
bool isAcceptableInput(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// The editing keys belong to the editor, not to the window's shortcuts: the standard sequences
// it edits with, and the plain keys that type or move.
bool claimsShortcut(const QKeyEvent *key)
{
    static const QKeySequence::StandardKey editing[] = {QKeySequence::Copy,
                                                        QKeySequence::MoveToNextWord,
                                                        QKeySequence::MoveToPreviousWord,
                                                        QKeySequence::MoveToStartOfLine,
                                                        QKeySequence::MoveToEndOfLine,
                                                        QKeySequence::MoveToStartOfDocument,
                                                        QKeySequence::MoveToEndOfDocument,
                                                        QKeySequence::SelectNextWord,
                                                        QKeySequence::SelectPreviousWord,
                                                        QKeySequence::SelectStartOfLine,
                                                        QKeySequence::SelectEndOfLine,
                                                        QKeySequence::SelectStartOfBlock,
                                                        QKeySequence::SelectEndOfBlock,
                                                        QKeySequence::SelectStartOfDocument,
                                                        QKeySequence::SelectAll,
                                                        QKeySequence::SelectEndOfDocument,
                                                        QKeySequence::Paste,
                                                        QKeySequence::Cut,
                                                        QKeySequence::Redo,
                                                        QKeySequence::Undo,
                                                        QKeySequence::DeleteCompleteLine};
    if (std::any_of(std::begin(editing), std::end(editing),
                    [key](QKeySequence::StandardKey k) { return key->matches(k); }))
        return true;
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier && mods != Qt::KeypadModifier)
        return false;
    if (key->key() < Qt::Key_Escape)
        return true;
    switch (key->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Input

bool LineEditor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Found before the first paint, which would otherwise ask for a second one.
        m_control->layout().resolveScroll();
        break;
    case QEvent::ShortcutOverride:
        if (claimsShortcut(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::WindowActivate:
        // As a QLineEdit: coming back to the window drops the selection of an editor without the
        // focus, once the focus has settled.
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus())
                deselect();
        });
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LineEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        QInputMethod *inputMethod = QGuiApplication::inputMethod();
        inputMethod->commit();
        inputMethod->hide();
        event->ignore();
        return;
    }
    if (runEditingKey(event)) {
        // Every editing key hands the selection, if any, to the X selection again.
        m_control->copyToSelection();
    } else if (isAcceptableInput(event)) {
        insert(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
    restartBlink();
}

// The editing keys, by the standard key sequences of the platform's scheme, the first match
// winning, group after group in this order; then Backspace with any modifiers. False for a key
// that edits nothing.
bool LineEditor::runEditingKey(const QKeyEvent *event)
{
    return runHistoryKey(event) || runClipboardKey(event) || runLineEndKey(event) ||
           runCharacterKey(event) || runWordKey(event) || runDeletionKey(event) ||
           runOtherKey(event);
}

namespace {
// `ltr`: the paragraph's direction, which "next" and "previous" follow.
using KeyAction = void (*)(LineEditor &editor, const QKeyEvent *event, bool ltr);
struct KeyBinding
{
    QKeySequence::StandardKey key;
    KeyAction run;
};

// Runs the first binding of `bindings` that `event` matches; `ltr` matters only to the groups
// that move by direction.
template <std::size_t N>
bool runFirstMatch(const KeyBinding (&bindings)[N], LineEditor &editor, const QKeyEvent *event,
                   bool ltr)
{
    for (const KeyBinding &binding : bindings) {
        if (event->matches(binding.key)) {
            binding.run(editor, event, ltr);
            return true;
        }
    }
    return false;
}
} // namespace

bool LineEditor::runHistoryKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::Undo, [](LineEditor &e, const QKeyEvent *, bool) { e.undo(); }},
        {QKeySequence::Redo, [](LineEditor &e, const QKeyEvent *, bool) { e.redo(); }},
    };
    return runFirstMatch(bindings, *this, event, true);
}

// The selection and the clipboard: Control+K (DeleteEndOfLine) is a cut to the end of the line.
bool LineEditor::runClipboardKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::SelectAll, [](LineEditor &e, const QKeyEvent *, bool) { e.selectAll(); }},
        {QKeySequence::Copy, [](LineEditor &e, const QKeyEvent *, bool) { e.copy(); }},
        {QKeySequence::Paste,
         [](LineEditor &e, const QKeyEvent *key, bool) {
             // Shift+Control+Insert pastes the X selection outside the Windows convention.
             const bool selection = !e.m_windowsScheme &&
                                    key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                    key->key() == Qt::Key_Insert;
             e.m_control->paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
         }},
        {QKeySequence::Cut, [](LineEditor &e, const QKeyEvent *, bool) { e.cut(); }},
        {QKeySequence::DeleteEndOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) {
             e.m_control->selectRange(e.cursorPosition(), clampedSize(e.text()));
             e.copy();
             e.del();
         }},
    };
    return runFirstMatch(bindings, *this, event, true);
}

bool LineEditor::runLineEndKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::MoveToStartOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) { e.home(false); }},
        {QKeySequence::MoveToStartOfBlock,
         [](LineEditor &e, const QKeyEvent *, bool) { e.home(false); }},
        {QKeySequence::MoveToEndOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) { e.end(false); }},
        {QKeySequence::MoveToEndOfBlock,
         [](LineEditor &e, const QKeyEvent *, bool) { e.end(false); }},
        {QKeySequence::SelectStartOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) { e.home(true); }},
        {QKeySequence::SelectStartOfBlock,
         [](LineEditor &e, const QKeyEvent *, bool) { e.home(true); }},
        {QKeySequence::SelectEndOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) { e.end(true); }},
        {QKeySequence::SelectEndOfBlock,
         [](LineEditor &e, const QKeyEvent *, bool) { e.end(true); }},
    };
    return runFirstMatch(bindings, *this, event, true);
}

bool LineEditor::runCharacterKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::MoveToNextChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             // Outside the Windows convention a selection collapses to its end first.
             if (e.hasSelectedText() && !e.m_windowsScheme)
                 e.m_control->moveCursor(e.selectionEnd(), false);
             else
                 e.cursorForward(false, ltr ? 1 : -1);
         }},
        {QKeySequence::SelectNextChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) { e.cursorForward(true, ltr ? 1 : -1); }},
        {QKeySequence::MoveToPreviousChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             if (e.hasSelectedText() && !e.m_windowsScheme)
                 e.m_control->moveCursor(e.selectionStart(), false);
             else
                 e.cursorForward(false, ltr ? -1 : 1);
         }},
        {QKeySequence::SelectPreviousChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) { e.cursorForward(true, ltr ? -1 : 1); }},
    };
    return runFirstMatch(bindings, *this, event, m_control->keysLeftToRight());
}

bool LineEditor::runWordKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::MoveToNextWord,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             ltr ? e.cursorWordForward(false) : e.cursorWordBackward(false);
         }},
        {QKeySequence::MoveToPreviousWord,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             ltr ? e.cursorWordBackward(false) : e.cursorWordForward(false);
         }},
        {QKeySequence::SelectNextWord,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             ltr ? e.cursorWordForward(true) : e.cursorWordBackward(true);
         }},
        {QKeySequence::SelectPreviousWord,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             ltr ? e.cursorWordBackward(true) : e.cursorWordForward(true);
         }},
    };
    return runFirstMatch(bindings, *this, event, m_control->keysLeftToRight());
}

bool LineEditor::runDeletionKey(const QKeyEvent *event)
{
    static const KeyBinding bindings[] = {
        {QKeySequence::Delete, [](LineEditor &e, const QKeyEvent *, bool) { e.del(); }},
        {QKeySequence::DeleteEndOfWord,
         [](LineEditor &e, const QKeyEvent *, bool) {
             // A selection grows (or shrinks) by the word first, as in a line edit; where
             // nothing is left selected, the character after the caret goes.
             e.cursorWordForward(true);
             e.del();
         }},
        {QKeySequence::DeleteStartOfWord,
         [](LineEditor &e, const QKeyEvent *, bool) {
             e.cursorWordBackward(true);
             if (e.hasSelectedText())
                 e.del();
         }},
        {QKeySequence::DeleteCompleteLine,
         [](LineEditor &e, const QKeyEvent *, bool) {
             e.m_control->selectRange(0, clampedSize(e.text()));
             e.copy();
             e.del();
         }},
    };
    if (runFirstMatch(bindings, *this, event, true))
        return true;
    if (event->key() != Qt::Key_Backspace)
        return false;
    // Backspace with Control (and any other modifiers) takes the word before the caret.
    if (event->modifiers() & Qt::ControlModifier) {
        cursorWordBackward(true);
        del();
    } else {
        backspace();
    }
    return true;
}

// Keys that edit nothing but are the editor's, as a line edit's: Control with Up or Down (its
// completion, of which this editor has none) and the keys that set the paragraph's direction.
bool LineEditor::runOtherKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        return event->modifiers() & Qt::ControlModifier;
    case Qt::Key_Direction_L:
        m_control->setParagraphDirection(Qt::LeftToRight);
        return true;
    case Qt::Key_Direction_R:
        m_control->setParagraphDirection(Qt::RightToLeft);
        return true;
    default:
        return false;
    }
}

void LineEditor::inputMethodEvent(QInputMethodEvent *event)
{
    m_control->inputMethodEvent(*event);
    update();
    event->accept();
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return inputMethodRect(m_control->layout().caretX());
    case Qt::ImAnchorRectangle:
        return inputMethodRect(hasSelectedText() ? m_control->layout().xOf(m_control->anchor())
                                                 : m_control->layout().caretX());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImReadOnly:
        return false;
    default:
        break;
    }
    const QVariant text = m_control->inputMethodQuery(query);
    return text.isValid() ? text : QWidget::inputMethodQuery(query);
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query, const QVariant &argument) const
{
    const QPointF point = argument.toPointF();
    if (query == Qt::ImCursorPosition && !point.isNull())
        return positionAt(qRound(point.x())) - m_control->inputMethodOffset();
    return inputMethodQuery(query);
}
