#include "appicon.h"

#include <QSize>
#include <QString>

// The resources live in a static library; nothing else references them, so the linker would
// drop their registration unless asked for it.
static void loadResources()
{
    Q_INIT_RESOURCE(life);
}

QIcon lifeIcon()
{
    static const bool loaded = (loadResources(), true);
    Q_UNUSED(loaded);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/life-32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/life-16.xpm"), QSize(16, 16));
    return icon;
}
