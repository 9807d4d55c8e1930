#pragma once

class QDialog;
class QWidget;

// Runs `window` modally with exec() and gives the activation back to `owner` (by default the
// window that was active when it opened) once it has closed. The platforms activate a modal
// window as they show it, but without a window manager, on a bare X server or the offscreen
// platform, nobody activates the owner again afterwards, and its keys (F5) would go nowhere.
// Returns what exec() returns.
int execModal(QDialog &window, QWidget *owner = nullptr);
