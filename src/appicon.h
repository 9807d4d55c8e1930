#pragma once

#include <QIcon>

// The icon of the application and of all its windows: 32 x 32 and 16 x 16 images.
QIcon lifeIcon();
