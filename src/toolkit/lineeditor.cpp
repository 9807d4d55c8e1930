#include "toolkit/lineeditor.h"

#include "toolkit/lineeditoraccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
// QLineEdit's space between the contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// Characters around a position that decide where the character or word at it ends.
constexpr int CharacterContext = 64;

int clampedSize(const QString &text)
{
    return int(std::min<qsizetype>(text.size(), INT_MAX));
}

// What a line shows for characters that would break it or show nothing, as QLineEdit does.
void makeShowable(QString &text)
{
    for (QChar &c : text)
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
}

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

QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return text;
    const QKeySequence sequence(key);
    return sequence.isEmpty() ? text : text + u'\t' + sequence.toString(QKeySequence::NativeText);
}

void layOut(QTextLayout &layout, Qt::LayoutDirection direction)
{
    QTextOption option = layout.textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}
} // namespace

LineEditor::LineEditor(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);
    // The keyboard convention, as a line edit takes it from the platform's theme when it is made:
    // only the Windows one has Alt+Backspace for undo.
    m_windowsScheme = QKeySequence::keyBindings(QKeySequence::Undo)
                          .contains(QKeySequence(Qt::AltModifier | Qt::Key_Backspace));
    makeLineEditorAccessible(this);
}

LineEditor::~LineEditor() = default;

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
    setCursorAndAnchor(end, end);
    if (toldToReaders()) {
        QAccessibleTextUpdateEvent event(this, 0, old, m_text);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged(m_text);
}

void LineEditor::clear()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    m_anchor = 0;
    m_cursor = clampedSize(m_text);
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

