#include "toolkit/spinedit.h"

#include "toolkit/sound.h"

#include "toolkit/lineeditor.h"
#include "toolkit/spineditaccessible.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {
constexpr int ButtonWidth = 15;
constexpr int RepeatDelayMs = 400;
constexpr int RepeatIntervalMs = 100;

bool isAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

int hexDigit(QChar ch)
{
    if (isAsciiDigit(ch))
        return ch.unicode() - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch.unicode() - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch.unicode() - u'A' + 10;
    return -1;
}
} // namespace

// The text box of a SpinEdit. It filters typed characters, turns the arrow keys into steps and
// keeps Enter from reaching the window (a dialog would take it as its default button).
class SpinLineEdit : public LineEditor
{
public:
    explicit SpinLineEdit(SpinEdit *owner) : LineEditor(owner), m_owner(owner) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            m_owner->stepUp();
            event->accept();
            return;
        case Qt::Key_Down:
            m_owner->stepDown();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Sound::beep();
            event->accept();
            return;
        default:
            break;
        }
        // Control combinations are the editing shortcuts (Ctrl+C, Ctrl+V, Ctrl+A, Ctrl+Z ...):
        // their text is a letter here but stands for a control character.
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool shortcut = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
        const QString typed = event->text();
        if (!shortcut && !typed.isEmpty() &&
            !std::all_of(typed.begin(), typed.end(), SpinEdit::isAcceptedChar)) {
            Sound::beep();
            event->accept();
            return;
        }
        LineEditor::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const QString typed = event->commitString();
        if (!std::all_of(typed.begin(), typed.end(), SpinEdit::isAcceptedChar)) {
            Sound::beep();
            QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
            LineEditor::inputMethodEvent(&withoutCommit);
            event->accept();
            return;
        }
        LineEditor::inputMethodEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        LineEditor::focusInEvent(event);
        // A dialog sends a focus-in of its own before the real one, while the focus is still
        // elsewhere; only the real one ends the reopening.
        const bool reopened = m_reopened;
        if (hasFocus())
            m_reopened = false;
        // A click places the caret; coming back from a popup or from another window keeps the
        // selection the user left. Everything else (Tab, an arrow button, the window opening
        // again) selects the whole text.
        switch (event->reason()) {
        case Qt::MouseFocusReason:
        case Qt::PopupFocusReason:
            break;
        case Qt::ActiveWindowFocusReason:
            // Activation also drops the selection of the line edits without focus, after the
            // event (a line edit defers it), so an opening window selects again here.
            if (reopened)
                selectAll();
            break;
        default:
            selectAll();
            break;
        }
    }

    // The field holds the focus for the text box (see SpinEdit's constructor) and takes none
    // from a click itself, so that a press on an arrow button does not count as one into the
    // text: a click into the text gives it here.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        LineEditor::mousePressEvent(event);
    }

    void hideEvent(QHideEvent *event) override
    {
        LineEditor::hideEvent(event);
        m_reopened = true;
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        LineEditor::focusOutEvent(event);
        // The new focus widget is already current here. Only a move to another control of the
        // same window brings the text into range: closing, hiding or leaving the window, and
        // opening a popup such as the context menu, rewrite nothing.
        if (event->reason() == Qt::PopupFocusReason ||
            event->reason() == Qt::ActiveWindowFocusReason)
            return;
        QWidget *next = QApplication::focusWidget();
        if (next && next != m_owner && next->window() == window() && window()->isVisible())
            m_owner->clampText();
    }

private:
    SpinEdit *m_owner;
    bool m_reopened = true; // hidden since the focus last came in
};

SpinEdit::SpinEdit(QWidget *parent) : QWidget(parent)
{
    m_edit = new SpinLineEdit(this);
    // As a QSpinBox does, the field itself holds the focus and hands the text box its keys,
    // input method and focus changes (see event()): a screen reader then hears a spin box with
    // its value, and the caret and selection of the text box are its parts.
    m_edit->setFocusProxy(this);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Not ClickFocus: a click on an arrow button would give the focus as a click into the text,
    // which keeps the selection; the button's press gives it instead.
    setFocusPolicy(Qt::TabFocus);

    auto makeButton = [this](Qt::ArrowType arrow, void (SpinEdit::*step)()) {
        auto *button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(RepeatDelayMs);
        button->setAutoRepeatInterval(RepeatIntervalMs);
        button->setCursor(Qt::ArrowCursor);
        // pressed() comes again with every repeat; setFocus() on the focused field is a no-op.
        connect(button, &QToolButton::pressed, this, [this] {
            if (!m_edit->hasFocus())
                m_edit->setFocus(Qt::OtherFocusReason);
        });
        connect(button, &QToolButton::clicked, this, step);
        return button;
    };
    m_up = makeButton(Qt::UpArrow, &SpinEdit::stepUp);
    m_down = makeButton(Qt::DownArrow, &SpinEdit::stepDown);
    layoutButtons();
    makeSpinEditAccessible(this);
}

