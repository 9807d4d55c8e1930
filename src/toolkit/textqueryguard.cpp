#include "toolkit/textqueryguard.h"

#include "toolkit/atspibridge.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>

#include <algorithm>

namespace {
// Where Qt's bridge registers its adaptor on its connection; each object's path
// ends in its QAccessible::Id, the application's in "root".
const QString AccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");

QAccessibleTextInterface *textAt(const QString &path)
{
    const QStringView last = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    bool ok = false;
    const QAccessible::Id id = last.toUInt(&ok);
    QAccessibleInterface *object = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return object && object->isValid() ? object->textInterface() : nullptr;
}

// The offsets that can have extents, as the text's interface tells.
std::pair<int, int> extentsWindow(QAccessibleTextInterface *text)
{
    if (const auto *window = dynamic_cast<const TextExtentsWindow *>(text))
        return window->offsetsWithExtents();
    return {0, text->characterCount()};
}

// GetRangeExtents(start, end, coordinates): the adaptor unites the rectangles of start to end,
// end included, -1 standing for the end of the text. Offsets without extents add nothing to the
// union, so the range is cut to the window where they can have some; a range with nothing left
// becomes the empty one, which the adaptor answers as having no extents.
QList<QVariant> boundedRangeExtents(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    QAccessibleTextInterface *text = args.size() == 3 ? textAt(message.path()) : nullptr;
    if (!text)
        return {};
    const auto [first, last] = extentsWindow(text);
    const int start = args.at(0).toInt();
    const int end = args.at(1).toInt() == -1 ? text->characterCount() : args.at(1).toInt();
    const int boundedStart = std::max(start, first);
    const int boundedEnd = std::min(end, last);
    if (boundedEnd <= boundedStart)
        return {0, 0, args.at(2)};
    return {boundedStart, boundedEnd, args.at(2)};
}

// InsertText(position, text, length): the adaptor resizes the text to `length`, padding it with
// undefined characters; more than the text holds is the whole text.
QList<QVariant> boundedInsertText(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3)
        return {};
    const qsizetype size = args.at(1).toString().size();
    const int length = int(std::clamp<qsizetype>(args.at(2).toInt(), 0, size));
    return {args.at(0), args.at(1), length};
}

class TextQueryGuard : public QDBusVirtualObject
{
public:
    TextQueryGuard(QDBusVirtualObject *adaptor) : QDBusVirtualObject(adaptor), m_adaptor(adaptor) {}

    QString introspect(const QString &path) const override
    {
        return m_adaptor ? m_adaptor->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!m_adaptor)
            return false;
        QList<QVariant> bounded;
        if (message.type() == QDBusMessage::MethodCallMessage) {
            if (message.interface() == u"org.a11y.atspi.Text" &&
                message.member() == u"GetRangeExtents")
                bounded = boundedRangeExtents(message);
            else if (message.interface() == u"org.a11y.atspi.EditableText" &&
                     message.member() == u"InsertText")
                bounded = boundedInsertText(message);
        }
        if (bounded.isEmpty())
            return m_adaptor->handleMessage(message, connection);
        // The copy keeps the received message, so that the adaptor's reply goes to its sender.
        QDBusMessage call = message;
        call.setArguments(bounded);
        return m_adaptor->handleMessage(call, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_adaptor;
};

// The bridge registers its adaptor after it has told of the activation; this runs after that.
void interpose()
{
    QDBusConnection bus = AtSpiBridge::bus();
    if (!bus.isConnected())
        return;
    QObject *registered = bus.objectRegisteredAt(AccessiblePath);
    auto *adaptor = qobject_cast<QDBusVirtualObject *>(registered);
    if (!adaptor || dynamic_cast<TextQueryGuard *>(adaptor))
        return;
    bus.unregisterObject(AccessiblePath);
    if (!bus.registerVirtualObject(AccessiblePath, new TextQueryGuard(adaptor),
                                   QDBusConnection::SubPath))
        bus.registerVirtualObject(AccessiblePath, adaptor, QDBusConnection::SubPath);
}
} // namespace

void guardTextQueries()
{
    AtSpiBridge::whenUp(interpose);
}