void LineEditor::setCursorAndAnchor(int cursor, int anchor)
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
    if (toldToReaders()) {
        if (selectionMoved) {
            QAccessibleTextSelectionEvent event(this, std::min(m_cursor, m_anchor),
                                                std::max(m_cursor, m_anchor));
            event.setCursorPosition(m_cursor);
            QAccessible::updateAccessibility(&event);
        } else if (oldCursor != m_cursor) {
            QAccessibleTextCursorEvent event(this, m_cursor);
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
            QAccessibleTextInsertEvent event(this, position, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, position, gone);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, position, gone, inserted);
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
    if (m_separator && m_undoState > 0 && m_history.back().type != Separator)
        m_history.push_back({Separator, cursor, {}, selectionFrom, selectionTo});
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
    for (qint64 context = CharacterContext;; context *= 4) {
        const int from = int(std::max<qint64>(0, position - context));
        int to = int(std::min<qint64>(size, position + context));
        QString piece = m_text.mid(from, to - from);
        // As in a line edit, a preedit string at the caret is stepped over as shown, and the
        // step taken as a step in the text.
        if (!m_preedit.isEmpty() && preeditAt() >= from && preeditAt() <= to) {
            piece.insert(preeditAt() - from, m_preedit);
            to += int(m_preedit.size());
        }
        makeShowable(piece);
        QTextLayout layout(piece);
        const int at = forward ? layout.nextCursorPosition(position - from, mode)
                               : layout.previousCursorPosition(position - from, mode);
        const int result = from + at;
        const bool cut = forward ? (result >= to && to < size) : (result <= from && from > 0);
        if (!cut || (from == 0 && to >= size))
            return std::clamp(result, 0, size);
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

// The first strong character of `text` from `from` (no isolates in it), or -1.
qsizetype firstStrong(QStringView text, qsizetype from)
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
} // namespace

void LineEditor::rescanDirection()
{
    m_hasIsolates = hasIsolate(m_text);
    m_firstStrong = m_hasIsolates ? -1 : firstStrong(m_text, 0);
}

void LineEditor::updateDirection(int position, const QString &removed, const QString &inserted)
{
    if (m_hasIsolates || hasIsolate(removed) || hasIsolate(inserted)) {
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
    return !m_text.isEmpty() && !isRightToLeft();
}

// ---------------------------------------------------------------------------------------------
// Look

void LineEditor::setFrame(bool frame)
{
    m_frame = frame;
    invalidateLayout();
    updateGeometry();
    update();
}

void LineEditor::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void LineEditor::setTextMargins(int left, int top, int right, int bottom)
{
    m_textMargins = QMargins(left, top, right, bottom);
    ensureCursorVisible();
    updateGeometry();
    update();
}

QStyleOptionFrame LineEditor::frameOption() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth =
        m_frame ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The rectangle of the line's text, as QLineEdit places it.
QRect LineEditor::contentsRect() const
{
    const QStyleOptionFrame option = frameOption();
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return r.marginsRemoved(m_textMargins);
}

int LineEditor::baselineTop(const QRect &contents) const
{
    const int height = fontMetrics().height();
    switch (m_alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        return contents.bottom() + 1 - height - VerticalMargin;
    case Qt::AlignTop:
        return contents.top() + VerticalMargin;
    default:
        return contents.top() + (contents.height() - height + 1) / 2;
    }
}

void LineEditor::invalidateLayout()
{
    m_shown.reset();
}

// The window from m_scroll, with the input method's preedit string at the caret when the caret
// is in it, laid out in the paragraph's direction.
const LineEditor::Shown &LineEditor::shown() const
{
    if (m_shown && m_shown->start == m_scroll)
        return *m_shown;
    m_shown = std::make_unique<Shown>();
    Shown &s = *m_shown;
    s.start = m_scroll;
    s.length = int(std::min<qsizetype>(m_text.size() - m_scroll, WindowChars));
    QString display = m_text.mid(s.start, s.length);
    s.preedit = !m_preedit.isEmpty() && preeditAt() >= s.start && preeditAt() <= s.start + s.length;
    if (s.preedit)
        display.insert(preeditAt() - s.start, m_preedit);
    makeShowable(display);
    s.layout.setText(display);
    s.layout.setFont(font());
    s.rtl = shownRightToLeft();
    if (s.preedit) {
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute &a : m_preeditAttributes) {
            if (a.type != QInputMethodEvent::TextFormat)
                continue;
            QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                formats.append({preeditAt() - s.start + a.start, a.length, format});
        }
        if (formats.isEmpty()) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({preeditAt() - s.start, int(m_preedit.size()), underline});
        }
        s.layout.setFormats(formats);
    }
    layOut(s.layout, s.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return s;
}

// The direction of the text as shown: the preedit string counts where it comes before the
// text's first strong character, as in a line edit's layout of both.
bool LineEditor::shownRightToLeft() const
{
    if (!m_preedit.isEmpty() && !m_hasIsolates &&
        (m_firstStrong < 0 || preeditAt() <= m_firstStrong) && firstStrong(m_preedit, 0) >= 0)
        return QStringView(m_preedit).isRightToLeft();
    return isRightToLeft();
}

// Index in the shown window's layout of a text position.
int LineEditor::displayIndex(const Shown &s, int position) const
{
    int index = position - s.start;
    if (s.preedit && position > preeditAt())
        index += int(m_preedit.size());
    return index;
}

qreal LineEditor::xOf(int position) const
{
    const Shown &s = shown();
    const QTextLine line = s.layout.lineAt(0);
    // Positions outside the window lie beyond its leading or trailing edge.
    if (position < s.start)
        return s.rtl ? line.naturalTextWidth() + 1 : -1;
    if (position > s.start + s.length)
        return s.rtl ? -1 : line.naturalTextWidth() + 1;
    return line.cursorToX(displayIndex(s, position));
}

// The caret in the layout: inside the preedit string where the input method puts it there.
qreal LineEditor::caretX() const
{
    const Shown &s = shown();
    if (s.preedit)
        return s.layout.lineAt(0).cursorToX(m_cursor - s.start + m_preeditCursor);
    return xOf(m_cursor);
}

qreal LineEditor::textWidth() const
{
    return std::max(1, contentsRect().width() - 2 * HorizontalMargin);
}

// Where the layout's x = 0 is in the editor: a right-to-left window has its first character at
// the right edge.
qreal LineEditor::layoutLeft() const
{
    const Shown &s = shown();
    const qreal left = contentsRect().left() + HorizontalMargin;
    return s.rtl ? left + textWidth() - s.layout.lineAt(0).naturalTextWidth() + m_pixelScroll
                 : left - m_pixelScroll;
}

// The width of [from, to) and, at the caret, of the preedit string, laid out on its own.
qreal LineEditor::widthOf(int from, int to) const
{
    QString part = m_text.mid(from, to - from);
    if (!m_preedit.isEmpty() && preeditAt() >= from && preeditAt() <= to)
        part.insert(preeditAt() - from, m_preedit);
    makeShowable(part);
    QTextLayout layout(part, font());
    layOut(layout, Qt::LeftToRight);
    return layout.lineAt(0).naturalTextWidth();
}

// How far the caret is from the leading edge (left, or right in a right-to-left paragraph) of the
// window that starts at `scroll`; that window becomes the shown one.
qreal LineEditor::leadAt(int scroll) const
{
    m_scroll = scroll;
    m_pixelScroll = 0;
    const Shown &s = shown();
    const qreal x = caretX();
    return s.rtl ? s.layout.lineAt(0).naturalTextWidth() - x : x;
}

// The start of the whole character at or after a position.
int LineEditor::characterStart(int position) const
{
    if (position <= 0 || position >= m_text.size())
        return std::clamp(position, 0, clampedSize(m_text));
    return nextCharacter(previousCharacter(position));
}

// Scrolls by whole characters so that the caret is in view and, where the text allows, no space
// is left empty at the trailing side. Each candidate is checked on the window as it is shown, so
// tabs and mixed directions come out as painted.
void LineEditor::ensureCursorVisible()
{
    const int size = clampedSize(m_text);
    const qreal width = textWidth();
    const int old = m_scroll;
    int scroll = std::clamp(m_scroll, 0, size);
    if (m_cursor < scroll)
        scroll = characterStart(m_cursor) > m_cursor ? previousCharacter(m_cursor) : m_cursor;
    if (m_cursor - scroll > WindowChars)
        scroll = characterStart(m_cursor - WindowChars);
    // The first start in [from, to] for which `fits` holds, `fits` holding for every later one
    // and taken to hold at `to`.
    const auto firstFitting = [&](int from, int to, const auto &fits) {
        while (from < to) {
            const int middle = characterStart(from + (to - from) / 2);
            if (middle >= to)
                return fits(from) ? from : to;
            if (fits(middle))
                to = middle;
            else
                from = std::min(to, nextCharacter(middle));
        }
        return to;
    };
    // A first guess from the widths alone, right where no tab or change of direction intervenes.
    const auto guess = [&](int from, int to) {
        QString part = m_text.mid(from, to - from);
        if (!m_preedit.isEmpty() && preeditAt() >= from && preeditAt() <= to)
            part.insert(preeditAt() - from, m_preedit);
        makeShowable(part);
        QTextLayout layout(part, font());
        layOut(layout, Qt::LeftToRight);
        const QTextLine line = layout.lineAt(0);
        const qreal total = line.naturalTextWidth();
        if (total <= width)
            return from;
        int i = line.xToCursor(total - width, QTextLine::CursorBetweenCharacters);
        if (line.cursorToX(i) < total - width)
            i = layout.nextCursorPosition(i);
        return characterStart(std::min(to, from + std::min(i, int(to - from))));
    };
    if (leadAt(scroll) > width) {
        const auto caretFits = [&](int start) { return leadAt(start) <= width; };
        const int first = guess(scroll, m_cursor);
        if (first > scroll && caretFits(first) && !caretFits(previousCharacter(first)))
            scroll = first;
        else
            scroll = firstFitting(scroll, m_cursor, caretFits);
    }
    if (scroll > 0 && size - scroll < WindowChars && widthOf(scroll, size) < width) {
        const auto filled = [&](int start) { return widthOf(start, size) <= width; };
        scroll = std::min(scroll, firstFitting(std::max(0, size - WindowChars), scroll, filled));
    }
    // A caret further in than the editor is wide even from the window's first character (in a
    // long preedit string) is brought in by pixels.
    m_pixelScroll = std::max<qreal>(0, leadAt(scroll) - width);
    m_scroll = scroll;
    if (scroll != old)
        update();
}

QRect LineEditor::cursorRect() const
{
    const QRect contents = contentsRect();
    const int x = qRound(layoutLeft() + caretX());
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(x - 1, baselineTop(contents), width + 2, fontMetrics().height());
}

QRect LineEditor::characterRect(int position) const
{
    const Shown &s = shown();
    if (position < s.start || position >= s.start + s.length)
        return QRect();
    const QRect contents = contentsRect();
    const qreal left = layoutLeft();
    const int x0 = qRound(left + xOf(position));
    const int x1 = qRound(left + xOf(nextCharacter(position)));
    const QRect r(QPoint(std::min(x0, x1), baselineTop(contents)),
                  QPoint(std::max(x0, x1) - 1, baselineTop(contents) + fontMetrics().height() - 1));
    return r & contents;
}

int LineEditor::positionAt(int x) const
{
    return displayPositionAt(x);
}

// The position in the text as shown, the preedit string counted in, as a line edit takes it for
// the mouse; never past the text's end.
int LineEditor::displayPositionAt(int x) const
{
    const Shown &s = shown();
    const int index = s.layout.lineAt(0).xToCursor(x - layoutLeft());
    return std::clamp(s.start + index, 0, clampedSize(m_text));
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QStyleOptionFrame panel = frameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    const QRect contents = contentsRect();
    p.setClipRect(contents);
    const Shown &s = shown();
    const QPointF origin(layoutLeft(), baselineTop(contents));
    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max(selectionStart(), s.start);
        const int to = std::min(selectionEnd(), s.start + s.length);
        if (from < to) {
            QTextCharFormat format;
            format.setBackground(pal.brush(QPalette::Highlight));
            format.setForeground(pal.brush(QPalette::HighlightedText));
            const int start = displayIndex(s, from);
            selections.append({start, displayIndex(s, to) - start, format});
        }
    }
    s.layout.draw(&p, origin, selections, QRectF(contents));
    if (m_cursorOn && hasFocus()) {
        const QRect caret = cursorRect();
        p.fillRect(QRect(caret.left() + 1, caret.top(), caret.width() - 2, caret.height()),
                   pal.color(QPalette::Text));
    }
}

