#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    ProgramWindows windows;
    windows.show();
    return QApplication::exec();
}
