// Linked into every program of the toolkit, not through the library: no code refers to it.
#include "toolkit/accessiblefactory.h"

#include <QCoreApplication>

Q_COREAPP_STARTUP_FUNCTION(installAccessibleFactory)
