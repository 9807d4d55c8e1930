/*
 * Shows a LineControl's text as a widget and keeps the widget, assistive technology and the input
 * method in step with it. Calls of the editing API go to the control, whose signals come back
 * through connectControl() to be passed on, told to screen readers or turned into repaints.
 * Geometry builds up from contentsRect(): textLeft() adds the margin, layoutLeft() the scroll, and
 * painting, caret and character rectangles all start from there. A blink timer toggles m_cursorOn,
 * which paintEvent() reads together with the focus.
 */
#include "toolkit/lineeditor.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/lineeditoraccessible.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
// QLineEdit's space between the contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
} // namespace

// m_surface is declared before m_control in the class, so it exists when the control is given it
// and is destroyed after the control.
LineEditor::LineEditor(QWidget *parent)
    : QWidget(parent), m_control(std::make_unique<LineControl>(m_surface))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Characters typed faster than they are handled may arrive merged in one key event.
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
    connectControl();
}

LineEditor::~LineEditor() = default;

void LineEditor::connectControl()
{
    LineControl *control = m_control.get();
    connect(control, &LineControl::textChanged, this, &LineEditor::textChanged);
    connect(control, &LineControl::textEdited, this, &LineEditor::textEdited);
    connect(control, &LineControl::cursorPositionChanged, this, &LineEditor::cursorPositionChanged);
    connect(control, &LineControl::selectionChanged, this, &LineEditor::selectionChanged);
    connect(control, &LineControl::textReplaced, this, &LineEditor::tellTextReplaced);
    connect(control, &LineControl::caretSet, this, &LineEditor::tellCaretSet);
    // A reset is told as one update from offset 0, the whole old text giving way to the whole new
    // one.
    connect(control, &LineControl::textReset, this, [this](const QString &old) {
        if (toldToReaders()) {
            QAccessibleTextUpdateEvent event(accessibleSpeaker(this), 0, old, m_control->text());
            QAccessible::updateAccessibility(&event);
        }
    });
    // qOverload<>() picks the update() without arguments, which repaints the whole widget.
    connect(control, &LineControl::lookChanged, this, qOverload<>(&LineEditor::update));
}

