#include "toolkit/accessiblefactory.h"

#include "toolkit/grid/gridaccessible.h"
#include "toolkit/lineeditoraccessible.h"
#include "toolkit/menuitemaccessible.h"
#include "toolkit/readerkeys.h"
#include "toolkit/spineditaccessible.h"
#include "toolkit/textqueryguard.h"
#include "toolkit/valuelabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

#include <iterator>

namespace {
// The class a part was made as. A widget's class reads as QWidget once its own destructor has
// run, so a part that no longer reads as its class is being destroyed.
constexpr char PartProperty[] = "lifeAccessiblePart";

using Maker = QAccessibleInterface *(*)(QWidget *widget);
struct Entry
{
    const char *className;
    Maker make;
};
const Entry Makers[] = {
    {"StringGrid", makeGridAccessible},
    {"SpinEdit", makeSpinEditInterface},
    {"LineEditor", makeLineEditorInterface},
    {"CounterLabel", makeValueLabelInterface},
};

QAccessibleInterface *toolkitInterface(const QString &className, QObject *object)
{
    if (!object)
        return nullptr;
    if (!object->isWidgetType())
        return makeMenuItemInterface(className, object);
    auto *widget = static_cast<QWidget *>(object);
    // Qt forgets a widget's interface when the widget tells of its destruction, which QWidget's
    // destructor does before it destroys the children and sends the leave and focus events that
    // ask for interfaces again: one made for a widget past its own destructor would outlive it.
    // A maker is asked by the class it was made for, which a widget no longer reads as by then.
    if (const QVariant part = widget->property(PartProperty); part.isValid()) {
        if (part.toByteArray() != widget->metaObject()->className())
            return nullptr;
        return new QAccessibleWidget(widget, QAccessible::Client);
    }
    for (const Entry &entry : Makers) {
        if (className == QLatin1StringView(entry.className))
            return entry.make(widget);
    }
    return nullptr;
}
} // namespace

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(toolkitInterface);
        guardTextQueries();
        ReaderKeys::install();
        return true;
    }();
    Q_UNUSED(installed);
}

void makeAccessiblePart(QWidget *widget)
{
    widget->setProperty(PartProperty, QByteArray(widget->metaObject()->className()));
}

QWidget *accessibleSpeaker(QWidget *widget)
{
    if (widget->property(PartProperty).isValid() && widget->parentWidget())
        return widget->parentWidget();
    return widget;
}
