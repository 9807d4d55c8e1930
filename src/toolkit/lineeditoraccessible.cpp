/*
 * Creates the interface; `editor` must be a LineEditor, cast unchecked later.
 */
#include "toolkit/lineeditoraccessible.h"

QAccessibleInterface *makeLineEditorInterface(QWidget *editor)
{
    return new LineEditorAccessible(editor);
}
