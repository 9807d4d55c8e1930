#pragma once

#include <QByteArray>
#include <QFile>

// VmRSS of this process in KiB, or -1 when /proc is not readable.
inline qint64 residentKiB()
{
    // A /proc file reports size 0: read it whole instead of testing for its end.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
