#include "toolkit/linecontrol.h"

#include "toolkit/lineeditorshared.h"
#include "toolkit/linesteps.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>

using LineEditorText::clampedSize;

LineControl::LineControl(LineLayout::Surface &surface, QObject *parent)
    : QObject(parent), m_layout(*this, surface)
{
}

// ---------------------------------------------------------------------------------------------
// Text, caret and selection

void LineControl::setText(const QString &text)
{
    const QString old = m_text;
    m_preedit.clear();
    m_text = text;
    m_direction.rescan(m_text);
    m_history.clear();
    m_layout.restart();
    const int end = clampedSize(m_text);
    setCursorAndAnchor(end, end, true);
    emit textReset(old);
    emit textChanged(m_text);
}

void LineControl::clear()
{
    // The whole text goes as a selection, which undo gives back: the caret at the start stays
    // there. A line edit leaves a caret inside the text where it was, inside its own selection of
    // the whole text; here a selection ends at the caret, and the caret goes to the end.
    const int end = clampedSize(m_text);
    const bool atStart = m_cursor == 0;
    m_anchor = atStart ? end : 0;
    m_cursor = atStart ? 0 : end;
    m_textChanged = false;
    removeSelectedText();
    separateUndo();
    finishChange(false);
}

void LineControl::setParagraphDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction.forced())
        return;
    m_direction.force(direction);
    m_layout.invalidate();
    m_layout.ensureCursorVisible();
    emit lookChanged();
}

QString LineControl::selectedText() const
{
    if (!hasSelectedText())
        return QString();
    return m_text.mid(selectionStart(), selectionLength());
}

int LineControl::selectionStart() const
{
    return hasSelectedText() ? std::min(m_cursor, m_anchor) : -1;
}

int LineControl::selectionEnd() const
{
    return hasSelectedText() ? std::max(m_cursor, m_anchor) : -1;
}

int LineControl::selectionLength() const
{
    return hasSelectedText() ? std::abs(m_cursor - m_anchor) : 0;
}

// As a line edit: a start outside the text is refused and the far end is cut at the text's end.
// A caret moved by a caller (a screen reader's edits come this way) closes the undo step, as
// moving it by a key does.
void LineControl::setSelection(int start, int length)
{
    const qint64 caret = std::clamp<qint64>(qint64(start) + length, 0, m_text.size());
    if (start >= 0 && start <= m_text.size() && caret != m_cursor)
        separateUndo();
    selectRange(start, length);
}

void LineControl::selectRange(int start, int length)
{
    commitPreedit();
    const int size = clampedSize(m_text);
    if (start < 0 || start > size)
        return;
    if (length > 0) {
        const int end = int(std::min<qint64>(qint64(start) + length, size));
        setCursorAndAnchor(end, start);
    } else if (length < 0) {
        const int end = int(std::max<qint64>(qint64(start) + length, 0));
        setCursorAndAnchor(end, start);
    } else {
        setCursorAndAnchor(start, start);
    }
}

void LineControl::setCursorPosition(int position)
{
    if (position <= m_text.size())
        moveCursor(std::max(0, position), false);
}

void LineControl::selectAll()
{
    commitPreedit();
    if (!m_text.isEmpty())
        separateUndo();
    setCursorAndAnchor(clampedSize(m_text), 0);
}

void LineControl::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
}

void LineControl::moveCursor(int position, bool mark)
{
    commitPreedit();
    position = std::clamp(position, 0, clampedSize(m_text));
    if (position != m_cursor)
        separateUndo();
    setCursorAndAnchor(position, mark ? (hasSelectedText() ? m_anchor : m_cursor) : position);
}

void LineControl::selectWordAt(int position)
{
    const int size = clampedSize(m_text);
    int next = position + 1;
    if (next > size)
        --next;
    const int start = previousWord(next);
    moveCursor(start, false);
    int end = nextWord(start);
    while (end > position && end > 0 && m_text.at(end - 1).isSpace())
        --end;
    moveCursor(end, true);
}

void LineControl::setCursorAndAnchor(int cursor, int anchor, bool byReset)
{
    const int oldCursor = m_notifiedCursor;
    const bool hadSelection = m_notifiedAnchor != m_notifiedCursor;
    const int oldStart = std::min(m_notifiedCursor, m_notifiedAnchor);
    const int oldEnd = std::max(m_notifiedCursor, m_notifiedAnchor);
    m_cursor = cursor;
    m_anchor = anchor;
    m_notifiedCursor = cursor;
    m_notifiedAnchor = anchor;
    const bool selectionMoved = hasSelectedText() != hadSelection ||
                                (hadSelection && (std::min(m_cursor, m_anchor) != oldStart ||
                                                  std::max(m_cursor, m_anchor) != oldEnd));
    m_layout.ensureCursorVisible();
    emit caretSet(oldCursor, selectionMoved, byReset);
    if (oldCursor != m_cursor)
        emit cursorPositionChanged(oldCursor, m_cursor);
    if (selectionMoved)
        emit selectionChanged();
}

