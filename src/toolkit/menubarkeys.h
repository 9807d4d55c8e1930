#pragma once

class QMenuBar;

// Gives a window's menu bar the keyboard of the classic desktop. F10 enters the bar's keyboard
// mode, with the first item selected, as a lone Alt does (and leaves it again, as Alt does).
// However the mode ends (Escape, a command chosen, a dialog that the command opened), the
// keyboard focus goes back to the control that had it before: Qt leaves it on the bar after a
// command's dialog has closed, and nowhere useful when that control has been hidden meanwhile
// (a cell editor); then its nearest visible ancestor that takes the focus gets it.
void useMenuBarKeys(QMenuBar *bar);
