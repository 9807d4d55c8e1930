#include "toolkit/menubarkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

namespace {
class MenuBarKeys : public QObject
{
public:
    explicit MenuBarKeys(QMenuBar *bar) : QObject(bar), m_bar(bar)
    {
        auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
        f10->setContext(Qt::WindowShortcut);
        connect(f10, &QShortcut::activated, this, &MenuBarKeys::altTap);
        connect(qApp, &QApplication::focusChanged, this, &MenuBarKeys::focusChanged);
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The bar handles the key here, so that whatever it leaves behind can be seen at once:
        // leaving the keyboard mode for a control that can no longer take the focus leaves the
        // focus on the bar.
        static_cast<QObject *>(m_bar)->event(event);
        giveFocusBackIfDone();
        return true;
    }

private:
    // Qt keeps the keyboard mode to itself; its public door is the lone Alt, which the bar
    // watches on its window: the press (its override event, then the key) and the release, all
    // three carrying the Alt modifier as a keyboard reports them.
    void altTap()
    {
        QWidget *target = m_bar->window()->focusWidget();
        if (!target)
            target = m_bar->window();
        for (const QEvent::Type type :
             {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent alt(type, Qt::Key_Alt, Qt::AltModifier);
            QApplication::sendEvent(target, &alt);
        }
    }

    void focusChanged(QWidget *old, QWidget *now)
    {
        if (now != m_bar)
            return;
        if (old && old != m_bar && old->window() == m_bar->window())
            m_returnTo = old;
        giveFocusBackIfDone();
    }

    // In the keyboard mode an item is always selected; a bar with the focus and no item selected
    // is left over from a mode that has ended.
    void giveFocusBackIfDone()
    {
        if (!m_bar->hasFocus() || m_bar->activeAction())
            return;
        const auto takesFocus = [](const QWidget *w) {
            return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
        };
        QWidget *target = m_returnTo;
        while (target && !target->isWindow() && !takesFocus(target))
            target = target->parentWidget();
        if (!target || target->isWindow()) {
            // Nothing to go back to: the first control of the window's tab order.
            target = m_bar->nextInFocusChain();
            while (target != m_bar &&
                   !(takesFocus(target) && (target->focusPolicy() & Qt::TabFocus)))
                target = target->nextInFocusChain();
        }
        if (target != m_bar)
            target->setFocus(Qt::MenuBarFocusReason);
    }

    QMenuBar *m_bar;
    QPointer<QWidget> m_returnTo;
};
} // namespace

void useMenuBarKeys(QMenuBar *bar)
{
    // Owned by the bar, so that the keys live and end with it.
    new MenuBarKeys(bar);
}
