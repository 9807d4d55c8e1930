#include "toolkit/lineeditor.h"

#include "toolkit/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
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

void layOut(QTextLayout &layout)
{
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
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
    makeLineEditorAccessible(this);
}

LineEditor::~LineEditor() = default;

// ---------------------------------------------------------------------------------------------
// Text, caret and selection

void LineEditor::setText(const QString &text)
{
    const QString old = m_text;
    m_text = text;
    m_history.clear();
    m_undoDone = 0;
    m_mergeNext = false;
    m_scroll = 0;
    invalidateLayout();
    const int end = clampedSize(m_text);
    setCursorAndAnchor(end, end);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, m_text);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged(m_text);
}

void LineEditor::clear()
{
    selectAll();
    removeSelection(true);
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

void LineEditor::setSelection(int start, int length)
{
    const int size = clampedSize(m_text);
    start = std::clamp(start, 0, size);
    const int end = int(std::clamp<qint64>(qint64(start) + length, 0, size));
    separateUndo();
    setCursorAndAnchor(end, start);
}

void LineEditor::setCursorPosition(int position)
{
    moveCursor(position, false);
}

void LineEditor::selectAll()
{
    separateUndo();
    setCursorAndAnchor(clampedSize(m_text), 0);
}

void LineEditor::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
}

void LineEditor::moveCursor(int position, bool mark)
{
    position = std::clamp(position, 0, clampedSize(m_text));
    if (position != m_cursor)
        separateUndo();
    setCursorAndAnchor(position, mark ? m_anchor : position);
}

void LineEditor::setCursorAndAnchor(int cursor, int anchor)
{
    const int oldCursor = m_cursor;
    const bool hadSelection = hasSelectedText();
    const int oldStart = std::min(m_cursor, m_anchor);
    const int oldEnd = std::max(m_cursor, m_anchor);
    m_cursor = cursor;
    m_anchor = anchor;
    const bool selectionMoved = hasSelectedText() != hadSelection ||
                                (hadSelection && (std::min(m_cursor, m_anchor) != oldStart ||
                                                  std::max(m_cursor, m_anchor) != oldEnd));
    ensureCursorVisible();
    restartBlink();
    update();
    if (QAccessible::isActive()) {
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
// Editing. Every change goes through replace(), which records it for undo.

void LineEditor::replace(int from, int to, const QString &with, bool byUser)
{
    if (from == to && with.isEmpty())
        return;
    const int oldCursor = m_cursor;
    const int oldAnchor = m_anchor;
    const QString removed = m_text.mid(from, to - from);
    m_text.replace(from, to - from, with);
    invalidateLayout();

    // History: drop what was undone, then merge typing that goes on where the last step ended.
    m_history.resize(m_undoDone);
    Edit *last = m_history.empty() ? nullptr : &m_history.back();
    if (m_mergeNext && last && removed.isEmpty() && last->removed.isEmpty() &&
        last->position + last->inserted.size() == from) {
        last->inserted += with;
    } else {
        m_history.push_back({from, removed, with, oldCursor, oldAnchor});
    }
    m_undoDone = m_history.size();
    m_mergeNext = removed.isEmpty();

    if (QAccessible::isActive()) {
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(this, from, with);
            QAccessible::updateAccessibility(&event);
        } else if (with.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, from, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, from, removed, with);
            QAccessible::updateAccessibility(&event);
        }
    }
    const int caret = from + clampedSize(with);
    const bool merge = m_mergeNext;
    setCursorAndAnchor(caret, caret);
    m_mergeNext = merge;
    emit textChanged(m_text);
    if (byUser)
        emit textEdited(m_text);
}

void LineEditor::removeSelection(bool byUser)
{
    if (hasSelectedText())
        replace(selectionStart(), selectionEnd(), QString(), byUser);
}

void LineEditor::insert(const QString &text)
{
    const int from = hasSelectedText() ? selectionStart() : m_cursor;
    const int to = hasSelectedText() ? selectionEnd() : m_cursor;
    if (from != to)
        separateUndo();
    replace(from, to, text, true);
}

