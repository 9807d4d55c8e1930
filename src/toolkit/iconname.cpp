/*
 * Sets the icon text through Qt and, on the xcb platform, attaches an event filter that writes
 * WM_ICON_NAME directly. The filter writes at once if the native window exists and again at each
 * WinIdChange, because an X11 property belongs to one native window and goes with it. The filter
 * is a child of the widget and is deleted with it.
 */
#include "toolkit/iconname.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#ifdef LIFE_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#endif

namespace {
#ifdef LIFE_HAVE_XCB
// WM_ICON_NAME as ICCCM's STRING type: Latin-1.
void writeLegacyIconName(QWidget *window, const QString &name)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    const QByteArray latin1 = name.toLatin1();
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, static_cast<quint32>(latin1.size()),
                        latin1.constData());
    // xcb only queues the request; the flush sends it without waiting for later traffic.
    xcb_flush(x11->connection());
}

// Writes the legacy property each time the window gets a native window.
class LegacyIconName : public QObject
{
public:
    LegacyIconName(QWidget *window, const QString &name) : QObject(window), m_name(name)
    {
        window->installEventFilter(this);
        // The write calls winId(), which would force a native window into being, so before
        // creation it is left to WinIdChange.
        if (window->testAttribute(Qt::WA_WState_Created))
            writeLegacyIconName(window, m_name);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && watched == parent())
            writeLegacyIconName(static_cast<QWidget *>(watched), m_name);
        return false;
    }

private:
    QString m_name;
};
#endif
} // namespace

void setIconName(QWidget *window, const QString &name)
{
    window->setWindowIconText(name);
#ifdef LIFE_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        new LegacyIconName(window, name);
#endif
}
