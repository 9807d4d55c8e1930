#include "appicon.h"
#include "game.h"
#include "help.h"
#include "param.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application's name is what the task bar and the desktop entry show; no display name
    // is set, so every title bar reads exactly its window's caption.
    QApplication::setApplicationName(QStringLiteral("Life"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.gameoflife.Life"));
    QApplication::setWindowIcon(lifeIcon());

    TForm1 form1;
    Form1 = &form1;
    // The dialogs belong to the main window: they share its task-bar entry instead of getting
    // their own, and stay above it.
    TForm2 form2(&form1);
    Form2 = &form2;
    TForm3 form3(&form1);
    Form3 = &form3;

    form1.show();
    // Without a window manager nothing activates the window, and the start-up state is set at
    // the first activation: ask for it.
    form1.activateWindow();
    const int result = QApplication::exec();
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    return result;
}
