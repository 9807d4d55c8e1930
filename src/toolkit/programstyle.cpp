#include "toolkit/programstyle.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QStyleOption>

namespace {
// Inside a button's face, clear of the bevel: where the classic desktop draws its dotted
// rectangle.
constexpr int FocusRectInset = 3;

void drawFocusMark(QPainter *painter, const QRect &button, const QPalette &palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(palette.color(QPalette::WindowText), 0));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    // Every other pixel, as the classic dotted focus rectangle.
    QPen dots(palette.color(QPalette::ButtonText), 0, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    painter->setPen(dots);
    painter->drawRect(
        button.adjusted(FocusRectInset, FocusRectInset, -FocusRectInset - 1, -FocusRectInset - 1));
    painter->restore();
}
} // namespace

ProgramStyle::ProgramStyle(const QString &baseStyle)
    : QProxyStyle(baseStyle.isEmpty() ? QApplication::style()->name() : baseStyle)
{
}

void ProgramStyle::install()
{
    if (!qobject_cast<ProgramStyle *>(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_DialogButtonLayout:
        return QDialogButtonBox::WinLayout;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_MenuBar_AltKeyNavigation:
    // The arrow keys stop on a disabled menu item, as on Windows: a screen reader then says that
    // the item is there and cannot act, where skipping it would leave it unheard.
    case SH_Menu_AllowActiveAndDisabled:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case CE_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            if ((button->state & State_HasFocus) &&
                !(button->features & QStyleOptionButton::Flat)) {
                // The button as unfocused, so that the base style's own focus hint does not
                // show through the mark.
                QStyleOptionButton unfocused(*button);
                unfocused.state &= ~State_HasFocus;
                QProxyStyle::drawControl(element, &unfocused, painter, widget);
                drawFocusMark(painter, button->rect, button->palette);
                return;
            }
        }
        break;
    case CE_MenuBarItem:
        // The bar holds the keyboard focus only in its keyboard mode; the item selected there
        // looks like the open one.
        if ((option->state & State_Selected) && !(option->state & State_Sunken) && widget &&
            widget->hasFocus()) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem open(*item);
                open.state |= State_Sunken;
                QProxyStyle::drawControl(element, &open, painter, widget);
                return;
            }
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
