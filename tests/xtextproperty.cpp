#include "xtextproperty.h"

// Xlib's headers define None, Bool, Status and more as macros: they stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>
#include <cstring>

QString decodeTextProperty(const QByteArray &display, std::uint32_t encoding, int format,
                           const QByteArray &value, QString *error)
{
    // Xlib converts through the C library's character type: give it one that holds any title.
    const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
        *error = QStringLiteral("no C.UTF-8 locale to decode with");
        return QString();
    }
    QString result;
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy) {
        *error = QStringLiteral("Xlib cannot open the display");
    } else {
        XTextProperty property{};
        property.value = reinterpret_cast<unsigned char *>(const_cast<char *>(value.constData()));
        property.encoding = encoding;
        property.format = format;
        property.nitems = static_cast<unsigned long>(value.size());
        char **list = nullptr;
        int count = 0;
        const int status = Xutf8TextPropertyToTextList(dpy, &property, &list, &count);
        if (status == Success && count == 1)
            result = QString::fromUtf8(list[0]);
        else
            *error = QStringLiteral("Xlib cannot convert it (status %1, %2 strings)")
                         .arg(status)
                         .arg(count);
        if (list)
            XFreeStringList(list);
        XCloseDisplay(dpy);
    }
    std::setlocale(LC_CTYPE, saved.constData());
    return result;
}