void LineEditor::restartBlink()
{
    if (!hasFocus()) {
        m_blink.stop();
        m_cursorOn = false;
        return;
    }
    m_cursorOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LineEditor::updateCursor()
{
    update(cursorRect());
}

void LineEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorOn = !m_cursorOn;
        updateCursor();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_dndTimer.timerId()) {
        startDrag();
    } else {
        QWidget::timerEvent(event);
    }
}

QSize LineEditor::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = std::max(fm.height(), 14) + 2 * VerticalMargin + m_textMargins.top() +
                  m_textMargins.bottom();
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin + m_textMargins.left() +
                  m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LineEditor::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height() + std::max(2 * VerticalMargin, fm.leading()) + m_textMargins.top() +
                  m_textMargins.bottom();
    const int w = fm.maxWidth() + m_textMargins.left() + m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// ---------------------------------------------------------------------------------------------
// Input

bool LineEditor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The editing keys belong to the editor, not to the window's shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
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
        for (QKeySequence::StandardKey k : editing) {
            if (key->matches(k)) {
                key->accept();
                return true;
            }
        }
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::KeypadModifier) {
            if (key->key() < Qt::Key_Escape) {
                key->accept();
                return true;
            }
            switch (key->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Right:
                key->accept();
                return true;
            default:
                break;
            }
        }
        break;
    }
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
        copyToSelection();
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
// winning; then Backspace with any modifiers. False for a key that edits nothing.
bool LineEditor::runEditingKey(const QKeyEvent *event)
{
    // `ltr`: the paragraph's direction, which "next" and "previous" follow.
    using Action = void (*)(LineEditor & editor, const QKeyEvent *event, bool ltr);
    struct Binding
    {
        QKeySequence::StandardKey key;
        Action run;
    };
    static const Binding bindings[] = {
        {QKeySequence::Undo, [](LineEditor &e, const QKeyEvent *, bool) { e.undo(); }},
        {QKeySequence::Redo, [](LineEditor &e, const QKeyEvent *, bool) { e.redo(); }},
        {QKeySequence::SelectAll, [](LineEditor &e, const QKeyEvent *, bool) { e.selectAll(); }},
        {QKeySequence::Copy, [](LineEditor &e, const QKeyEvent *, bool) { e.copy(); }},
        {QKeySequence::Paste,
         [](LineEditor &e, const QKeyEvent *key, bool) {
             // Shift+Control+Insert pastes the X selection outside the Windows convention.
             const bool selection = !e.m_windowsScheme &&
                                    key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                    key->key() == Qt::Key_Insert;
             e.paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
         }},
        {QKeySequence::Cut, [](LineEditor &e, const QKeyEvent *, bool) { e.cut(); }},
        {QKeySequence::DeleteEndOfLine,
         [](LineEditor &e, const QKeyEvent *, bool) {
             e.selectRange(e.m_cursor, clampedSize(e.m_text));
             e.copy();
             e.del();
         }},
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
        {QKeySequence::MoveToNextChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             // Outside the Windows convention a selection collapses to its end first.
             if (e.hasSelectedText() && !e.m_windowsScheme)
                 e.moveCursor(e.selectionEnd(), false);
             else
                 e.cursorForward(false, ltr ? 1 : -1);
         }},
        {QKeySequence::SelectNextChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) { e.cursorForward(true, ltr ? 1 : -1); }},
        {QKeySequence::MoveToPreviousChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) {
             if (e.hasSelectedText() && !e.m_windowsScheme)
                 e.moveCursor(e.selectionStart(), false);
             else
                 e.cursorForward(false, ltr ? -1 : 1);
         }},
        {QKeySequence::SelectPreviousChar,
         [](LineEditor &e, const QKeyEvent *, bool ltr) { e.cursorForward(true, ltr ? -1 : 1); }},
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
             e.selectRange(0, clampedSize(e.m_text));
             e.copy();
             e.del();
         }},
    };
    const bool ltr = keysLeftToRight();
    for (const Binding &binding : bindings) {
        if (event->matches(binding.key)) {
            binding.run(*this, event, ltr);
            return true;
        }
    }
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