QString SpinEdit::text() const
{
    return m_edit->text();
}

void SpinEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

int SpinEdit::value() const
{
    const qint32 number = parseWholeNumber(m_edit->control().text()).value_or(m_min);
    return std::clamp(number, m_min, m_max);
}

void SpinEdit::setRange(int min, int max)
{
    m_min = min;
    m_max = std::max(min, max);
}

LineEditor *SpinEdit::lineEdit() const
{
    return m_edit;
}

bool SpinEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Straight to the text box, past the application's propagation of unhandled events,
        // which would bring them back to the field.
        return static_cast<QObject *>(m_edit)->event(event);
    case QEvent::ContextMenu:
        // The menu key; a click's menu goes to the text box under the pointer by itself.
        if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
            return static_cast<QObject *>(m_edit)->event(event);
        break;
    default:
        break;
    }
    // Tab and Backtab move the focus on from the field here, as from any widget.
    return QWidget::event(event);
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    static_cast<QObject *>(m_edit)->event(event);
}

void SpinEdit::keyReleaseEvent(QKeyEvent *event)
{
    static_cast<QObject *>(m_edit)->event(event);
}

QVariant SpinEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text box covers the field, so its positions are the field's.
    return m_edit->inputMethodQuery(query);
}

QSize SpinEdit::sizeHint() const
{
    return m_edit->sizeHint() + QSize(ButtonWidth, 0);
}

QSize SpinEdit::minimumSizeHint() const
{
    return m_edit->minimumSizeHint() + QSize(ButtonWidth, 0);
}

std::optional<qint32> SpinEdit::parseWholeNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    if (i == n)
        return std::nullopt;

    if (text.at(i) == u'$') {
        ++i;
        if (i == n)
            return std::nullopt;
        quint64 number = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text.at(i));
            if (digit < 0)
                return std::nullopt;
            number = number * 16 + static_cast<quint64>(digit);
            if (number > std::numeric_limits<quint32>::max())
                return std::nullopt;
        }
        return static_cast<qint32>(static_cast<quint32>(number));
    }

    bool negative = false;
    if (text.at(i) == u'+' || text.at(i) == u'-') {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // Magnitudes up to 2^31 are representable; only a negative number may reach it.
    const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 number = 0;
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (!isAsciiDigit(ch))
            return std::nullopt;
        number = number * 10 + (ch.unicode() - u'0');
        if (number > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -number : number);
}

bool SpinEdit::isAcceptedChar(QChar ch)
{
    if (isAsciiDigit(ch) || ch == u'+' || ch == u'-')
        return true;
    if (ch == u'\r' || ch == u'\n')
        return false;
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
        return true;
    return QLocale().decimalPoint() == QString(ch);
}

void SpinEdit::stepBy(int delta)
{
    // The step starts from the number as typed, not yet brought into the range, so a text above
    // the maximum steps down to the maximum and one below the minimum steps up to the minimum.
    const qint64 start = parseWholeNumber(m_edit->control().text()).value_or(m_min);
    const qint64 next = std::clamp<qint64>(start + delta, m_min, m_max);
    m_edit->setText(QString::number(next));
}

void SpinEdit::clampText()
{
    const std::optional<qint32> number = parseWholeNumber(m_edit->control().text());
    if (number && (*number < m_min || *number > m_max))
        m_edit->setText(QString::number(std::clamp(*number, m_min, m_max)));
}

void SpinEdit::layoutButtons()
{
    m_edit->setGeometry(rect());
    QStyleOptionFrame option;
    option.initFrom(m_edit);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit);
    const int inner = std::max(2, height() - 2 * frame);
    const int upHeight = inner / 2;
    const int x = width() - frame - ButtonWidth;
    m_up->setGeometry(x, frame, ButtonWidth, upHeight);
    m_down->setGeometry(x, frame + upHeight, ButtonWidth, inner - upHeight);
    m_edit->setTextMargins(0, 0, ButtonWidth, 0);
    m_up->raise();
    m_down->raise();
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void SpinEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        layoutButtons();
}
