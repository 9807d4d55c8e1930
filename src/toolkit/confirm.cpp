#include "toolkit/confirm.h"

#include "toolkit/modal.h"
#include "toolkit/programstyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMargins>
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
        // Not framed yet: a window manager frames the box as it framed the main window.
        centre(parentWidget() ? frameMargins(parentWidget()->window()) : QMargins());
        m_centredFramed = false;
    }

    bool event(QEvent *event) override
    {
        // By its activation the box is framed: if its frame is not the one it was placed for,
        // it is placed again. Moves only where the first guess was off.
        if (event->type() == QEvent::WindowActivate && !m_centredFramed) {
            m_centredFramed = true;
            centre(frameMargins(this));
        }
        return QMessageBox::event(event);
    }

private:
    static QMargins frameMargins(const QWidget *window)
    {
        const QRect client = window->geometry();
        const QRect frame = window->frameGeometry();
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    }

    // Centred on the screen, not over the parent window: the frame's centre, when the window
    // manager's frame has these margins, on the available area's centre.
    void centre(const QMargins &frame)
    {
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
        QRect framed(QPoint(), size().grownBy(frame));
        framed.moveCenter(screen->availableGeometry().center());
        const QPoint client = framed.topLeft() + QPoint(frame.left(), frame.top());
        // move() places the frame as far as the frame is known: none before the window manager
        // has framed the box.
        const QPoint moveTo = client - (geometry().topLeft() - pos());
        if (moveTo != pos())
            move(moveTo);
    }

    bool m_centredFramed = false;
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
