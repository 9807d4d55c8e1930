#pragma once

// What the widget harnesses share besides the input (fuzzinput.h): the offscreen application and
// a shown, active window.

#include "fuzzinput.h"

#include <QApplication>
#include <QWidget>

namespace fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Qt's warnings about the offscreen platform are noise here; fatal messages still stop.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", message.toLocal8Bit().constData());
        std::abort();
    }
    if (qEnvironmentVariableIsSet("LIFE_FUZZ_VERBOSE"))
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
}

// One application for the whole run, on the offscreen platform. Never destroyed: it stays
// reachable, so the leak check does not count it, and no static destructor races Qt's own.
inline QApplication *startApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "life-fuzz";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Shows window and makes it the active window, which keyboard focus needs.
inline void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents();
    if (QApplication::activeWindow() != window)
        fail("the harness window did not become active");
}

} // namespace fuzz
