#include "toolkit/confirm.h"

#include "toolkit/modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace {
ConfirmHook &confirmHook()
{
    static ConfirmHook hook;
    return hook;
}

// Yes before No and no pictures on the buttons, as on Windows, on every desktop.
class ConfirmStyle : public QProxyStyle
{
public:
    // A fresh instance of the application's style: a proxy owns its base style.
    ConfirmStyle() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_DialogButtonLayout:
            return QDialogButtonBox::WinLayout;
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

class ConfirmMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    bool closedByFrame = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // QMessageBox reports a close as its escape button; remember that no button was chosen.
        if (!clickedButton())
            closedByFrame = true;
        QMessageBox::closeEvent(event);
    }

    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        // Centred on the screen, not over the parent window.
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};
} // namespace

void setConfirmHook(ConfirmHook hook)
{
    confirmHook() = std::move(hook);
}

QMessageBox::StandardButton confirmBox(const QString &message, QWidget *parent)
{
    if (confirmHook())
        return confirmHook()(message);

    // Declared before the box: the box and its children use the style until they are gone.
    ConfirmStyle style;
    ConfirmMessageBox box(parent);
    box.setStyle(&style);
    QDialogButtonBox *buttons = box.findChild<QDialogButtonBox *>();
    if (buttons)
        buttons->setStyle(&style);

    box.setWindowTitle(QStringLiteral("Confirm"));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Set by hand so that no loaded translation can change them.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);

    const int result = execModal(box, parent);
    if (box.closedByFrame)
        return QMessageBox::Cancel;
    return static_cast<QMessageBox::StandardButton>(result);
}
