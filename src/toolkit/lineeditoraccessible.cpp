/*
 * Registers under the class name "LineEditor" a factory that wraps the widget in a
 * LineEditorAccessible.
 */
#include "toolkit/lineeditoraccessible.h"

#include "toolkit/accessiblefactory.h"

namespace {
QAccessibleInterface *makeInterface(QWidget *widget)
{
    return new LineEditorAccessible(widget);
}
} // namespace

void makeLineEditorAccessible(LineEditor *)
{
    registerAccessible("LineEditor", makeInterface);
}