// Input methods work in a window of the text around the caret (see inputMethodQuery()); this is
// where that window starts in the text.
int LineEditor::inputMethodOffset() const
{
    return std::max(0, m_cursor - WindowChars);
}

void LineEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const int offset = inputMethodOffset();
    m_textChanged = false;
    const QString commit = event->commitString();
    const bool gettingInput =
        !commit.isEmpty() || event->preeditString() != m_preedit || event->replacementLength() > 0;
    if (gettingInput)
        removeSelectedText();

    // The caret after the commit string, where nothing is committed.
    int caret = m_cursor;
    if (event->replacementStart() <= 0)
        caret +=
            clampedSize(commit) - std::min(-event->replacementStart(), event->replacementLength());
    // The replaced text is counted from the caret; without input the selection stays as it is.
    m_cursor = std::clamp(m_cursor + event->replacementStart(), 0, clampedSize(m_text));
    if (event->replacementLength() > 0 && m_cursor + event->replacementLength() <= m_text.size()) {
        m_anchor = m_cursor + event->replacementLength();
        removeSelectedText();
    }
    if (!commit.isEmpty())
        internalInsert(commit);
    else
        m_cursor = std::clamp(caret, 0, clampedSize(m_text));
    if (gettingInput)
        m_anchor = m_cursor;

    const int size = clampedSize(m_text);
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        const qint64 start = qint64(offset) + a.start;
        m_cursor = int(std::clamp<qint64>(start + a.length, 0, size));
        m_anchor = a.length ? int(std::clamp<qint64>(start, 0, size)) : m_cursor;
    }

    m_preedit = event->preeditString();
    m_preeditAt = m_cursor;
    m_preeditAttributes = event->attributes();
    m_preeditCursor = int(m_preedit.size());
    m_hidePreeditCursor = false;
    for (const QInputMethodEvent::Attribute &a : m_preeditAttributes) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = a.start;
            m_hidePreeditCursor = !a.length;
        }
    }
    invalidateLayout();
    if (gettingInput)
        finishChange(true);
    else
        setCursorAndAnchor(m_cursor, m_anchor);
    update();
    event->accept();
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is a window around the caret: an input method asks for it at every
    // change, and the whole of a long text would cost a copy each time. Every position told and
    // taken back (inputMethodEvent()) is counted from the window's start.
    const int from = inputMethodOffset();
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle: {
        QRect r = cursorRect();
        r.moveLeft(qRound(layoutLeft() + xOf(m_anchor)) - 1);
        return r;
    }
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return m_cursor;
    case Qt::ImCursorPosition:
        return m_cursor - from;
    case Qt::ImAnchorPosition:
        return std::clamp(m_anchor - from, 0, 2 * WindowChars);
    case Qt::ImSurroundingText:
        return m_text.mid(from, qsizetype(2) * WindowChars);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return INT_MAX;
    case Qt::ImTextBeforeCursor:
        return m_text.mid(from, m_cursor - from);
    case Qt::ImTextAfterCursor:
        return m_text.mid(m_cursor, WindowChars);
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImReadOnly:
        return false;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// A click on the preedit string belongs to the input method.
