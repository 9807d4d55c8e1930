#pragma once

// What the soak run and the editor benchmark read off the program: its resident memory and the
// paints of a widget.

#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QWidget>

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

// Counts the paint events of a widget while it lives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_widget;
};
