#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The program's confirmation box: caption "Confirm", the question icon, the message, and the
// buttons "&Yes" (default, focused, left) and "&No" (Escape), whatever the desktop or the loaded
// translations. Modal and centred on the screen; the activation goes back to `parent`, or to the
// window that was active, when it closes. Returns Yes or No as clicked, and Cancel when the box
// was closed by its frame; callers act on Yes only.
QMessageBox::StandardButton confirmBox(const QString &message, QWidget *parent = nullptr);

// While a hook is set, confirmBox() returns the hook's answer and shows nothing. An empty hook
// restores the box.
using ConfirmHook = std::function<QMessageBox::StandardButton(const QString &message)>;
void setConfirmHook(ConfirmHook hook);
