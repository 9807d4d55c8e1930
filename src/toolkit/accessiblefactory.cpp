#include "toolkit/accessiblefactory.h"

#include "toolkit/textqueryguard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QString>
#include <QWidget>

namespace {
constexpr char PartProperty[] = "lifeAccessiblePart";

QHash<QString, AccessibleMaker> &makers()
{
    static QHash<QString, AccessibleMaker> registered;
    return registered;
}

QAccessibleInterface *toolkitInterface(const QString &className, QObject *object)
{
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (widget->property(PartProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Client);
    const AccessibleMaker make = makers().value(className);
    return make ? make(widget) : nullptr;
}
} // namespace

void registerAccessible(const char *className, AccessibleMaker make)
{
    static const bool installed = [] {
        QAccessible::installFactory(toolkitInterface);
        guardTextQueries();
        return true;
    }();
    Q_UNUSED(installed);
    makers().insert(QString::fromLatin1(className), make);
}

void makeAccessiblePart(QWidget *widget)
{
    widget->setProperty(PartProperty, true);
}

QWidget *accessibleSpeaker(QWidget *widget)
{
    if (widget->property(PartProperty).toBool() && widget->parentWidget())
        return widget->parentWidget();
    return widget;
}
