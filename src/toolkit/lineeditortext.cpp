#include "toolkit/lineeditor.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/lineeditorshared.h"

#include <QAccessible>
#include <QGuiApplication>

#include <algorithm>

using LineEditorText::clampedSize;
using LineEditorText::firstStrong;

// ---------------------------------------------------------------------------------------------
// Text, caret and selection

void LineEditor::setText(const QString &text)
{
    const QString old = m_text;
    if (!m_preedit.isEmpty()) {
        if (hasFocus())
            QGuiApplication::inputMethod()->reset();
        m_preedit.clear();
        m_preeditAttributes.clear();
        m_preeditCursor = 0;
    }
    m_text = text;
    rescanDirection();
    m_history.clear();
    m_undoState = 0;
    m_separator = false;
    m_scroll = 0;
    invalidateLayout();
    const int end = clampedSize(m_text);
    // A field's new text (a step, a value set) is told as its value and its text; the caret at
    // its end and the selection it dropped are no news of their own, as they are in a text.
    setCursorAndAnchor(end, end, accessibleSpeaker(this) == this);
    if (toldToReaders()) {
        QAccessibleTextUpdateEvent event(accessibleSpeaker(this), 0, old, m_text);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged(m_text);
}

void LineEditor::clear()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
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

QString LineEditor::selectedText() const
{
    if (!hasSelectedText())
        return QString();
    return m_text.mid(selectionStart(), selectionLength());
}

int LineEditor::selectionStart() const
{
    return hasSelectedText() ? std::min(m_cursor, m_anchor) : -1;
}

int LineEditor::selectionEnd() const
{
    return hasSelectedText() ? std::max(m_cursor, m_anchor) : -1;
}

int LineEditor::selectionLength() const
{
    return hasSelectedText() ? std::abs(m_cursor - m_anchor) : 0;
}

// As a line edit: a start outside the text is refused and the far end is cut at the text's end.
// A caret moved by a caller (a screen reader's edits come this way) closes the undo step, as
// moving it by a key does.
void LineEditor::setSelection(int start, int length)
{
    const qint64 caret = std::clamp<qint64>(qint64(start) + length, 0, m_text.size());
    if (start >= 0 && start <= m_text.size() && caret != m_cursor)
        separateUndo();
    selectRange(start, length);
}

// A line edit's own selection: no undo step closed.
void LineEditor::selectRange(int start, int length)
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

void LineEditor::setCursorPosition(int position)
{
    if (position <= m_text.size())
        moveCursor(std::max(0, position), false);
}

void LineEditor::selectAll()
{
    commitPreedit();
    if (!m_text.isEmpty())
        separateUndo();
    setCursorAndAnchor(clampedSize(m_text), 0);
}

void LineEditor::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
}

// A selection that grows keeps its far end where it is.
void LineEditor::moveCursor(int position, bool mark)
{
    commitPreedit();
    position = std::clamp(position, 0, clampedSize(m_text));
    if (position != m_cursor)
        separateUndo();
    setCursorAndAnchor(position, mark ? (hasSelectedText() ? m_anchor : m_cursor) : position);
}

void LineEditor::setCursorAndAnchor(int cursor, int anchor, bool tellReaders)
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
    ensureCursorVisible();
    restartBlink();
    update();
    if (tellReaders && toldToReaders()) {
        if (selectionMoved) {
            QAccessibleTextSelectionEvent event(accessibleSpeaker(this),
                                                std::min(m_cursor, m_anchor),
                                                std::max(m_cursor, m_anchor));
            event.setCursorPosition(m_cursor);
            QAccessible::updateAccessibility(&event);
        } else if (oldCursor != m_cursor) {
            QAccessibleTextCursorEvent event(accessibleSpeaker(this), m_cursor);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (testAttribute(Qt::WA_InputMethodEnabled) && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (oldCursor != m_cursor)
        emit cursorPositionChanged(oldCursor, m_cursor);
    if (selectionMoved)
        emit selectionChanged();
}

// ---------------------------------------------------------------------------------------------
// Paragraph direction: that of the first character with a strong direction outside isolates,
// as QString::isRightToLeft() finds it. Kept up to date at each change, so that a key in a
// text of millions of digits does not scan them all again.

namespace {
// The isolates are U+2066 to U+2069 (LRI, RLI, FSI, PDI).
bool hasIsolate(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
}
} // namespace

qsizetype LineEditorText::firstStrong(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80) { // ASCII: only the letters are strong
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                return i;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        else if (QChar::isSurrogate(c))
            continue; // a lone half of a pair reads as U+FFFD, of no strong direction
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL)
            return i;
        if (c > 0xFFFF)
            ++i;
    }
    return -1;
}

void LineEditor::rescanDirection()
{
    m_hasIsolates = hasIsolate(m_text);
    m_firstStrong = m_hasIsolates ? -1 : firstStrong(m_text, 0);
}

void LineEditor::updateDirection(int position, const QString &removed, const QString &inserted)
{
    // A change between the halves of a surrogate pair splits or joins characters around it, the
    // first strong one among them perhaps: only a new scan tells.
    const qsizetype end = position + inserted.size();
    const bool pairsChange = (position > 0 && m_text.at(position - 1).isHighSurrogate()) ||
                             (end < m_text.size() && m_text.at(end).isLowSurrogate());
    if (pairsChange || m_hasIsolates || hasIsolate(removed) || hasIsolate(inserted)) {
        rescanDirection();
        return;
    }
    if (m_firstStrong >= 0 && m_firstStrong < position)
        return;
    const qsizetype inNew = firstStrong(inserted, 0);
    if (inNew >= 0) {
        m_firstStrong = position + inNew;
    } else if (m_firstStrong >= position + removed.size()) {
        m_firstStrong += inserted.size() - removed.size();
    } else if (m_firstStrong >= 0) {
        m_firstStrong = firstStrong(m_text, position + inserted.size());
    }
}

bool LineEditor::isRightToLeft() const
{
    if (m_direction != Qt::LayoutDirectionAuto)
        return m_direction == Qt::RightToLeft;
    if (m_hasIsolates)
        return QStringView(m_text).isRightToLeft();
    if (m_firstStrong < 0)
        return false;
    const QChar::Direction d =
        m_text.at(m_firstStrong).isHighSurrogate() && m_firstStrong + 1 < m_text.size()
            ? QChar::direction(
                  QChar::surrogateToUcs4(m_text.at(m_firstStrong), m_text.at(m_firstStrong + 1)))
            : m_text.at(m_firstStrong).direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

// The direction of the keys' "next" and "previous": an empty text has none, as in a line edit,
// so that both go back.
bool LineEditor::keysLeftToRight() const
{
    if (m_direction != Qt::LayoutDirectionAuto)
        return m_direction == Qt::LeftToRight;
    return !m_text.isEmpty() && !isRightToLeft();
}

void LineEditor::setParagraphDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    invalidateLayout();
    ensureCursorVisible();
    update();
}
