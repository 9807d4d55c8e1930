#pragma once

#include <QProcess>
#include <QString>

// A private X server without a window manager (Xvfb on the first free display it finds, at 96
// dots per inch), stopped with the object.
class Xvfb
{
public:
    Xvfb() = default;
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    ~Xvfb();

    // False when Xvfb is not installed or does not start; `screen` is WIDTHxHEIGHTxDEPTH.
    bool start(const QString &screen = QStringLiteral("1024x768x24"));
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};
