#include "toolkit/confirm.h"

#include "toolkit/modal.h"
#include "toolkit/programstyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace {
ConfirmHook &confirmHook()
{
    static ConfirmHook hook;
    return hook;
}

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

    // The program's style stands the buttons Yes before No without pictures. Where the
    // application runs another style, the box takes one of its own over that. Declared before
    // the box: the box and its children use the style until they are gone.
    std::unique_ptr<ProgramStyle> style;
    if (!qobject_cast<ProgramStyle *>(QApplication::style()))
        style = std::make_unique<ProgramStyle>();
    ConfirmMessageBox box(parent);
    if (style) {
        box.setStyle(style.get());
        if (QDialogButtonBox *buttons = box.findChild<QDialogButtonBox *>())
            buttons->setStyle(style.get());
    }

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
