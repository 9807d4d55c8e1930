#pragma once

#include "game.h"
#include "help.h"
#include "param.h"

// The application's identity: its name, desktop entry and icon. Call once, after the
// QApplication exists and before any window is made.
void setUpApplication();

// The program's three windows, made in order and published as Form1, Form2 and Form3 for the
// length of their life. The dialogs belong to the main window: they share its task-bar entry
// and stay above it.
class ProgramWindows
{
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // Shows the main window and asks for its activation, which sets the start-up state:
    // without a window manager nothing else would activate it.
    void show();

    TForm1 form1;
    TForm2 form2{&form1};
    TForm3 form3{&form1};
};
