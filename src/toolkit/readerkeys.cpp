/*
 * Lets a screen reader decide about each key before the program sees it, without blocking the
 * event loop. eventFilter() withholds a key from the keyboard and hold() queues a copy; ask()
 * sends it to the AT-SPI registry, and the reply comes back through answer(). release() then posts
 * the keys the reader left, strictly from the front of the queue, so that they arrive in the order
 * typed whatever the order of the replies. The filter has to stay the application's first, which
 * putInFront() sees to.
 */
#include "toolkit/readerkeys.h"

#include "toolkit/atspibridge.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>

#include <algorithm>

namespace {
const QString Registry = QStringLiteral("org.a11y.atspi.Registry");

// A key as the registry's NotifyListenersSync takes it, (uiiiisb).
struct DeviceEvent
{
    uint type = 0; // 0 pressed, 1 released
    int id = 0;    // the key symbol
    int hardwareCode = 0;
    int modifiers = 0;
    int timestamp = 0;
    QString text;
    bool isText = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const DeviceEvent &event)
{
    argument.beginStructure();
    // D-Bus carries the fields by position, so their order and types here have to spell the
    // signature above, and the reading operator has to follow the same order.
    argument << event.type << event.id << event.hardwareCode << event.modifiers << event.timestamp
             << event.text << event.isText;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt D-Bus takes both operators, although keys are only sent here.
const QDBusArgument &operator>>(const QDBusArgument &argument, DeviceEvent &event)
{
    argument.beginStructure();
    argument >> event.type >> event.id >> event.hardwareCode >> event.modifiers >>
        event.timestamp >> event.text >> event.isText;
    argument.endStructure();
    return argument;
}
} // namespace

// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it.
Q_DECLARE_METATYPE(DeviceEvent)

namespace {
// The names a reader knows keys by where their text says nothing, as Qt's bridge gives them.
QString keyName(const QKeyEvent &event)
{
    // The navigation keys of the keypad have names of their own, so that a reader can tell them
    // from the separate arrow and paging keys.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backtab:
        return QStringLiteral("Backtab");
    case Qt::Key_Control:
        return QStringLiteral("Control_L");
    case Qt::Key_Left:
        return keypad ? QStringLiteral("KP_Left") : QStringLiteral("Left");
    case Qt::Key_Right:
        return keypad ? QStringLiteral("KP_Right") : QStringLiteral("Right");
    case Qt::Key_Up:
        return keypad ? QStringLiteral("KP_Up") : QStringLiteral("Up");
    case Qt::Key_Down:
        return keypad ? QStringLiteral("KP_Down") : QStringLiteral("Down");
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Backspace:
        return QStringLiteral("BackSpace");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_PageUp:
        return keypad ? QStringLiteral("KP_Page_Up") : QStringLiteral("Page_Up");
    case Qt::Key_PageDown:
        return keypad ? QStringLiteral("KP_Page_Down") : QStringLiteral("Page_Down");
    case Qt::Key_Home:
        return keypad ? QStringLiteral("KP_Home") : QStringLiteral("Home");
    case Qt::Key_End:
        return keypad ? QStringLiteral("KP_End") : QStringLiteral("End");
    case Qt::Key_Clear:
        return keypad ? QStringLiteral("KP_Begin") : event.text();
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_CapsLock:
        return QStringLiteral("Caps_Lock");
    case Qt::Key_NumLock:
        return QStringLiteral("Num_Lock");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    default:
        // Letters, digits and the like go by the text they type. Where that is empty too,
        // deviceEvent() sends the key with isText false.
        return event.text();
    }
}

// AT-SPI's modifier bits; a modifier key itself does not count as held.
int modifierBits(const QKeyEvent &event)
{
    constexpr quint32 X11LockMask = 0x2;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    int bits = 0;
    // Ctrl+Shift+S gives bits 0 and 2, that is 5, while pressing Ctrl alone gives 0 although Qt
    // may already report its modifier.
    if ((mods & Qt::ShiftModifier) && key != Qt::Key_Shift)
        bits |= 1 << 0;
    // Qt has no keyboard modifier for Caps Lock, so its state is read from the native X11 mask.
    if (event.nativeModifiers() & X11LockMask)
        bits |= 1 << 1;
    if ((mods & Qt::ControlModifier) && key != Qt::Key_Control)
        bits |= 1 << 2;
    if ((mods & Qt::AltModifier) && key != Qt::Key_Alt)
        bits |= 1 << 3;
    if ((mods & Qt::MetaModifier) && key != Qt::Key_Meta)
        bits |= 1 << 4;
    return bits;
}

DeviceEvent deviceEvent(const QKeyEvent &event)
{
    DeviceEvent device;
    device.type = event.type() == QEvent::KeyPress ? 0 : 1;
    device.id = int(event.nativeVirtualKey());
    device.hardwareCode = int(event.nativeScanCode());
    device.modifiers = modifierBits(event);
    // A reader takes a key without a time for a duplicate; the clock's low bits are enough.
    device.timestamp = int(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
    device.text = keyName(event);
    device.isText = !device.text.isEmpty();
    return device;
}

ReaderKeys *theReaderKeys = nullptr;

void putInFront()
{
    // Only the first call makes the filter and connects the signals; later ones, queued by
    // moveToFront(), just install it again.
    if (!theReaderKeys) {
        qDBusRegisterMetaType<DeviceEvent>();
        theReaderKeys = new ReaderKeys(QCoreApplication::instance());
        // Qt's bridge puts its own filter in front again whenever a client registers or drops
        // an event listener; this one goes back in front after it.
        QDBusConnection bus = AtSpiBridge::bus();
        for (const char *signal : {"EventListenerRegistered", "EventListenerDeregistered"})
            bus.connect(Registry, QStringLiteral("/org/a11y/atspi/registry"), Registry,
                        QLatin1StringView(signal), theReaderKeys, SLOT(moveToFront()));
    }
    // Qt calls the filter installed last first, and installing one that is already there moves it
    // to the front.
    QCoreApplication::instance()->installEventFilter(theReaderKeys);
}
} // namespace

void ReaderKeys::install()
{
    AtSpiBridge::whenUp(putInFront);
}

void ReaderKeys::moveToFront()
{
    // After the bridge's own handling of the same signal.
    QMetaObject::invokeMethod(QCoreApplication::instance(), putInFront, Qt::QueuedConnection);
}

bool ReaderKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Keys this filter posts itself come back unspontaneous and pass, as do Qt's.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !event->spontaneous() || !QAccessible::isActive())
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // While keys are waiting, a new one has to queue behind them even if the bus has gone, or it
    // would overtake them. Its ask() then fails and it counts as not taken.
    if (m_held.empty() && !AtSpiBridge::bus().isConnected())
        return false;
    const quint64 ticket = hold(watched, key);
    // A question that could not be sent is answered at once, so the key waits only for those ahead
    // of it.
    if (!ask(key))
        answer(ticket, false);
    // The original event stops here in every case; the target gets the key only as the copy that
    // release() posts.
    return true;
}

