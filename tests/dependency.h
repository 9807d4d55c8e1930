#pragma once

#include <QTest>

// For a test that waits for a package `make test` installs (scripts/install-deps run test):
// Xvfb, xdotool, openbox, golly, weston, wl-clipboard, dbus, at-spi2-core, Qt's private headers
// and translations. Where the package is
// missing the test is skipped, and the message says what to install. In CI (CI=true) every
// one of them is installed, so a missing one is a broken install: CTest counts a skip as a
// pass, and a CI image that lost a package would lose its check unnoticed, so there it fails.
inline bool runningInCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// `message`: a string literal or any expression that QString takes.
#define LIFE_MISSING_DEPENDENCY(message)                                                           \
    do {                                                                                           \
        const QString lifeMissing_ = QString(message);                                             \
        if (runningInCi())                                                                         \
            QFAIL(qPrintable(                                                                      \
                QStringLiteral("CI=true, where scripts/install-deps test installs it: ") +         \
                lifeMissing_));                                                                    \
        QSKIP(qPrintable(lifeMissing_));                                                           \
    } while (false)
