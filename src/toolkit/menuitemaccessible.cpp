/*
 * Answers accessibility queries about the items of marked menus, reading each answer from the live
 * menu and action, so nothing has to be kept in step with them. speakMenuItemKeys() leaves the
 * mark on the menu, and makeMenuItemInterface() looks for it among the objects an action belongs
 * to. A menu has to be marked before an item's interface is first asked for, since Qt keeps the
 * interface it got then.
 */
#include "toolkit/menuitemaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>

namespace {
constexpr char SpeaksKeysProperty[] = "lifeSpeaksItemKeys";

// What Qt's item answers, but for the key binding; the item belongs to one menu for its life.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuItemAccessible(QMenu *menu, QAction *action) : m_menu(menu), m_action(action) {}

    // Either pointer turns null when its object is destroyed, and the interface is invalid from
    // then on. text(), rect() and state() dereference them unchecked, so they need this to hold.
    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        QAccessibleInterface *menu = parent();
        return menu ? menu->window() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_menu);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // The ampersand marks the mnemonic letter and is not part of the spoken name: "&Undo"
            // is given as "Undo".
            return QString(m_action->text()).remove(QLatin1Char('&'));
        case QAccessible::Accelerator:
            return shortcut();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // The action's geometry is in the menu's coordinates, while assistive technology expects
        // screen ones: an item at (0, 40) in a menu at (300, 200) is reported at (300, 240).
        return m_menu->actionGeometry(m_action).translated(m_menu->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.hotTracked = m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking) != 0;
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checked = m_action->isChecked();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast has to come before the conversion to void pointer: with two base classes, the
        // action interface lies at another address than the object itself. A separator offers no
        // action.
        if (type == QAccessible::ActionInterface && !m_action->isSeparator())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // A disabled item can be active in the menu, so a press may be asked of it; it is ignored.
        if (name == pressAction() && m_action->isEnabled())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // An item without a shortcut gives an empty list rather than three empty fields.
        if (name != pressAction() || shortcut().isEmpty())
            return {};
        // Joined with ';' by Qt's AT-SPI bridge: no mnemonic, no key path, the shortcut.
        return {QString(), QString(), shortcut()};
    }

private:
    QString shortcut() const { return m_action->shortcut().toString(QKeySequence::NativeText); }

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};
} // namespace

void speakMenuItemKeys(QMenu *menu)
{
    menu->setProperty(SpeaksKeysProperty, true);
}

QAccessibleInterface *makeMenuItemInterface(const QString &className, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    // A submenu's item has the submenu for its child: Qt's own item says so.
    if (!action || action->menu() || className != QLatin1String("QAction"))
        return nullptr;
    // An action may sit in several widgets, such as a menu and a toolbar. The first marked menu
    // found becomes the item's parent, and its geometry and visibility are the ones reported.
    for (QObject *owner : action->associatedObjects()) {
        auto *menu = qobject_cast<QMenu *>(owner);
        if (menu && menu->property(SpeaksKeysProperty).toBool())
            return new MenuItemAccessible(menu, action);
    }
    return nullptr;
}
