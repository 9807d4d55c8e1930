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
#include <QWindow>

#include <cstdlib>
#include <memory>

#ifdef LIFE_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#endif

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
        m_framed = false;
        m_shownSize = size();
        centre(parentWidget() ? frameMargins(parentWidget()->window()) : QMargins());
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            placeForFrame(frameMargins(this));
        return QMessageBox::event(event);
    }

#ifdef LIFE_HAVE_XCB
    // The window manager tells the frame by writing _NET_FRAME_EXTENTS on the box, under load
    // only after the box is active. The notice is read here: Qt's own reading of the frame can
    // stay empty when it asked before the box was reparented into its frame.
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (!m_framed && eventType == "xcb_generic_event_t") {
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notice = static_cast<const xcb_property_notify_event_t *>(message);
                if (notice->atom == frameExtentsAtom() && notice->state == XCB_PROPERTY_NEW_VALUE)
                    placeForFrame(frameExtents(notice->window));
            }
        }
        return QMessageBox::nativeEvent(eventType, message, result);
    }

    static xcb_connection_t *connection()
    {
        const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }

    static xcb_atom_t frameExtentsAtom()
    {
        static const xcb_atom_t atom = [] {
            xcb_connection_t *x = connection();
            if (!x)
                return xcb_atom_t(XCB_ATOM_NONE);
            static const char name[] = "_NET_FRAME_EXTENTS";
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr);
            const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return found;
        }();
        return atom;
    }

    // _NET_FRAME_EXTENTS: left, right, top, bottom; empty where it is missing or malformed.
    static QMargins frameExtents(xcb_window_t window)
    {
        xcb_connection_t *x = connection();
        if (!x)
            return {};
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, frameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        QMargins extents;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto *e = static_cast<const quint32 *>(xcb_get_property_value(reply));
            extents = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
        }
        std::free(reply);
        return extents;
    }
#endif

private:
    // Once the box's own frame is known it is placed again: the first guess was the main
    // window's frame, which has a resize handle the box has not. Only once: later moves are
    // the user's.
    void placeForFrame(const QMargins &frame)
    {
        if (m_framed || frame.isNull())
            return;
        m_framed = true;
        centre(frame);
    }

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
        // The size it was shown at: while the window manager frames it, Qt may pass on a size
        // the window had before.
        QRect framed(QPoint(), m_shownSize.grownBy(frame));
        framed.moveCenter(screen->availableGeometry().center());
        const QPoint client = framed.topLeft() + QPoint(frame.left(), frame.top());
        if (client == geometry().topLeft())
            return;
        // The client area is placed itself: a move() of the window means its frame's corner,
        // which the window manager reads by a frame that may not be known yet.
        if (QWindow *window = windowHandle())
            window->setPosition(client);
        else
            move(client);
    }

    bool m_framed = false;
    QSize m_shownSize;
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
