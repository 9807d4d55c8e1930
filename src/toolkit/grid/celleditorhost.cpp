#include "toolkit/grid/celleditorhost.h"

#include "toolkit/lineeditor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>

#include <algorithm>

CellEditorHost::CellEditorHost(QWidget *grid, QWidget *viewport)
    : m_grid(grid), m_viewport(viewport)
{
}

CellEditorHost::~CellEditorHost()
{
    // The focus moves while QWidget's destructor takes the grid's children down, after the
    // grid's own part and this host are gone.
    disconnect(m_focusWatch);
}

bool CellEditorHost::isTypedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}

bool CellEditorHost::isEditing() const
{
    return m_editor && m_editor->isVisible();
}

LineEditor *CellEditorHost::ensureEditor()
{
    if (m_editor)
        return m_editor;
    m_editor = new LineEditor(m_viewport);
    m_editor->setObjectName(QStringLiteral("InplaceEditor"));
    m_editor->setFrame(false);
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_editor->setTextMargins(0, 1, 0, 0);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &LineEditor::textChanged, this, [this](const QString &text) {
        if (!m_settingText)
            emit textEdited(text);
    });
    // The editor stays open while the menu bar holds the focus (see focusLeft()), and the bar
    // gives it back when its keyboard mode ends; another control of the window taking the focus
    // from the bar (a click) closes the editor, as taking it from the editor does.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (isEditing() && now && now != m_editor && now->window() == m_grid->window() &&
                !qobject_cast<QMenuBar *>(now))
                close();
        });
    applyLook();
    applyPlace();
    return m_editor;
}

void CellEditorHost::setLook(const QFont &font, const QColor &base, const QColor &text)
{
    m_font = font;
    m_base = base;
    m_text = text;
    applyLook();
}

void CellEditorHost::applyLook()
{
    if (!m_editor)
        return;
    m_editor->setFont(m_font);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, m_base);
    pal.setColor(QPalette::Text, m_text);
    m_editor->setPalette(pal);
}

void CellEditorHost::setTextQuietly(const QString &text)
{
    m_settingText = true;
    m_editor->setText(text);
    m_settingText = false;
}

void CellEditorHost::open(Open mode, const QString &text)
{
    ensureEditor();
    setTextQuietly(text);
    applyPlace();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (mode == Open::SelectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
}

bool CellEditorHost::close()
{
    if (!isEditing() || m_closing)
        return false;
    m_closing = true; // the editor's loss of the focus below brings us back here
    // The grid takes the focus before the editor hides: a focused editor that hides hands the
    // focus to the next control, which a screen reader would announce on the way back.
    if (m_editor->hasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    m_editor->hide();
    // The closed editor keeps no copy of the text nor its undo steps: the cell holds the text.
    setTextQuietly(QString());
    m_closing = false;
    emit lookChanged();
    emit closed();
    return true;
}

void CellEditorHost::place(const QRect &cell, const QSize &size)
{
    m_place = cell.isEmpty() ? QRect(QPoint(-size.width() - 10, -size.height() - 10), size) : cell;
    applyPlace();
}

void CellEditorHost::applyPlace()
{
    if (m_editor)
        m_editor->setGeometry(m_place);
}

void CellEditorHost::showText(const QString &text)
{
    if (!isEditing())
        return;
    // The editor's own typing is in the cell already; a text that differs came from a command.
    // It is selected, as when the editor opens with Enter, so that the next key replaces it: a
    // character typed after a step's " " would otherwise make " X".
    if (m_editor->control().text() != text) {
        setTextQuietly(text);
        m_editor->selectAll();
    }
}

bool CellEditorHost::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_editor || watched != m_editor)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return routeKey(static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride:
        // Escape must not be taken by anyone: it does nothing while a cell is being edited.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::FocusOut:
        focusLeft(static_cast<QFocusEvent *>(event)->reason());
        return false;
    case QEvent::FocusIn:
        emit lookChanged();
        return false;
    default:
        return false;
    }
}

// True when the key is taken here, not by the editor.
bool CellEditorHost::routeKey(QKeyEvent *key)
{
    // Every character of code 32 or above goes into the cell as typed, also those that a line
    // edit would refuse (C1 controls, unassigned code points, lone surrogates).
    if (isTypedCharacter(key)) {
        m_editor->insert(key->text());
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F2:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        emit navigationKey(key);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Home:
    case Qt::Key_Right:
    case Qt::Key_End:
        if (!leavesCell(key))
            return false;
        emit navigationKey(key);
        return true;
    default:
        return false;
    }
}

// Home leaves the cell only from the text's start, End from its end, Left and Right from the
// text's left and right end as shown: in a right-to-left text Left goes towards the logical end
// and leaves there, as the editor's caret can go no further left. The whole text selected leaves
// by any of them; with Shift they select.
bool CellEditorHost::leavesCell(const QKeyEvent *key) const
{
    if (key->modifiers() & Qt::ShiftModifier)
        return false;
    const LineControl &text = m_editor->control();
    const qsizetype len = text.text().size();
    const bool selected = text.hasSelectedText();
    const int selStart = selected ? text.selectionStart() : text.cursorPosition();
    const int selEnd = selected ? text.selectionEnd() : selStart;
    bool towardsStart = key->key() == Qt::Key_Left || key->key() == Qt::Key_Home;
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && text.isRightToLeft())
        towardsStart = !towardsStart;
    if (towardsStart)
        return selStart == 0 && (selEnd == 0 || selEnd == len);
    return selEnd == len && (selStart == 0 || selStart == selEnd);
}

void CellEditorHost::focusLeft(Qt::FocusReason reason)
{
    // A menu, the menu bar's keyboard mode (F10, a lone Alt) or a modal box takes the focus for
    // a while; the editor stays open for them.
    if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
        reason != Qt::ActiveWindowFocusReason)
        close();
    emit lookChanged();
}
