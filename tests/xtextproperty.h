#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A text property of a window (WM_NAME and the like) as Xlib, and so a window manager that reads
// the legacy properties, decodes it: `encoding` is the property's type atom (STRING,
// COMPOUND_TEXT, UTF8_STRING ...). Sets `error` and returns a null string where Xlib cannot.
QString decodeTextProperty(const QByteArray &display, std::uint32_t encoding, int format,
                           const QByteArray &value, QString *error);