void LineEditor::backspace()
{
    if (hasSelectedText()) {
        separateUndo();
        removeSelection(true);
    } else if (m_cursor > 0) {
        // One code point back, as in a line edit: a combining mark goes on its own.
        int from = m_cursor - 1;
        if (from > 0 && m_text.at(from).isLowSurrogate() && m_text.at(from - 1).isHighSurrogate())
            --from;
        separateUndo();
        replace(from, m_cursor, QString(), true);
    }
}

void LineEditor::del()
{
    if (hasSelectedText()) {
        separateUndo();
        removeSelection(true);
    } else if (m_cursor < m_text.size()) {
        separateUndo();
        replace(m_cursor, nextCharacter(m_cursor), QString(), true);
    }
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

// Characters and words are found by Qt's own rules in a window of the text around the position:
// a character (grapheme cluster) longer than that window, or a word of more than WindowChars, is
// taken in pieces.
int LineEditor::nextCharacter(int position) const
{
    if (position >= m_text.size())
        return clampedSize(m_text);
    QTextLayout layout(m_text.mid(position, CharacterContext));
    return position + layout.nextCursorPosition(0);
}

int LineEditor::previousCharacter(int position) const
{
    if (position <= 0)
        return 0;
    const int from = std::max(0, position - CharacterContext);
    QTextLayout layout(m_text.mid(from, position - from));
    return from + layout.previousCursorPosition(position - from);
}

int LineEditor::nextWord(int position) const
{
    if (position >= m_text.size())
        return clampedSize(m_text);
    QTextLayout layout(m_text.mid(position, WindowChars));
    return position + layout.nextCursorPosition(0, QTextLayout::SkipWords);
}

int LineEditor::previousWord(int position) const
{
    if (position <= 0)
        return 0;
    const int from = std::max(0, position - WindowChars);
    QTextLayout layout(m_text.mid(from, position - from));
    return from + layout.previousCursorPosition(position - from, QTextLayout::SkipWords);
}

// QLineEdit's double-click rule: from the start of the word at the position to its end, without
// the spaces after it.
void LineEditor::selectWordAt(int position)
{
    const int size = clampedSize(m_text);
    int next = std::min(position + 1, size);
    const int start = previousWord(next);
    int end = nextWord(start);
    while (end > position && end > start && m_text.at(end - 1).isSpace())
        --end;
    m_wordAnchorFrom = start;
    m_wordAnchorTo = end;
    separateUndo();
    setCursorAndAnchor(end, start);
}

void LineEditor::undo()
{
    if (!isUndoAvailable())
        return;
    applyEdit(m_history[--m_undoDone], false);
}

void LineEditor::redo()
{
    if (!isRedoAvailable())
        return;
    applyEdit(m_history[m_undoDone++], true);
}

void LineEditor::applyEdit(const Edit &edit, bool forward)
{
    const QString &out = forward ? edit.removed : edit.inserted;
    const QString &in = forward ? edit.inserted : edit.removed;
    const QString removed = m_text.mid(edit.position, out.size());
    m_text.replace(edit.position, out.size(), in);
    invalidateLayout();
    m_mergeNext = false;
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, edit.position, removed, in);
        QAccessible::updateAccessibility(&event);
    }
    if (forward) {
        const int caret = edit.position + clampedSize(in);
        setCursorAndAnchor(caret, caret);
    } else {
        setCursorAndAnchor(edit.cursorBefore, edit.anchorBefore);
    }
    emit textChanged(m_text);
    emit textEdited(m_text);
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
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (clip.isEmpty() && !hasSelectedText())
        return;
    separateUndo();
    insert(clip);
    separateUndo();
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
// is in it.
const LineEditor::Shown &LineEditor::shown() const
{
    if (m_shown && m_shown->start == m_scroll)
        return *m_shown;
    m_shown = std::make_unique<Shown>();
    Shown &s = *m_shown;
    s.start = m_scroll;
    s.length = int(std::min<qsizetype>(m_text.size() - m_scroll, WindowChars));
    QString display = m_text.mid(s.start, s.length);
    const bool preeditHere =
        !m_preedit.isEmpty() && m_cursor >= s.start && m_cursor <= s.start + s.length;
    if (preeditHere)
        display.insert(m_cursor - s.start, m_preedit);
    makeShowable(display);
    s.layout.setText(display);
    s.layout.setFont(font());
    if (preeditHere) {
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute &a : m_preeditAttributes) {
            if (a.type != QInputMethodEvent::TextFormat)
                continue;
            QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                formats.append({m_cursor - s.start + a.start, a.length, format});
        }
        if (formats.isEmpty()) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({m_cursor - s.start, int(m_preedit.size()), underline});
        }
        s.layout.setFormats(formats);
    }
    layOut(s.layout);
    return s;
}