// ---------------------------------------------------------------------------------------------
// Steps by character and word

int LineControl::boundary(int position, bool forward, QTextLayout::CursorMode mode) const
{
    return LineSteps::boundary({m_text, m_preedit.text(), preeditAt()}, position, forward, mode);
}

int LineControl::nextCharacter(int position) const
{
    return boundary(position, true, QTextLayout::SkipCharacters);
}

int LineControl::previousCharacter(int position) const
{
    return boundary(position, false, QTextLayout::SkipCharacters);
}

int LineControl::nextWord(int position) const
{
    return boundary(position, true, QTextLayout::SkipWords);
}

int LineControl::previousWord(int position) const
{
    return boundary(position, false, QTextLayout::SkipWords);
}

void LineControl::end(bool mark)
{
    moveCursor(clampedSize(m_text), mark);
}

void LineControl::cursorForward(bool mark, int steps)
{
    int position = m_cursor;
    for (; steps > 0; --steps)
        position = nextCharacter(position);
    for (; steps < 0; ++steps)
        position = previousCharacter(position);
    moveCursor(position, mark);
}

// ---------------------------------------------------------------------------------------------
// Editing, each change recorded in the history

void LineControl::changeText(int position, int removed, const QString &inserted)
{
    m_textChanged = true;
    const QString gone = m_text.mid(position, removed);
    m_text.replace(position, removed, inserted);
    m_direction.update(m_text, position, gone, inserted);
    m_layout.invalidate();
    emit textReplaced(position, gone, inserted);
}

void LineControl::record(LineHistory::CommandType type, int position, const QString &characters)
{
    m_history.add(type, position, characters, m_cursor, std::min(m_cursor, m_anchor),
                  std::max(m_cursor, m_anchor));
}

void LineControl::internalInsert(const QString &text)
{
    if (text.isEmpty())
        return;
    record(LineHistory::Insert, m_cursor, text);
    changeText(m_cursor, 0, text);
    m_cursor += clampedSize(text);
    m_anchor = m_cursor;
}

// `count` characters after the caret (Delete) or, for Backspace, the caret already moved back
// onto the last of them and the others before it.
void LineControl::internalDelete(bool backspace, int count)
{
    if (count <= 0 || m_cursor >= m_text.size())
        return;
    if (backspace) {
        // The characters at m_cursor, m_cursor - 1 ... go, in that order.
        const int from = m_cursor - count + 1;
        QString gone = m_text.mid(from, count);
        std::reverse(gone.begin(), gone.end());
        record(LineHistory::Remove, m_cursor, gone);
        changeText(from, count, QString());
        m_cursor = from;
    } else {
        count = std::min(count, clampedSize(m_text) - m_cursor);
        record(LineHistory::Delete, m_cursor, m_text.mid(m_cursor, count));
        changeText(m_cursor, count, QString());
    }
    m_anchor = m_cursor;
}

void LineControl::removeSelectedText()
{
    if (!hasSelectedText())
        return;
    const int start = std::min(m_cursor, m_anchor);
    const int end = std::max(m_cursor, m_anchor);
    separateUndo();
    record(LineHistory::SetSelection, m_cursor, {});
    QString gone = m_text.mid(start, end - start);
    if (m_cursor == start) {
        // The caret at the start: its character first, then the rest from the end.
        record(LineHistory::DeleteSelection, start, gone.left(1));
        if (gone.size() > 1) {
            QString rest = gone.mid(1);
            std::reverse(rest.begin(), rest.end());
            record(LineHistory::DeleteSelection, end - 2, rest);
        }
    } else {
        std::reverse(gone.begin(), gone.end());
        record(LineHistory::RemoveSelection, end - 1, gone);
    }
    changeText(start, end - start, QString());
    m_cursor = start;
    m_anchor = start;
}

// Signals for the changes made since m_textChanged was cleared. (No copy of the text is kept
// to compare: it would make every change of a long text copy all of it.)
void LineControl::finishChange(bool edited)
{
    const bool changed = m_textChanged;
    m_textChanged = false;
    setCursorAndAnchor(m_cursor, m_anchor);
    if (changed) {
        if (edited)
            emit textEdited(m_text);
        emit textChanged(m_text);
    }
}

void LineControl::insert(const QString &text)
{
    m_textChanged = false;
    removeSelectedText();
    internalInsert(text);
    finishChange(true);
}

void LineControl::backspace()
{
    m_textChanged = false;
    if (hasSelectedText()) {
        removeSelectedText();
    } else if (m_cursor > 0) {
        // One code point back: a combining mark goes on its own.
        --m_cursor;
        int count = 1;
        if (m_cursor > 0 && m_text.at(m_cursor).isLowSurrogate() &&
            m_text.at(m_cursor - 1).isHighSurrogate())
            count = 2;
        internalDelete(true, count);
    }
    finishChange(true);
}

