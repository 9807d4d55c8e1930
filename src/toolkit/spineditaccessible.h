#pragma once

class QAccessibleInterface;
class QWidget;
class SpinEdit;

// The field is a spin box, as a QSpinBox is: it has the focus, its value (the number its text
// shows, in the range or not), minimum and maximum, and the text, caret and selection of its text
// box as its own, the text box being no text of its own to assistive technology; a value event
// at each change of the value. The arrow buttons are named "больше" and "меньше". Its name comes
// from the label whose buddy it is.
// Called by every SpinEdit.
void makeSpinEditAccessible(SpinEdit *field);
// The interface of a SpinEdit, for the accessibility factory.
QAccessibleInterface *makeSpinEditInterface(QWidget *field);