qreal LineEditor::xOf(int position) const
{
    const Shown &s = shown();
    if (position < s.start)
        return 0;
    if (position > s.start + s.length)
        return s.layout.lineAt(0).naturalTextWidth() + 1;
    int index = position - s.start;
    if (!m_preedit.isEmpty() && position > m_cursor && m_cursor >= s.start)
        index += int(m_preedit.size());
    return s.layout.lineAt(0).cursorToX(index);
}

// The width of [from, to) and, at the caret, of the preedit string, laid out on its own.
qreal LineEditor::widthOf(int from, int to) const
{
    QString part = m_text.mid(from, to - from);
    if (!m_preedit.isEmpty() && m_cursor >= from && m_cursor <= to)
        part.insert(m_cursor - from, m_preedit);
    makeShowable(part);
    QTextLayout layout(part, font());
    layOut(layout);
    return layout.lineAt(0).naturalTextWidth();
}

// Scrolls by whole characters so that the caret is in view and, where the text allows, no space
// is left empty at the right.
void LineEditor::ensureCursorVisible()
{
    if (!isVisible()) {
        // Nothing is in view: the caret must not be left of the window, and the layouts that
        // place it wait for the editor to be shown (QEvent::Show in event()).
        if (m_scroll > m_cursor) {
            m_scroll = m_cursor;
            invalidateLayout();
        }
        return;
    }
    const int size = clampedSize(m_text);
    const int width = std::max(1, contentsRect().width() - 2 * HorizontalMargin);
    int scroll = std::clamp(m_scroll, 0, size);
    if (m_cursor < scroll)
        scroll = m_cursor;
    const auto startFor = [&](int from, int to, qreal wanted) {
        // The first position in [from, to] from which the text up to `to` is at most `wanted`
        // wide.
        QString part = m_text.mid(from, to - from);
        if (!m_preedit.isEmpty() && m_cursor >= from && m_cursor <= to)
            part.insert(m_cursor - from, m_preedit);
        makeShowable(part);
        QTextLayout layout(part, font());
        layOut(layout);
        const QTextLine line = layout.lineAt(0);
        const qreal total = line.naturalTextWidth();
        if (total <= wanted)
            return from;
        int i = line.xToCursor(total - wanted, QTextLine::CursorBetweenCharacters);
        if (line.cursorToX(i) < total - wanted)
            i = layout.nextCursorPosition(i);
        return std::min(to, from + std::min(i, int(to - from)));
    };
    if (m_cursor - scroll > WindowChars || widthOf(scroll, m_cursor) > width)
        scroll = startFor(std::max(scroll, m_cursor - WindowChars), m_cursor, width);
    if (scroll > 0 && size - scroll < WindowChars && widthOf(scroll, size) < width)
        scroll = std::min(scroll, startFor(std::max(0, size - WindowChars), size, width));
    if (scroll != m_scroll) {
        m_scroll = scroll;
        invalidateLayout();
    }
}

QRect LineEditor::cursorRect() const
{
    const QRect contents = contentsRect();
    const int x = contents.left() + HorizontalMargin + qRound(xOf(m_cursor));
    int preeditCursor = 0;
    for (const QInputMethodEvent::Attribute &a : m_preeditAttributes)
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor = a.start;
    const int px =
        preeditCursor > 0 && !m_preedit.isEmpty()
            ? contents.left() + HorizontalMargin +
                  qRound(shown().layout.lineAt(0).cursorToX(m_cursor - m_scroll + preeditCursor))
            : x;
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(px - 1, baselineTop(contents), width + 2, fontMetrics().height());
}

