#pragma once

// What several test programs need alike: windows shown and active, bounded waits on the event
// loop, modal windows answered, the Parameters command run as a user runs it, confirmations and
// beeps observed, paints counted.

#include "param.h"
#include "toolkit/confirm.h"
#include "toolkit/sound.h"
#include "toolkit/spinedit.h"

#include <QAccessible>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPushButton;
class StringGrid;
class TForm1;

// Shows the window and asks for its activation, as the program does for its main window (without
// a window manager nothing else activates a window); true once it is active.
bool showActive(QWidget &window);

// Device pixels. At a pixel ratio other than 1 a window's backing store and an offscreen
// grabWindow() of it are device-sized, while QWidget::grab() keeps the ratio in its image; these
// compare both in device pixels, as images of ratio 1.
//
// The device pixels of an area of `window`, rounded as Qt rounds a widget's area.
QRect deviceRect(const QWidget &window, const QRect &logical);
// What the screen shows of `widget`: the window's pixels on the screen, cut to the widget.
QImage screenDevicePixels(const QWidget &widget);
// The widget painted whole, within an image of its whole window (as the backing store has it, so
// that a dotted line keeps its phase), cut to the widget.
QImage repaintedDevicePixels(const QWidget &widget);

// Runs the event loop until `done` holds, checking after every pass and sleeping nowhere in
// between; false if it still does not hold after timeoutMs.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// A shown and active grid of the main window's start size (25 x 25 cells of 20 pixels) with the
// focus, plus a button to move the focus to. `ready` is false when the window did not become
// active.
struct GridFixture
{
    QWidget window;
    StringGrid *grid;
    QPushButton *button;
    bool ready = false;

    GridFixture();
    QPoint centre(int col, int row) const; // of the cell, in viewport coordinates
};

// What runModal() saw of the modal window.
struct ModalRun
{
    QString window;              // its object name (its class name if it has none); empty: none
    bool active = false;         // it became the active window before the script ran
    bool closedByScript = false; // the script closed it; otherwise runModal() did
    bool timedOut = false;       // the watchdog had to close it

    bool opened() const { return !window.isEmpty(); }
};

// Runs `command`, which may open a modal window with exec(), and once that window is up and
// active runs `script` on it. A window the script leaves open is closed at once, and a watchdog
// closes any modal window still open after timeoutMs, so that a fault fails the test instead of
// hanging it.
ModalRun runModal(const std::function<void()> &command,
                  const std::function<void(QWidget *modal)> &script = {}, int timeoutMs = 5000);

// The Parameters dialog, as the program makes it, installed as Form2 while this lives.
class ParametersDialog
{
public:
    ParametersDialog();
    ~ParametersDialog();
    ParametersDialog(const ParametersDialog &) = delete;
    ParametersDialog &operator=(const ParametersDialog &) = delete;

    TForm2 dialog;
};

enum class ParametersClose
{
    Ok,      // a click on "OK"
    CloseBox // the window's close box
};

// Runs the Parameters command of `form` (N1Click) as a user runs it: the fields of Form2 showing
// x, y and z, the dialog closed once it is up. Needs Form2 (see ParametersDialog).
ModalRun runParameters(TForm1 &form, const QString &x, const QString &y, const QString &z,
                       ParametersClose how = ParametersClose::Ok);
// The same for a board of x by y cells, the rate left as the dialog holds it.
ModalRun runParameters(TForm1 &form, int x, int y);

// While it lives, every confirmation returns `answer` without a box; the questions asked are
// recorded. The real box comes back afterwards.
class ConfirmAnswers
{
public:
    explicit ConfirmAnswers(QMessageBox::StandardButton answer);
    ~ConfirmAnswers();
    ConfirmAnswers(const ConfirmAnswers &) = delete;
    ConfirmAnswers &operator=(const ConfirmAnswers &) = delete;

    QMessageBox::StandardButton answer;
    QStringList questions;
};

// Counts the program's beeps while it lives.
class BeepCounter
{
public:
    BeepCounter();
    ~BeepCounter();
    BeepCounter(const BeepCounter &) = delete;
    BeepCounter &operator=(const BeepCounter &) = delete;

    int count = 0;

private:
    Sound::Function m_previous;
};

// Counts the paint events a widget receives, and the area they cover, while it lives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget);
    ~PaintCounter() override;

    int paints = 0;
    QRegion region;
    void reset();

    // Lets the paint system catch up with everything asked of it so far, however it was asked:
    // runs the event loop until a marker posted at the lowest priority has come back (every
    // event posted before it, update requests included, has then been delivered) for a few
    // rounds in a row without a paint, then on for a short quiet time in which timers get their
    // turn; any paint starts the rounds again. False if that has not ended after timeoutMs.
    bool settle(int timeoutMs = 5000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *m_widget;
    bool m_markerBack = false;
};

// Records the accessibility events sent while it lives, as a screen reader's bridge would get
// them. Qt sends none unless the platform's accessibility is active, which only Qt's private API
// switches on, as Qt's own tests do: where the build found no private headers (package
// qt6-base-private-dev), available() is false and nothing is recorded.
class AccessibilityEvents
{
public:
    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents &) = delete;
    AccessibilityEvents &operator=(const AccessibilityEvents &) = delete;

    static bool available();

    struct Event
    {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object;
        QVariant value; // the new value of a ValueChanged event
        int child = -1; // the child the event is about; -1: the object itself
        // A TableModelChanged event's kind and cells (x the column, y the row).
        int modelChange = -1;
        QRect cells;
        // A TextUpdated, TextInserted or TextRemoved event's position and texts.
        int position = -1;
        QString removed, inserted;
    };
    QList<Event> events;

    // The events of that type about that object, in order.
    QList<Event> of(QAccessible::Event type, const QObject *object) const;
};
