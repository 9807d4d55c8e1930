#pragma once

#include "toolkit/linedirection.h"
#include "toolkit/linehistory.h"
#include "toolkit/linelayout.h"
#include "toolkit/linepreedit.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QObject>
#include <QString>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <climits>

// The text of a one-line editor without its widget, as QLineEdit keeps its own: the text, the
// caret and the selection (its anchor), the editing and its undo history, the input method's
// preedit string, the paragraph direction and the layout of the window shown. LineEditor draws
// it and turns events into calls on it.
//
// Positions are indexes into the text in UTF-16 code units, as QLineEdit's are; the caret moves
// by whole characters (grapheme clusters) and words of the text as shown, found in a piece of
// the text around it that grows until the step ends inside it. The editing follows QLineEdit
// rule for rule (undo steps, the paragraph direction of the first strong character, input
// methods).
class LineControl : public QObject
{
    Q_OBJECT
public:
    explicit LineControl(LineLayout::Surface &surface, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    // Replaces the text, the caret after it, no selection; forgets the undo history and the
    // preedit string.
    void setText(const QString &text);
    void clear();

    int cursorPosition() const { return m_cursor; }
    int anchor() const { return m_anchor; }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // -1 without a selection, as QLineEdit's.
    int selectionStart() const;
    int selectionEnd() const;
    int selectionLength() const;
    // Selects `length` characters from `start` (a negative length selects towards the left),
    // the caret at the far end; a caret that moves closes the undo step.
    void setSelection(int start, int length);
    // The same without closing the undo step, as a line edit selects for itself.
    void selectRange(int start, int length);
    void selectAll();
    void deselect();
    // A selection that grows (`mark`) keeps its far end where it is.
    void moveCursor(int position, bool mark);
    // QLineEdit's double-click rule: from the start of the word at the position to its end,
    // without the spaces after it.
    void selectWordAt(int position);

    const LineDirection &direction() const { return m_direction; }
    bool isRightToLeft() const { return m_direction.isRightToLeft(m_text); }
    // The direction of the keys' "next" and "previous": an empty text has none, as in a line
    // edit, so that both go back, unless the direction keys set one.
    bool keysLeftToRight() const
    {
        if (m_direction.forced() != Qt::LayoutDirectionAuto)
            return m_direction.forced() == Qt::LeftToRight;
        return !m_text.isEmpty() && !isRightToLeft();
    }
    // The direction keys' part: the paragraph's direction set for good.
    void setParagraphDirection(Qt::LayoutDirection direction);

    int nextCharacter(int position) const;
    int previousCharacter(int position) const;
    int nextWord(int position) const;
    int previousWord(int position) const;

    void insert(const QString &text);
    void backspace();
    void del();
    // The selection removed as an undo step of its own.
    void removeSelection();
    void home(bool mark) { moveCursor(0, mark); }
    void end(bool mark);
    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1) { cursorForward(mark, -steps); }
    void cursorWordForward(bool mark) { moveCursor(nextWord(m_cursor), mark); }
    void cursorWordBackward(bool mark) { moveCursor(previousWord(m_cursor), mark); }

    bool isUndoAvailable() const { return m_history.canUndo(); }
    bool isRedoAvailable() const { return m_history.canRedo(); }
    void undo();
    void redo();
    void separateUndo() { m_history.separate(); }

    void copy() const;
    // The selection to the X selection, where there is one.
    void copyToSelection() const;
    void cut();
    void paste(QClipboard::Mode mode);

    const QString &preedit() const { return m_preedit.text(); }
    const LinePreedit &preeditState() const { return m_preedit; }
    // Where the preedit string is shown: the caret of the last input-method event.
    int preeditAt() const
    {
        return std::clamp(m_preedit.at(), 0, int(std::min<qsizetype>(m_text.size(), INT_MAX)));
    }
    // What the input method composes goes into the text; an input method that does not answer
    // the request loses it.
    void commitPreedit();
    void inputMethodEvent(const QInputMethodEvent &event);
    // The text's part of an input method's query (positions, surrounding text, selection); a
    // null QVariant for the others.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    // Input methods work in a window of the text around the caret: where it starts.
    int inputMethodOffset() const { return std::max(0, m_cursor - LineLayout::WindowChars); }

    const LineLayout &layout() const { return m_layout; }
    LineLayout &layout() { return m_layout; }

signals:
    // Every change of the text, also by setText().
    void textChanged(const QString &text);
    // A change by the user's editing (not setText()).
    void textEdited(const QString &text);
    void cursorPositionChanged(int oldPosition, int newPosition);
    void selectionChanged();

    // For what shows the text and tells of it, before the signals above: `removed` at
    // `position` gave way to `inserted`.
    void textReplaced(int position, const QString &removed, const QString &inserted);
    // setText() replaced `old`.
    void textReset(const QString &old);
    // The caret or the selection was set (perhaps to where they were); `byReset`: by setText().
    void caretSet(int oldCursor, bool selectionMoved, bool byReset);
    // What is shown changed otherwise (the preedit string).
    void lookChanged();

private:
    void changeText(int position, int removed, const QString &inserted);
    void record(LineHistory::CommandType type, int position, const QString &characters);
    void internalInsert(const QString &text);
    void internalDelete(bool backspace, int count);
    void removeSelectedText();
    void finishChange(bool edited);
    void setCursorAndAnchor(int cursor, int anchor, bool byReset = false);
    void applyStep(const std::vector<LineHistory::Change> &step);
    int boundary(int position, bool forward, QTextLayout::CursorMode mode) const;
    void takeInputMethodCaret(const QInputMethodEvent &event);

    QString m_text;
    int m_cursor = 0;
    int m_anchor = 0;
    // The caret and anchor last told to the signals' receivers.
    int m_notifiedCursor = 0;
    int m_notifiedAnchor = 0;
    bool m_textChanged = false; // since the last finishChange()
    LinePreedit m_preedit;
    LineDirection m_direction;
    LineHistory m_history;
    LineLayout m_layout;
};