bool LineEditor::mouseToInputMethod(QMouseEvent *event)
{
    if (m_preedit.isEmpty())
        return false;
    const int inPreedit = displayPositionAt(qRound(event->position().x())) - m_cursor;
    if (inPreedit < 0 || inPreedit > m_preedit.size())
        return false;
    if (event->type() == QEvent::MouseButtonRelease)
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, inPreedit);
    return true;
}

bool LineEditor::inSelection(int x) const
{
    if (!hasSelectedText())
        return false;
    const int position = displayPositionAt(x);
    return position >= selectionStart() && position < selectionEnd();
}

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_mousePressPos = at;
    if (mouseToInputMethod(event))
        return;
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (m_tripleClick.isActive() &&
        (at - m_tripleClickPos).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    const bool mark = event->modifiers() & Qt::ShiftModifier;
    const int position = displayPositionAt(at.x());
    if (!mark && m_dragEnabled && event->button() == Qt::LeftButton && inSelection(at.x())) {
        if (!m_dndTimer.isActive())
            m_dndTimer.start(QApplication::startDragTime(), this);
    } else {
        moveCursor(position, mark);
    }
}

void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (m_dndTimer.isActive()) {
            if ((m_mousePressPos - at).manhattanLength() > QApplication::startDragDistance())
                startDrag();
        } else if (!m_preedit.isEmpty()) {
            const int start = displayPositionAt(m_mousePressPos.x());
            const int current = displayPositionAt(at.x());
            if (start != current)
                selectRange(start, current - start);
        } else {
            moveCursor(displayPositionAt(at.x()), true);
        }
    }
    mouseToInputMethod(event);
}

void LineEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (mouseToInputMethod(event))
        return;
    if (event->button() == Qt::LeftButton && m_dndTimer.isActive()) {
        m_dndTimer.stop();
        deselect();
        return;
    }
    if (QGuiApplication::clipboard()->supportsSelection()) {
        if (event->button() == Qt::LeftButton) {
            copyToSelection();
        } else if (event->button() == Qt::MiddleButton) {
            deselect();
            paste(QClipboard::Selection);
        }
    }
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mouseToInputMethod(event);
        return;
    }
    int position = displayPositionAt(qRound(event->position().x()));
    if (!m_preedit.isEmpty()) {
        // The composition ends first; the position follows what it left in the text.
        const int preeditAt = m_cursor;
        const int inPreedit = position - m_cursor;
        const int preeditLength = int(m_preedit.size());
        const bool onPreedit = inPreedit >= 0 && inPreedit <= preeditLength;
        const int length = clampedSize(m_text);
        commitPreedit();
        const int grown = clampedSize(m_text) - length;
        if (onPreedit)
            position = grown == 0 ? -1 : std::clamp(position, preeditAt, preeditAt + grown);
        else if (position > preeditAt)
            position += grown - preeditLength;
    }
    if (position >= 0)
        selectWordAt(std::clamp(position, 0, clampedSize(m_text)));
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPos = event->position().toPoint();
}