void LineControl::del()
{
    m_textChanged = false;
    if (hasSelectedText())
        removeSelectedText();
    else
        internalDelete(false, nextCharacter(m_cursor) - m_cursor);
    finishChange(true);
}

void LineControl::removeSelection()
{
    if (!hasSelectedText())
        return;
    m_textChanged = false;
    removeSelectedText();
    separateUndo();
    finishChange(true);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo apply the history's steps

void LineControl::applyStep(const std::vector<LineHistory::Change> &step)
{
    m_textChanged = false;
    m_anchor = m_cursor;
    bool anchorSet = false;
    for (const LineHistory::Change &c : step) {
        if (c.editsText)
            changeText(c.position, c.removed, c.inserted);
        m_cursor = c.cursor;
        if (c.anchor >= 0) {
            m_anchor = c.anchor;
            anchorSet = true;
        } else if (!anchorSet) {
            m_anchor = m_cursor;
        }
    }
    m_cursor = std::clamp(m_cursor, 0, clampedSize(m_text));
    m_anchor = std::clamp(m_anchor, 0, clampedSize(m_text));
    finishChange(true);
}

void LineControl::undo()
{
    if (isUndoAvailable())
        applyStep(m_history.undoStep());
}

void LineControl::redo()
{
    if (isRedoAvailable())
        applyStep(m_history.redoStep());
}

// ---------------------------------------------------------------------------------------------
// The clipboard

void LineControl::copy() const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, QClipboard::Clipboard);
}

void LineControl::copyToSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineControl::cut()
{
    if (!hasSelectedText())
        return;
    copy();
    del();
}

void LineControl::paste(QClipboard::Mode mode)
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (clip.isEmpty() && !hasSelectedText())
        return;
    separateUndo();
    insert(clip);
    separateUndo();
}

// ---------------------------------------------------------------------------------------------
// Input methods

void LineControl::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (m_preedit.isEmpty())
        return;
    m_preedit.clear();
    m_layout.invalidate();
    m_layout.ensureCursorVisible();
    emit lookChanged();
}

// The caret after an event's commit string and its selection attribute.
void LineControl::takeInputMethodCaret(const QInputMethodEvent &event)
{
    const QString &commit = event.commitString();
    // The caret after the commit string, where nothing is committed.
    int caret = m_cursor;
    if (event.replacementStart() <= 0)
        caret +=
            clampedSize(commit) - std::min(-event.replacementStart(), event.replacementLength());
    // The replaced text is counted from the caret; without input the selection stays as it is.
    m_cursor = std::clamp(m_cursor + event.replacementStart(), 0, clampedSize(m_text));
    if (event.replacementLength() > 0 && m_cursor + event.replacementLength() <= m_text.size()) {
        m_anchor = m_cursor + event.replacementLength();
        removeSelectedText();
    }
    if (!commit.isEmpty())
        internalInsert(commit);
    else
        m_cursor = std::clamp(caret, 0, clampedSize(m_text));
}

void LineControl::inputMethodEvent(const QInputMethodEvent &event)
{
    const int offset = inputMethodOffset();
    m_textChanged = false;
    const bool gettingInput = !event.commitString().isEmpty() ||
                              event.preeditString() != m_preedit.text() ||
                              event.replacementLength() > 0;
    if (gettingInput)
        removeSelectedText();
    takeInputMethodCaret(event);
    if (gettingInput)
        m_anchor = m_cursor;

    const int size = clampedSize(m_text);
    for (const QInputMethodEvent::Attribute &a : event.attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        const qint64 start = qint64(offset) + a.start;
        m_cursor = int(std::clamp<qint64>(start + a.length, 0, size));
        m_anchor = a.length ? int(std::clamp<qint64>(start, 0, size)) : m_cursor;
    }
    m_preedit.take(event, m_cursor);
    m_layout.invalidate();
    if (gettingInput)
        finishChange(true);
    else
        setCursorAndAnchor(m_cursor, m_anchor);
}

// The surrounding text is a window around the caret: an input method asks for it at every
// change, and the whole of a long text would cost a copy each time. Every position told and
// taken back (inputMethodEvent()) is counted from the window's start.
QVariant LineControl::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const int from = inputMethodOffset();
    constexpr int Window = LineLayout::WindowChars;
    switch (query) {
    case Qt::ImAbsolutePosition:
        return m_cursor;
    case Qt::ImCursorPosition:
        return m_cursor - from;
    case Qt::ImAnchorPosition:
        return std::clamp(m_anchor - from, 0, 2 * Window);
    case Qt::ImSurroundingText:
        return m_text.mid(from, qsizetype(2) * Window);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return INT_MAX;
    case Qt::ImTextBeforeCursor:
        return m_text.mid(from, m_cursor - from);
    case Qt::ImTextAfterCursor:
        return m_text.mid(m_cursor, Window);
    default:
        return {};
    }
}