QRect LineEditor::characterRect(int position) const
{
    const Shown &s = shown();
    if (position < s.start || position >= s.start + s.length)
        return QRect();
    const QRect contents = contentsRect();
    const int left = contents.left() + HorizontalMargin;
    const int x0 = left + qRound(xOf(position));
    const int x1 = left + qRound(xOf(nextCharacter(position)));
    const QRect r(QPoint(std::min(x0, x1), baselineTop(contents)),
                  QPoint(std::max(x0, x1) - 1, baselineTop(contents) + fontMetrics().height() - 1));
    return r & contents;
}

int LineEditor::positionAt(int x) const
{
    const QRect contents = contentsRect();
    const Shown &s = shown();
    const QTextLine line = s.layout.lineAt(0);
    int index = line.xToCursor(x - contents.left() - HorizontalMargin);
    if (!m_preedit.isEmpty() && m_cursor >= s.start && m_cursor <= s.start + s.length) {
        const int caret = m_cursor - s.start;
        const int preedit = int(m_preedit.size());
        if (index > caret + preedit)
            index -= preedit;
        else if (index > caret)
            index = caret;
    }
    return s.start + index;
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QStyleOptionFrame panel = frameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    const QRect contents = contentsRect();
    p.setClipRect(contents);
    const QPoint origin(contents.left() + HorizontalMargin, baselineTop(contents));
    const Shown &s = shown();
    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max(selectionStart(), s.start);
        const int to = std::min(selectionEnd(), s.start + s.length);
        if (from < to) {
            const bool preeditInside = !m_preedit.isEmpty() && m_cursor > from && m_cursor < to;
            QTextCharFormat format;
            format.setBackground(pal.brush(QPalette::Highlight));
            format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(
                {from - s.start, to - from + (preeditInside ? int(m_preedit.size()) : 0), format});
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
    if (event->timerId() != m_blink.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_cursorOn = !m_cursorOn;
    updateCursor();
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
    case QEvent::Show:
        ensureCursorVisible();
        break;
    case QEvent::ShortcutOverride: {
        // The editing keys belong to the editor, not to the window's shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        static const QKeySequence::StandardKey editing[] = {QKeySequence::Copy,
                                                            QKeySequence::Paste,
                                                            QKeySequence::Cut,
                                                            QKeySequence::Redo,
                                                            QKeySequence::Undo,
                                                            QKeySequence::MoveToNextWord,
                                                            QKeySequence::MoveToPreviousWord,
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
                                                            QKeySequence::DeleteStartOfWord,
                                                            QKeySequence::DeleteEndOfWord,
                                                            QKeySequence::DeleteEndOfLine,
                                                            QKeySequence::DeleteCompleteLine};
        for (QKeySequence::StandardKey k : editing) {
            if (key->matches(k)) {
                key->accept();
                return true;
            }
        }
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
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
    const bool hadSelection = hasSelectedText();
    const int oldStart = selectionStart();
    const int oldEnd = selectionEnd();
    bool handled = true;
    if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Paste) {
        if (event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
            event->key() == Qt::Key_Insert && QGuiApplication::clipboard()->supportsSelection()) {
            const QString clip = QGuiApplication::clipboard()->text(QClipboard::Selection);
            separateUndo();
            insert(clip);
            separateUndo();
        } else {
            paste();
        }
    } else if (event == QKeySequence::DeleteEndOfLine) {
        setSelection(m_cursor, clampedSize(m_text) - m_cursor);
        copy();
        del();
    } else if (event == QKeySequence::DeleteCompleteLine) {
        selectAll();
        copy();
        del();
    } else if (event == QKeySequence::MoveToStartOfLine ||
               event == QKeySequence::MoveToStartOfBlock) {
        home(false);
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock) {
        end(false);
    } else if (event == QKeySequence::SelectStartOfLine ||
               event == QKeySequence::SelectStartOfBlock) {
        home(true);
    } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock) {
        end(true);
    } else if (event == QKeySequence::MoveToNextChar) {
        // From the caret, whatever was selected, as a line edit does here.
        cursorForward(false);
    } else if (event == QKeySequence::SelectNextChar) {
        cursorForward(true);
    } else if (event == QKeySequence::MoveToPreviousChar) {
        cursorBackward(false);
    } else if (event == QKeySequence::SelectPreviousChar) {
        cursorBackward(true);
    } else if (event == QKeySequence::MoveToNextWord) {
        cursorWordForward(false);
    } else if (event == QKeySequence::MoveToPreviousWord) {
        cursorWordBackward(false);
    } else if (event == QKeySequence::SelectNextWord) {
        cursorWordForward(true);
    } else if (event == QKeySequence::SelectPreviousWord) {
        cursorWordBackward(true);
    } else if (event == QKeySequence::Delete) {
        del();
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (!hasSelectedText())
            cursorWordForward(true);
        del();
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (!hasSelectedText())
            cursorWordBackward(true);
        del();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        backspace();
    } else if (isAcceptableInput(event)) {
        insert(event->text());
    } else {
        handled = false;
    }
    if (!handled) {
        event->ignore();
        return;
    }
    event->accept();
    if (hasSelectedText() &&
        (!hadSelection || selectionStart() != oldStart || selectionEnd() != oldEnd))
        copyToSelection();
}

void LineEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        int from = hasSelectedText() ? selectionStart() : m_cursor;
        int to = hasSelectedText() ? selectionEnd() : m_cursor;
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            from = std::clamp(m_cursor + event->replacementStart(), 0, clampedSize(m_text));
            to = std::clamp(from + event->replacementLength(), from, clampedSize(m_text));
        }
        separateUndo();
        replace(from, to, commit, true);
        separateUndo();
    }
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type == QInputMethodEvent::Selection) {
            const int start = std::clamp(a.start, 0, clampedSize(m_text));
            setCursorAndAnchor(std::clamp(start + a.length, 0, clampedSize(m_text)), start);
        }
    }
    m_preedit = event->preeditString();
    m_preeditAttributes = event->attributes();
    invalidateLayout();
    ensureCursorVisible();
    update();
    event->accept();
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is a window around the caret: an input method asks for it at every
    // change, and the whole of a long text would cost a copy each time.
    const int from = std::max(0, m_cursor - WindowChars);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle: {
        QRect r = cursorRect();
        r.moveLeft(contentsRect().left() + HorizontalMargin + qRound(xOf(m_anchor)) - 1);
        return r;
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_cursor - from;
    case Qt::ImAnchorPosition:
        return std::clamp(m_anchor - from, 0, 2 * WindowChars);
    case Qt::ImSurroundingText:
        return m_text.mid(from, 2 * WindowChars);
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

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    const int x = qRound(event->position().x());
    if (event->button() == Qt::LeftButton) {
        m_selecting = true;
        m_wordAnchorFrom = m_wordAnchorTo = -1;
        moveCursor(positionAt(x), event->modifiers() & Qt::ShiftModifier);
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        moveCursor(positionAt(x), false);
        const QString clip = QGuiApplication::clipboard()->text(QClipboard::Selection);
        separateUndo();
        insert(clip);
        separateUndo();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int position = positionAt(qRound(event->position().x()));
    if (m_wordAnchorFrom >= 0) {
        // After a double-click the selection grows by whole words and keeps the first one.
        if (position < m_wordAnchorFrom)
            setCursorAndAnchor(previousWord(position + 1), m_wordAnchorTo);
        else
            setCursorAndAnchor(std::max(nextWord(position), m_wordAnchorTo), m_wordAnchorFrom);
    } else {
        moveCursor(position, true);
    }
}

void LineEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        copyToSelection();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    m_selecting = true;
    selectWordAt(positionAt(qRound(event->position().x())));
    event->accept();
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
    connect(action, &QAction::triggered, this, &LineEditor::paste);
    action = menu->addAction(tr("Delete"));
    action->setEnabled(!m_text.isEmpty() && hasSelectedText());
    connect(action, &QAction::triggered, this, [this] {
        separateUndo();
        removeSelection(true);
    });
    menu->addSeparator();
    action = menu->addAction(withShortcut(tr("Select All"), QKeySequence::SelectAll));
    action->setEnabled(!m_text.isEmpty() && selectionLength() != m_text.size());
    connect(action, &QAction::triggered, this, &LineEditor::selectAll);
    return menu;
}

void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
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
    if (!m_preedit.isEmpty()) {
        // What the input method was composing is dropped, as it would be by a line edit.
        m_preedit.clear();
        m_preeditAttributes.clear();
        invalidateLayout();
    }
    m_selecting = false;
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
