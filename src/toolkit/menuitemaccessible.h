#pragma once

class QAccessibleInterface;
class QMenu;
class QObject;
class QString;

// A menu whose items tell assistive technology their shortcuts as AT-SPI reads them. Qt's own
// item gives a key binding of one field, which AT-SPI readers such as Orca take for the key path
// of a menu and leave unsaid; the three fields "mnemonic;key path;shortcut" put the key where a
// reader speaks it, after the item's name ("Отменить, Ctrl+Z").
void speakMenuItemKeys(QMenu *menu);

// The interface of an item of a menu given to speakMenuItemKeys() (null for any other object),
// for the accessibility factory: Qt asks the factories for an action's interface before it makes
// its own.
QAccessibleInterface *makeMenuItemInterface(const QString &className, QObject *object);
