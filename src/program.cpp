#include "program.h"

#include "appicon.h"

#include <QApplication>

void setUpApplication()
{
    // The application's name is what the task bar and the desktop entry show; no display name
    // is set, so every title bar reads exactly its window's caption.
    QApplication::setApplicationName(QStringLiteral("Life"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.gameoflife.Life"));
    QApplication::setWindowIcon(lifeIcon());
}

ProgramWindows::ProgramWindows()
{
    Form1 = &form1;
    Form2 = &form2;
    Form3 = &form3;
}

ProgramWindows::~ProgramWindows()
{
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
}

void ProgramWindows::show()
{
    form1.show();
    form1.activateWindow();
}
