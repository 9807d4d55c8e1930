#pragma once

#include "game.h"
#include "help.h"
#include "param.h"

#include <QMessageLogContext>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLocale;
class QTranslator;

// The application's identity: its name, version, desktop entry and icon, a UTF-8 character type
// for the C library, the program's style and Qt's own texts in the desktop's language. Call
// once, after the QApplication exists and before any window is made.
void setUpApplication();

// Loads and installs Qt's translation of its own texts (context menus, scroll bar menus) for the
// locale's languages; returns the installed translator, owned by the application, or null where
// Qt has none for them (English is Qt's own).
QTranslator *installQtTranslation(const QLocale &locale);

// Stands guard over the making of the QApplication. Where no display can be opened, Qt aborts
// with advice to reinstall the application; this prints one line saying which display failed and
// exits with status 1 instead. Every other message of Qt's start is passed on unchanged, in
// order, once the guard is released (or when an abort other than a display's goes ahead).
class DisplayGuard
{
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    // Call once the QApplication exists.
    void release();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    struct Held
    {
        QtMsgType type;
        const char *file;
        int line;
        const char *function;
        const char *category;
        QString text;
    };
    std::vector<Held> m_held;
};

// The program's three windows, made in order and published as Form1, Form2 and Form3 for the
// length of their life. The dialogs belong to the main window: they share its task-bar entry
// and stay above it.
//
// The first frame shows neither dialog, so they are made once it has been drawn: in the first
// pass of the event loop after the main window's first paint; or before the first input event
// that can issue a command (the pointer passing over issues none) reaches any window, if that
// comes sooner; or by the first command that uses one, since a command can come with no input
// event (a screen reader's action on a menu item). Each dialog thus exists, whole, before
// anything a user does can reach it; until then Form2 and Form3 are null.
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

    // Makes the dialogs now, where they are not made yet.
    void makeDialogs();

    // The program's windows while they exist, else null.
    static ProgramWindows *current();

    TForm1 form1;

private:
    class DialogTrigger;

    // Destroyed before the main window that is their parent.
    std::optional<TForm2> m_form2;
    std::optional<TForm3> m_form3;
    std::unique_ptr<DialogTrigger> m_trigger;
};

// Makes the program's dialogs where its windows exist and the dialogs are not made yet; the
// commands that use Form2 or Form3 call it first. Does nothing without ProgramWindows (a window
// made on its own).
void ensureDialogs();
