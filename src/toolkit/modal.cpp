/*
 * Picks the window to reactivate before the dialog takes its place as the active one.
 */
#include "toolkit/modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int execModal(QDialog &window, QWidget *owner)
{
    // Becomes null if that window is deleted during exec().
    const QPointer<QWidget> returnTo = owner ? owner->window() : QApplication::activeWindow();
    const int result = window.exec();
    if (returnTo && returnTo->isVisible())
        returnTo->activateWindow();
    return result;
}
