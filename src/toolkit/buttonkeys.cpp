/*
 * Puts an event filter on a button that turns an Enter press into a click while the button has the
 * focus.
 */
#include "toolkit/buttonkeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {
class EnterClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // This cast relies on the filter being installed on buttons only.
        auto *button = static_cast<QAbstractButton *>(watched);
        if (!button->hasFocus())
            return false;
        button->click();
        // Returning true ends the press here, so the button's own key handling never sees it.
        return true;
    }
};
} // namespace

void takeEnterWhenFocused(QAbstractButton *button)
{
    // Owned by the button, so that the rule lives and ends with it.
    button->installEventFilter(new EnterClicks(button));
}
