/*
 * Launches an X server, learns its display number from the server's standard output, and ends the
 * process in the destructor, even after a start that failed halfway.
 */
#include "xvfb.h"

#include <QStandardPaths>

namespace {
constexpr int Timeout = 60000; // ms
}

bool Xvfb::start(const QString &screen)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return false;
    // -noreset keeps the server from resetting whenever its last client disconnects.
    m_process.start(
        program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), screen, QStringLiteral("-dpi"), QStringLiteral("96"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(Timeout))
        return false;
    QByteArray number;
    // The number may arrive in pieces: the newline marks it complete, and "99\n" then gives ":99".
    while (!number.contains('\n') && m_process.waitForReadyRead(Timeout))
        number += m_process.readAllStandardOutput();
    if (!number.contains('\n'))
        return false;
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

Xvfb::~Xvfb()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, so that the server can remove its lock file and socket.
    m_process.terminate();
    if (!m_process.waitForFinished(Timeout)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