bool ReaderKeys::ask(const QKeyEvent &event)
{
    QDBusConnection bus = AtSpiBridge::bus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        Registry, QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
        QStringLiteral("org.a11y.atspi.DeviceEventController"),
        QStringLiteral("NotifyListenersSync"));
    call.setArguments({QVariant::fromValue(deviceEvent(event))});
    // The key asked about is taken to be the newest in the queue, so ask() has to follow hold()
    // directly.
    const quint64 ticket = m_held.back().ticket;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, ticket](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<bool> reply = *finished;
                // An error, which includes running out of AnswerTimeoutMs, counts as not taken: a
                // reader that hangs delays keys but does not swallow them.
                answer(ticket, !reply.isError() && reply.value());
                // The watcher is still emitting its signal here, so it is deleted later, from the
                // event loop.
                finished->deleteLater();
            });
    return true;
}

quint64 ReaderKeys::hold(QObject *target, const QKeyEvent &event)
{
    Held held;
    // Tickets name the entries because their places in the queue shift as keys leave the front.
    held.ticket = m_nextTicket++;
    held.target = target;
    // The event belongs to Qt and does not outlive the filter call, while the answer comes later,
    // so a copy is kept.
    held.event.reset(event.clone());
    m_held.push_back(std::move(held));
    return m_held.back().ticket;
}

void ReaderKeys::answer(quint64 ticket, bool taken)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(),
                                 [ticket](const Held &held) { return held.ticket == ticket; });
    if (it == m_held.end())
        return;
    it->answered = true;
    it->taken = taken;
    release();
}

void ReaderKeys::release()
{
    // With keys 1, 2 and 3 held, an answer for 2 alone releases nothing; the answer for 1 then
    // lets both 1 and 2 go, and 3 goes on waiting.
    while (!m_held.empty() && m_held.front().answered) {
        Held held = std::move(m_held.front());
        m_held.pop_front();
        // The event queue takes ownership of what is posted, hence release() on the pointer. A key
        // that was taken, or whose target is null, is deleted with its entry.
        if (!held.taken && held.target)
            QCoreApplication::postEvent(held.target, held.event.release());
    }
}
