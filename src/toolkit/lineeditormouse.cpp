/*
 * Turns mouse, drag, menu, focus and change events of the line editor widget into calls on
 * m_control, which holds the text, caret and composition. Pointer handlers map an x coordinate to
 * a position with displayPositionAt, then move the caret or select. A press leaves its point for
 * later moves, and a double click leaves a timer and a point that let the next press count as a
 * triple click. While a composition is active, clicks on it go to the input method.
 */
#include "toolkit/lineeditor.h"

#include "toolkit/lineeditorshared.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

using LineEditorText::clampedSize;

namespace {
// The shortcut after the tab is only shown, in the menu's shortcut column; it binds no key. A
// platform without a key for the action gets the plain text.
QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return text;
    const QKeySequence sequence(key);
    return sequence.isEmpty() ? text : text + u'\t' + sequence.toString(QKeySequence::NativeText);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Mouse, drag and drop, the context menu, focus and the widget's own changes

// A click on the preedit string belongs to the input method.
bool LineEditor::mouseToInputMethod(QMouseEvent *event)
{
    const QString &preedit = m_control->preedit();
    if (preedit.isEmpty())
        return false;
    // Both ends count as inside: with the caret at 5 and a preedit of 3 characters, positions 5 to
    // 8 belong to the input method.
    const int inPreedit = displayPositionAt(qRound(event->position().x())) - cursorPosition();
    if (inPreedit < 0 || inPreedit > preedit.size())
        return false;
    // Press and move are claimed without telling the input method, so one click invokes the action
    // once.
    if (event->type() == QEvent::MouseButtonRelease)
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, inPreedit);
    return true;
}

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Stored before any return, since mouseMoveEvent measures every drag from here, even one that
    // began on the preedit string.
    m_mousePressPos = at;
    if (mouseToInputMethod(event))
        return;
    // The caret and selection stay as they are, so the context menu can act on them.
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (m_tripleClick.isActive() &&
        (at - m_tripleClickPos).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    m_control->moveCursor(displayPositionAt(at.x()), event->modifiers() & Qt::ShiftModifier);
}

void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // A drag that leaves the line downwards, by more than the platform's threshold from the
        // press, selects to the text's end, upwards to its start; the other way round where the
        // widget (not the text) is right to left. As in a line edit.
        const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        // With a threshold of 20 and a press at y 10, selecting to the end starts at y 31. A
        // threshold of 0 turns this off.
        const bool down = threshold > 0 && at.y() > m_mousePressPos.y() + threshold;
        const bool up = threshold > 0 && at.y() + threshold < m_mousePressPos.y();
        if (up || down) {
            if (down == (layoutDirection() == Qt::LeftToRight))
                end(true);
            else
                home(true);
        } else if (!m_control->preedit().isEmpty()) {
            const int start = displayPositionAt(m_mousePressPos.x());
            const int current = displayPositionAt(at.x());
            // Dragging back from position 7 to 4 gives selectRange(7, -3). While both points map
            // to one position nothing is called, so a slight tremor does not disturb the
            // composition.
            if (start != current)
                m_control->selectRange(start, current - start);
        } else {
            m_control->moveCursor(displayPositionAt(at.x()), true);
        }
    }
    mouseToInputMethod(event);
}

void LineEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (mouseToInputMethod(event))
        return;
    if (QGuiApplication::clipboard()->supportsSelection()) {
        if (event->button() == Qt::LeftButton) {
            m_control->copyToSelection();
        } else if (event->button() == Qt::MiddleButton) {
            // The middle press has already put the caret here, and with Shift it may have extended
            // a selection; dropping that leaves paste the caret alone.
            deselect();
            m_control->paste(QClipboard::Selection);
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
    if (!m_control->preedit().isEmpty()) {
        // The composition ends first; the position follows what it left in the text.
        const int preeditAt = cursorPosition();
        const int inPreedit = position - preeditAt;
        // Measured before commitPreedit, which ends the composition these offsets refer to.
        const int preeditLength = int(m_control->preedit().size());
        const bool onPreedit = inPreedit >= 0 && inPreedit <= preeditLength;
        const int length = clampedSize(m_control->text());
        m_control->commitPreedit();
        const int grown = clampedSize(m_control->text()) - length;
        // A click on the preedit is held within the committed characters, or becomes -1 if none
        // were left. Beyond it, the preedit's length is exchanged for the growth: caret 5, preedit
        // 3, click at 10 and 2 characters committed give 10 + 2 - 3 = 9. A click before the caret
        // needs no change.
        if (onPreedit)
            position = grown == 0 ? -1 : std::clamp(position, preeditAt, preeditAt + grown);
        else if (position > preeditAt)
            position += grown - preeditLength;
    }
    if (position >= 0)
        m_control->selectWordAt(std::clamp(position, 0, clampedSize(m_control->text())));
    // Started even when no word was selected; mousePressEvent checks both the timer and the
    // distance from this point.
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPos = event->position().toPoint();
}

void LineEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag must be accepted on entry for its moves and drop to arrive, so entry applies the same
    // test as a move.
    dragMoveEvent(event);
}

void LineEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        return;
    event->acceptProposedAction();
    // The caret follows the pointer to show where the text would land.
    m_control->moveCursor(displayPositionAt(event->position().toPoint().x()), false);
    update();
}

void LineEditor::dragLeaveEvent(QDragLeaveEvent *)
{
    update();
}

void LineEditor::dropEvent(QDropEvent *event)
{
    const QString text = event->mimeData()->text();
    // Null means the data has no text; an empty string that is not null is still accepted.
    if (text.isNull()) {
        event->ignore();
        update();
        return;
    }
    // insert is given no position, so the caret has to be at the drop point first.
    m_control->moveCursor(displayPositionAt(event->position().toPoint().x()), false);
    event->acceptProposedAction();
    insert(text);
}

// The menu is a child of the editor, and its enabled states are those of the moment it is built.
QMenu *LineEditor::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    // Looking the labels up under QLineEdit reuses Qt's own translations.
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
    action->setEnabled(!text().isEmpty() && hasSelectedText());
    connect(action, &QAction::triggered, this, [this] {
        // The selection may have gone since the menu was built.
        if (!hasSelectedText())
            return;
        resetInputMethod();
        m_control->removeSelection();
    });
    menu->addSeparator();
    action = menu->addAction(withShortcut(tr("Select All"), QKeySequence::SelectAll));
    action->setEnabled(!text().isEmpty() && selectionLength() != text().size());
    connect(action, &QAction::triggered, this, &LineEditor::selectAll);
    return menu;
}

void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_control->preedit().isEmpty())
        return;
    QMenu *menu = createStandardContextMenu();
    // popup returns at once, so the menu deletes itself on closing; otherwise each one would stay
    // until the editor is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LineEditor::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Arriving by keyboard selects everything, unless a selection already exists; a mouse click
    // keeps the caret it placed.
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
    // Opening a menu or switching windows keeps the selection, so Cut and Copy still have
    // something to act on. A window switch does end the composition below, while a popup leaves it
    // alone.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    // The input method is asked to finish what it composes; where none answers, the composition
    // waits for the editor's return, as in a line edit.
    if (!m_control->preedit().isEmpty() && reason != Qt::PopupFocusReason)
        QGuiApplication::inputMethod()->commit();
    restartBlink();
    update();
    QWidget::focusOutEvent(event);
}

void LineEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll position depends on the width, so it is found again after a resize, or put off
    // while the widget is not showing.
    m_control->layout().ensureCursorVisible();
}

void LineEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // This comes first because the laid-out window is reused while its start is unchanged, and
        // the caret would otherwise be measured in the old font.
        m_control->layout().invalidate();
        m_control->layout().ensureCursorVisible();
        updateGeometry();
        update();
        break;
    default:
        break;
    }
}
