#include "toolkit/lineeditor.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/lineeditorshared.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

using LineEditorText::clampedSize;
using LineEditorText::makeShowable;

namespace {
// Characters around a position that decide where the character or word at it ends.
constexpr int CharacterContext = 64;
} // namespace

// ---------------------------------------------------------------------------------------------
// Editing. The text changes in single steps that the undo history records as a line edit does:
// one command per character (typed, taken back by Backspace, taken forward by Delete, or taken
// with a selection), with separators where the caret moved or a selection went; undo takes back
// a run of commands of one kind. Runs of one kind at consecutive positions share an entry.

void LineEditor::changeText(int position, int removed, const QString &inserted)
{
    m_textChanged = true;
    const QString gone = m_text.mid(position, removed);
    m_text.replace(position, removed, inserted);
    updateDirection(position, gone, inserted);
    invalidateLayout();
    if (toldToReaders()) {
        if (gone.isEmpty()) {
            QAccessibleTextInsertEvent event(accessibleSpeaker(this), position, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(accessibleSpeaker(this), position, gone);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(accessibleSpeaker(this), position, gone, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Commands of one kind follow each other at these steps: typing goes right, Backspace and a
// removed selection go left, Delete stays.
int LineEditor::stepOf(CommandType type)
{
    switch (type) {
    case Insert:
        return 1;
    case Delete:
        return 0;
    default:
        return -1;
    }
}

void LineEditor::addCommands(CommandType type, int position, const QString &characters, int cursor,
                             int selectionFrom, int selectionTo)
{
    m_history.resize(m_undoState);
    // A line edit records the caret of a separator as it stands once the first command is
    // made, past the first character when that command types it; redo puts the caret there.
    if (m_separator && m_undoState > 0 && m_history.back().type != Separator)
        m_history.push_back(
            {Separator, type == Insert ? cursor + 1 : cursor, {}, selectionFrom, selectionTo});
    m_separator = false;
    Command *last = m_history.empty() ? nullptr : &m_history.back();
    const int step = stepOf(type);
    if (last && last->type == type && type != Separator && type != SetSelection &&
        qint64(last->position) + qint64(step) * last->characters.size() == position) {
        last->characters += characters;
    } else {
        m_history.push_back({type, position, characters, selectionFrom, selectionTo});
    }
    m_undoState = m_history.size();
}

void LineEditor::internalInsert(const QString &text)
{
    if (text.isEmpty())
        return;
    addCommands(Insert, m_cursor, text, m_cursor, selectionFrom(), selectionTo());
    changeText(m_cursor, 0, text);
    m_cursor += clampedSize(text);
    m_anchor = m_cursor;
}

// `count` characters after the caret (Delete) or, for Backspace, the caret already moved back
// onto the last of them and the others before it.
void LineEditor::internalDelete(bool backspace, int count)
{
    if (count <= 0 || m_cursor >= m_text.size())
        return;
    if (backspace) {
        // The characters at m_cursor, m_cursor - 1 ... go, in that order.
        const int from = m_cursor - count + 1;
        QString gone = m_text.mid(from, count);
        std::reverse(gone.begin(), gone.end());
        addCommands(Remove, m_cursor, gone, m_cursor, selectionFrom(), selectionTo());
        changeText(from, count, QString());
        m_cursor = from;
    } else {
        count = std::min(count, clampedSize(m_text) - m_cursor);
        addCommands(Delete, m_cursor, m_text.mid(m_cursor, count), m_cursor, selectionFrom(),
                    selectionTo());
        changeText(m_cursor, count, QString());
    }
    m_anchor = m_cursor;
}

void LineEditor::removeSelectedText()
{
    if (!hasSelectedText())
        return;
    const int start = std::min(m_cursor, m_anchor);
    const int end = std::max(m_cursor, m_anchor);
    separateUndo();
    addCommands(SetSelection, m_cursor, {}, m_cursor, start, end);
    QString gone = m_text.mid(start, end - start);
    if (m_cursor == start) {
        // The caret at the start: its character first, then the rest from the end.
        addCommands(DeleteSelection, start, gone.left(1), m_cursor, start, end);
        if (gone.size() > 1) {
            QString rest = gone.mid(1);
            std::reverse(rest.begin(), rest.end());
            addCommands(DeleteSelection, end - 2, rest, m_cursor, start, end);
        }
    } else {
        std::reverse(gone.begin(), gone.end());
        addCommands(RemoveSelection, end - 1, gone, m_cursor, start, end);
    }
    changeText(start, end - start, QString());
    m_cursor = start;
    m_anchor = start;
}

// Signals for the changes made since m_textChanged was cleared. (No copy of the text is kept
// to compare: it would make every change of a long text copy all of it.)
void LineEditor::finishChange(bool edited)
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

void LineEditor::insert(const QString &text)
{
    m_textChanged = false;
    removeSelectedText();
    internalInsert(text);
    finishChange(true);
}

void LineEditor::backspace()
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

void LineEditor::del()
{
    m_textChanged = false;
    if (hasSelectedText())
        removeSelectedText();
    else
        internalDelete(false, nextCharacter(m_cursor) - m_cursor);
    finishChange(true);
}

void LineEditor::home(bool mark)
{
    moveCursor(0, mark);
}

void LineEditor::end(bool mark)
{
    moveCursor(clampedSize(m_text), mark);
}

void LineEditor::cursorForward(bool mark, int steps)
{
    int position = m_cursor;
    for (; steps > 0; --steps)
        position = nextCharacter(position);
    for (; steps < 0; ++steps)
        position = previousCharacter(position);
    moveCursor(position, mark);
}

void LineEditor::cursorBackward(bool mark, int steps)
{
    cursorForward(mark, -steps);
}

void LineEditor::cursorWordForward(bool mark)
{
    moveCursor(nextWord(m_cursor), mark);
}

void LineEditor::cursorWordBackward(bool mark)
{
    moveCursor(previousWord(m_cursor), mark);
}

// Characters and words are found by Qt's own rules on the text as it is shown (control
// characters as spaces), laid out around the position; where the answer lands on the edge of
// that piece, the piece grows until the edge is the text's own.
int LineEditor::boundary(int position, bool forward, QTextLayout::CursorMode mode) const
{
    const int size = clampedSize(m_text);
    if (forward ? position >= size : position <= 0)
        return forward ? size : 0;
    // As in a line edit, the steps are taken in the text as shown, with a preedit string where
    // it was begun (wherever the caret has gone since), and a step's end there is taken as a
    // place in the text.
    const qint64 at = m_preedit.isEmpty() ? -1 : preeditAt();
    const qint64 shownSize = size + (at < 0 ? 0 : m_preedit.size());
    const auto shownPiece = [&](qint64 from, qint64 to) {
        if (at < 0 || to <= at)
            return m_text.mid(from, to - from);
        const qint64 afterPreedit = at + m_preedit.size();
        QString piece;
        if (from < at)
            piece += QStringView(m_text).mid(from, at - from);
        piece += QStringView(m_preedit).mid(std::max<qint64>(0, from - at),
                                            std::min(to, afterPreedit) - std::max(from, at));
        if (to > afterPreedit) {
            const qint64 textFrom = std::max(from, afterPreedit) - m_preedit.size();
            piece += QStringView(m_text).mid(textFrom, to - m_preedit.size() - textFrom);
        }
        return piece;
    };
    for (qint64 context = CharacterContext;; context *= 4) {
        const qint64 from = std::max<qint64>(0, position - context);
        const qint64 to = std::min<qint64>(shownSize, position + context);
        QString piece = shownPiece(from, to);
        makeShowable(piece);
        QTextLayout layout(piece);
        const int step = forward ? layout.nextCursorPosition(int(position - from), mode)
                                 : layout.previousCursorPosition(int(position - from), mode);
        const qint64 result = from + step;
        const bool cut = forward ? (result >= to && to < shownSize) : (result <= from && from > 0);
        if (!cut || (from == 0 && to >= shownSize))
            return int(std::clamp<qint64>(result, 0, size));
    }
}

int LineEditor::nextCharacter(int position) const
{
    return boundary(position, true, QTextLayout::SkipCharacters);
}

int LineEditor::previousCharacter(int position) const
{
    return boundary(position, false, QTextLayout::SkipCharacters);
}

int LineEditor::nextWord(int position) const
{
    return boundary(position, true, QTextLayout::SkipWords);
}

int LineEditor::previousWord(int position) const
{
    return boundary(position, false, QTextLayout::SkipWords);
}

// QLineEdit's double-click rule: from the start of the word at the position to its end, without
// the spaces after it.
void LineEditor::selectWordAt(int position)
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

void LineEditor::undo()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    if (!isUndoAvailable())
        return;
    m_textChanged = false;
    m_anchor = m_cursor;
    bool selectionSet = false;
    while (m_undoState > 0) {
        const Command &c = m_history[--m_undoState];
        const int n = clampedSize(c.characters);
        switch (c.type) {
        case Insert:
            changeText(c.position, n, QString());
            m_cursor = c.position;
            break;
        case SetSelection:
            m_cursor = c.position;
            m_anchor = c.selectionFrom == c.position ? c.selectionTo : c.selectionFrom;
            selectionSet = true;
            break;
        case Remove:
        case RemoveSelection:
        case DeleteSelection: {
            QString back = c.characters;
            std::reverse(back.begin(), back.end());
            changeText(c.position - n + 1, 0, back);
            m_cursor = c.type == DeleteSelection ? c.position : c.position + 1;
            break;
        }
        case Delete:
            changeText(c.position, 0, c.characters);
            m_cursor = c.position;
            break;
        case Separator:
            continue;
        }
        if (!selectionSet)
            m_anchor = m_cursor;
        if (m_undoState > 0) {
            const CommandType next = m_history[m_undoState - 1].type;
            if (next != c.type && next < RemoveSelection &&
                (c.type < RemoveSelection || next == Separator))
                break;
        }
    }
    m_cursor = std::clamp(m_cursor, 0, clampedSize(m_text));
    m_anchor = std::clamp(m_anchor, 0, clampedSize(m_text));
    finishChange(true);
}

void LineEditor::redo()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    if (!isRedoAvailable())
        return;
    m_textChanged = false;
    m_anchor = m_cursor;
    while (m_undoState < m_history.size()) {
        const Command &c = m_history[m_undoState++];
        const int n = clampedSize(c.characters);
        switch (c.type) {
        case Insert:
            changeText(c.position, 0, c.characters);
            m_cursor = m_anchor = c.position + n;
            break;
        case SetSelection:
        case Separator:
            m_cursor = c.position;
            m_anchor = c.selectionFrom == c.position ? c.selectionTo : c.selectionFrom;
            if (c.selectionFrom >= c.selectionTo)
                m_anchor = m_cursor;
            break;
        case Remove:
        case RemoveSelection:
        case DeleteSelection:
            changeText(c.position - n + 1, n, QString());
            m_cursor = m_anchor = c.position - n + 1;
            break;
        case Delete:
            changeText(c.position, n, QString());
            m_cursor = m_anchor = c.position;
            break;
        }
        if (m_undoState < m_history.size()) {
            const CommandType next = m_history[m_undoState].type;
            if (next != c.type && c.type < RemoveSelection && next != Separator &&
                (next < RemoveSelection || c.type == Separator))
                break;
        }
    }
    m_cursor = std::clamp(m_cursor, 0, clampedSize(m_text));
    m_anchor = std::clamp(m_anchor, 0, clampedSize(m_text));
    finishChange(true);
}

void LineEditor::copy() const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, QClipboard::Clipboard);
}

void LineEditor::copyToSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineEditor::cut()
{
    if (!hasSelectedText())
        return;
    copy();
    del();
}

void LineEditor::paste()
{
    paste(QClipboard::Clipboard);
}

void LineEditor::paste(QClipboard::Mode mode)
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (clip.isEmpty() && !hasSelectedText())
        return;
    separateUndo();
    insert(clip);
    separateUndo();
}

// What the input method composes goes into the text when the caret moves; an input method that
// does not answer the request loses it.
void LineEditor::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (m_preedit.isEmpty())
        return;
    m_preedit.clear();
    m_preeditAttributes.clear();
    m_preeditCursor = 0;
    invalidateLayout();
    ensureCursorVisible();
    update();
}