void LineEditor::tellTextReplaced(int position, const QString &removed, const QString &inserted)
{
    if (!toldToReaders())
        return;
    // The empty side decides the kind of event, so a plain insertion or removal is not announced
    // as a replacement.
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(accessibleSpeaker(this), position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(accessibleSpeaker(this), position, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(accessibleSpeaker(this), position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

// A field's new text (a step, a value set) is told as its value and its text: the caret at its
// end and the selection it dropped are no news of their own, as they are in a text.
void LineEditor::tellCaretSet(int oldCursor, bool selectionMoved, bool byReset)
{
    // Starts the blink anew with the caret on, so that it stays visible while it moves.
    restartBlink();
    update();
    const bool tellReaders = !byReset || accessibleSpeaker(this) == this;
    const int cursor = m_control->cursorPosition();
    if (tellReaders && toldToReaders()) {
        // The selection event carries the caret as well, so a caret that moved with the selection
        // gets no second event.
        if (selectionMoved) {
            const int anchor = m_control->anchor();
            // The caret may be at either end: anchor 8 and caret 3 are told as 3 to 8, with the
            // caret at 3.
            QAccessibleTextSelectionEvent event(accessibleSpeaker(this), std::min(cursor, anchor),
                                                std::max(cursor, anchor));
            event.setCursorPosition(cursor);
            QAccessible::updateAccessibility(&event);
        } else if (oldCursor != cursor) {
            QAccessibleTextCursorEvent event(accessibleSpeaker(this), cursor);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (testAttribute(Qt::WA_InputMethodEnabled) && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

// What an input method composes in the editor is dropped with a change that is not its own.
void LineEditor::resetInputMethod()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

// ---------------------------------------------------------------------------------------------
// The text's API, on the control

void LineEditor::setText(const QString &text)
{
    // The composition ends before the text it belongs to is replaced. Without a preedit string the
    // input method is left alone, unlike in clear(), undo() and redo(), which reset it whenever
    // the editor has focus.
    if (!m_control->preedit().isEmpty())
        resetInputMethod();
    m_control->setText(text);
}

void LineEditor::clear()
{
    resetInputMethod();
    m_control->clear();
}

void LineEditor::setCursorPosition(int position)
{
    m_control->setCursorPosition(position);
}

void LineEditor::setSelection(int start, int length)
{
    m_control->setSelection(start, length);
}

void LineEditor::selectAll()
{
    m_control->selectAll();
}

void LineEditor::deselect()
{
    m_control->deselect();
}

void LineEditor::insert(const QString &text)
{
    m_control->insert(text);
}

void LineEditor::backspace()
{
    m_control->backspace();
}

void LineEditor::del()
{
    m_control->del();
}

void LineEditor::home(bool mark)
{
    m_control->home(mark);
}

void LineEditor::end(bool mark)
{
    m_control->end(mark);
}

void LineEditor::cursorForward(bool mark, int steps)
{
    m_control->cursorForward(mark, steps);
}

void LineEditor::cursorBackward(bool mark, int steps)
{
    m_control->cursorBackward(mark, steps);
}

void LineEditor::cursorWordForward(bool mark)
{
    m_control->cursorWordForward(mark);
}

void LineEditor::cursorWordBackward(bool mark)
{
    m_control->cursorWordBackward(mark);
}

void LineEditor::undo()
{
    resetInputMethod();
    m_control->undo();
}

void LineEditor::redo()
{
    resetInputMethod();
    m_control->redo();
}

void LineEditor::cut()
{
    m_control->cut();
}

void LineEditor::copy() const
{
    m_control->copy();
}

void LineEditor::paste()
{
    // The ordinary clipboard, not the X selection.
    m_control->paste(QClipboard::Clipboard);
}

// ---------------------------------------------------------------------------------------------
// Look

void LineEditor::setFrame(bool frame)
{
    m_frame = frame;
    // The frame takes part in contentsRect() and so in the width the layout is shown in.
    m_control->layout().invalidate();
    updateGeometry();
    update();
}

void LineEditor::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Alignment moves the line only vertically, through baselineTop(), so the layout stays valid
    // and a repaint is enough.
    update();
}

void LineEditor::setTextMargins(int left, int top, int right, int bottom)
{
    m_textMargins = QMargins(left, top, right, bottom);
    // New margins change the visible width, which could leave the caret scrolled out of view.
    m_control->layout().ensureCursorVisible();
    updateGeometry();
    update();
}

QStyleOptionFrame LineEditor::frameOption() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    // A line width of 0 tells the style that there is no frame.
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

// Returns the y of the text line's top edge, from which painting and the rectangles start.
int LineEditor::baselineTop(const QRect &contents) const
{
    const int height = fontMetrics().height();
    switch (m_alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        // QRect::bottom() is the last row inside, hence the + 1: with top 3, height 20 and a font
        // height of 15, bottom is 22 and the line starts at 7, leaving row 22 as the margin.
        return contents.bottom() + 1 - height - VerticalMargin;
    case Qt::AlignTop:
        return contents.top() + VerticalMargin;
    default:
        // An odd spare pixel goes above the text: top 3, height 20 and font height 15 give 3 + 6 /
        // 2 = 6, three rows above and two below.
        return contents.top() + (contents.height() - height + 1) / 2;
    }
}

int LineEditor::textLeft() const
{
    return contentsRect().left() + HorizontalMargin;
}

qreal LineEditor::textWidth() const
{
    // At least 1, so that the layout gets a positive width even in an editor squeezed to nothing.
    return std::max(1, contentsRect().width() - 2 * HorizontalMargin);
}

qreal LineEditor::layoutLeft() const
{
    return textLeft() + m_control->layout().origin();
}

QRect LineEditor::cursorRect() const
{
    const QRect contents = contentsRect();
    const int x = qRound(layoutLeft() + m_control->layout().caretX());
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    // One pixel more on each side than the caret itself, so that a repaint of this rectangle also
    // covers a caret drawn at a fractional x.
    return QRect(x - 1, baselineTop(contents), width + 2, fontMetrics().height());
}

QRect LineEditor::inputMethodRect(qreal x) const
{
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const int height = int(m_control->layout().shown().layout.lineAt(0).height()) + 1;
    // With a caret 1 pixel wide at x = 50 this spans 45 to 54.
    return QRect(qRound(layoutLeft() + x) - 5, baselineTop(contentsRect()), width + 9, height);
}

QRect LineEditor::characterRect(int position) const
{
    const LineLayout &layout = m_control->layout();
    const LineLayout::Shown &s = layout.shown();
    // Only the window has x coordinates to ask for. The position just behind its last character is
    // refused too, as no character of the window starts there.
    if (position < s.start || position >= s.start + s.length)
        return QRect();
    const QRect contents = contentsRect();
    const qreal left = layoutLeft();
    const int x0 = qRound(left + layout.xOf(position));
    // Measures to the next character, not to position + 1, which may fall inside a character of
    // several code units. In right-to-left text that x is the smaller one, hence the min and max
    // below.
    const int x1 = qRound(left + layout.xOf(m_control->nextCharacter(position)));
    // QRect's corners are inclusive: edges at 40 and 47 give columns 40 to 46, a width of 7.
    const QRect r(QPoint(std::min(x0, x1), baselineTop(contents)),
                  QPoint(std::max(x0, x1) - 1, baselineTop(contents) + fontMetrics().height() - 1));
    // Cuts off what is scrolled out of view; a character wholly outside yields an empty rectangle.
    return r & contents;
}

std::pair<int, int> LineEditor::laidOutPositions() const
{
    return m_control->layout().laidOutPositions();
}

int LineEditor::positionAt(int x) const
{
    return displayPositionAt(x);
}

// The position in the text as shown, the preedit string counted in, as a line edit takes it for
// the mouse; never past the text's end.
int LineEditor::displayPositionAt(int x) const
{
    // Only the fixed left edge is taken off here, not the layout's origin() as in layoutLeft():
    // positionAt() gets an x within the visible width.
    return m_control->layout().positionAt(x - textLeft());
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QStyleOptionFrame panel = frameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    const QRect contents = contentsRect();
    // The window laid out can be wider than the contents, and must not paint over the frame or the
    // margins.
    p.setClipRect(contents);
    const LineLayout &layout = m_control->layout();
    const LineLayout::Shown &s = layout.shown();
    const QPointF origin(layoutLeft(), baselineTop(contents));
    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        // The selection may reach far beyond the window: 900 to 1200 in a window from 1000 to 1500
        // is drawn from 1000 to 1200, and one wholly outside leaves from >= to and draws nothing.
        const int from = std::max(selectionStart(), s.start);
        const int to = std::min(selectionEnd(), s.start + s.length);
        if (from < to) {
            QTextCharFormat format;
            format.setBackground(pal.brush(QPalette::Highlight));
            format.setForeground(pal.brush(QPalette::HighlightedText));
            // Format ranges count in the string laid out, not in the text, so both ends are
            // converted.
            const int start = layout.displayIndex(s, from);
            selections.append({start, layout.displayIndex(s, to) - start, format});
        }
    }
    s.layout.draw(&p, origin, selections, QRectF(contents));
    // The caret inverts what it covers, as a line edit's; an input method may hide it until its
    // next event.
    if (m_cursorOn && hasFocus() && !m_control->preeditState().cursorHidden())
        s.layout.drawCursor(&p, origin, layout.caretIndex(),
                            style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

void LineEditor::restartBlink()
{
    // Without focus there is no caret to show, and the timer must not keep waking the editor.
    if (!hasFocus()) {
        m_blink.stop();
        m_cursorOn = false;
        return;
    }
    m_cursorOn = true;
    // The flash time covers a whole cycle of on and off, so the timer runs at half of it: 1000 ms
    // toggles every 500. Below 2 the half would be 0, a timer firing without pause; the caret
    // stays on instead.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LineEditor::updateCursor()
{
    // Repaints the caret's surroundings only, at each blink.
    update(cursorRect());
}

void LineEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorOn = !m_cursorOn;
        updateCursor();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        // A QBasicTimer repeats until stopped; this one is to fire once, ending the wait for a
        // third click.
        m_tripleClick.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

QSize LineEditor::sizeHint() const
{
    // Style and font must be settled before anything is measured.
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = std::max(fm.height(), 14) + 2 * VerticalMargin + m_textMargins.top() +
                  m_textMargins.bottom();
    // Room for 17 letters x: at 7 pixels each, without text margins, 17 * 7 + 4 = 123, to which
    // the style adds its frame.
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin + m_textMargins.left() +
                  m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LineEditor::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    // The larger of the two margins and the font's leading counts, not their sum: a height of 15
    // gives 17 with no leading and 19 with a leading of 4.
    const int h = fm.height() + std::max(2 * VerticalMargin, fm.leading()) + m_textMargins.top() +
                  m_textMargins.bottom();
    // Narrow enough to leave room for just the font's widest character.
    const int w = fm.maxWidth() + m_textMargins.left() + m_textMargins.right();
    const QStyleOptionFrame option = frameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}
