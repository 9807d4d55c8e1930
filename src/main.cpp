/*
 * Guards QApplication's construction, then sets up, shows the windows and runs events.
 */
#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    DisplayGuard guard;
    QApplication app(argc, argv);
    guard.release();
    setUpApplication();
    ProgramWindows windows;
    windows.show();
    return QApplication::exec();
}