// A selection dragged away is copied, as from a line edit.
void LineEditor::startDrag()
{
    m_dndTimer.stop();
    auto *data = new QMimeData;
    data->setText(selectedText());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    if (action == Qt::MoveAction && drag->target() != this) {
        m_textChanged = false;
        removeSelectedText();
        finishChange(true);
    }
}

void LineEditor::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void LineEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        return;
    event->acceptProposedAction();
    moveCursor(displayPositionAt(event->position().toPoint().x()), false);
    update();
}

void LineEditor::dragLeaveEvent(QDragLeaveEvent *)
{
    update();
}

void LineEditor::dropEvent(QDropEvent *event)
{
    const QString text = event->mimeData()->text();
    if (text.isNull()) {
        event->ignore();
        update();
        return;
    }
    if (event->source() == this && event->dropAction() == Qt::CopyAction)
        deselect();
    const int position = displayPositionAt(event->position().toPoint().x());
    const int oldStart = selectionStart();
    const int oldEnd = selectionEnd();
    moveCursor(position, false);
    event->acceptProposedAction();
    insert(text);
    // Text dragged within the editor stays selected where it landed.
    if (event->source() != this)
        return;
    const int length = clampedSize(text);
    if (event->dropAction() == Qt::MoveAction) {
        if (position > oldStart && position <= oldEnd)
            selectRange(oldStart, length);
        else if (position > oldEnd)
            selectRange(position - length, length);
        else
            selectRange(position, length);
    } else {
        selectRange(position, length);
    }
}

QMenu *LineEditor::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto tr = [](const char *text) { return QCoreApplication::translate("QLineEdit", text); };
    QAction *action = menu->addAction(withShortcut(tr("&Undo"), QKeySequence::Undo));
    action->setEnabled(isUndoAvailable());
    connect(action, &QAction::triggered, this, &LineEditor::undo);
    action = menu->addAction(withShortcut(tr("&Redo"), QKeySequence::Redo));
    action->setEnabled(isRedoAvailable());
    connect(action, &QAction::triggered, this, &LineEditor::redo);
    menu->addSeparator();
    action = menu->addAction(withShortcut(tr("Cu&t"), QKeySequence::Cut));
    action->setEnabled(hasSelectedText());
    connect(action, &QAction::triggered, this, &LineEditor::cut);
    action = menu->addAction(withShortcut(tr("&Copy"), QKeySequence::Copy));
    action->setEnabled(hasSelectedText());
    connect(action, &QAction::triggered, this, &LineEditor::copy);
    action = menu->addAction(withShortcut(tr("&Paste"), QKeySequence::Paste));
    action->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    connect(action, &QAction::triggered, this, qOverload<>(&LineEditor::paste));
    action = menu->addAction(tr("Delete"));
    action->setEnabled(!m_text.isEmpty() && hasSelectedText());
    connect(action, &QAction::triggered, this, [this] {
        if (!hasSelectedText())
            return;
        if (hasFocus())
            QGuiApplication::inputMethod()->reset();
        m_textChanged = false;
        removeSelectedText();
        separateUndo();
        finishChange(true);
    });
    menu->addSeparator();
    action = menu->addAction(withShortcut(tr("Select All"), QKeySequence::SelectAll));
    action->setEnabled(!m_text.isEmpty() && selectionLength() != m_text.size());
    connect(action, &QAction::triggered, this, &LineEditor::selectAll);
    return menu;
}

void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_preedit.isEmpty())
        return;
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LineEditor::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText())
        selectAll();
    restartBlink();
    update();
    QWidget::focusInEvent(event);
}

void LineEditor::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    // The input method is asked to finish what it composes; where none answers, the composition
    // waits for the editor's return, as in a line edit.
    if (!m_preedit.isEmpty() && reason != Qt::PopupFocusReason)
        QGuiApplication::inputMethod()->commit();
    m_dndTimer.stop();
    restartBlink();
    update();
    QWidget::focusOutEvent(event);
}

void LineEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureCursorVisible();
}

void LineEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        invalidateLayout();
        ensureCursorVisible();
        updateGeometry();
        update();
        break;
    default:
        break;
    }
}
