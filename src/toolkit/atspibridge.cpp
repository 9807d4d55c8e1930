/*
 * Looks up the AT-SPI bridge's D-Bus connection by name and queues set-up callbacks on the event
 * loop when accessibility turns active.
 */
#include "toolkit/atspibridge.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>

#include <forward_list>

namespace {
class Activation : public QAccessible::ActivationObserver
{
public:
    explicit Activation(void (*setUp)()) : m_setUp(setUp) {}

    void accessibilityActiveChanged(bool active) override
    {
        // Turning inactive undoes nothing, so setUp runs again at the next activation.
        if (active)
            QMetaObject::invokeMethod(QCoreApplication::instance(), m_setUp, Qt::QueuedConnection);
    }

private:
    void (*m_setUp)();
};
} // namespace

QDBusConnection AtSpiBridge::bus()
{
    // Attaches to a connection registered under this name; it opens none itself.
    return QDBusConnection(QStringLiteral("a11y"));
}

void AtSpiBridge::whenUp(void (*setUp)())
{
    // Observers live as long as the program: QAccessible keeps them until it ends.
    static std::forward_list<Activation> observers;
    // List nodes never move, so the pointer QAccessible keeps stays valid as observers are added.
    Activation &activation = observers.emplace_front(setUp);
    QAccessible::installActivationObserver(&activation);
    if (QAccessible::isActive())
        activation.accessibilityActiveChanged(true);
}
