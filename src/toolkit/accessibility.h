#pragma once

class LineEditor;
class QLabel;
class QString;
class SpinEdit;
class StringGrid;

// What assistive technology (a screen reader, through AT-SPI) is told of the toolkit's controls
// beyond what Qt says of its own widgets.

// The field is a spin box, as a QSpinBox is: it has the focus, its value (the number the field
// rules give for its text), minimum and maximum, and the text, caret and selection of its text
// box as its own, the text box being no text of its own to assistive technology; a value event
// at each change of the value. The arrow buttons are named "больше" and "меньше". Its name comes
// from the label whose buddy it is.
// Called by every SpinEdit.
void makeSpinEditAccessible(SpinEdit *field);

// The editor is an editable text, as a line edit is to Qt: its text as its value, caret,
// selection and character positions through a text interface, and editing through an editable
// text interface, which changes the text as typing would. Called by every LineEditor.
void makeLineEditorAccessible(LineEditor *editor);

// A label that shows a value under a name of its own, as the move counter does: its accessible
// name is `name` followed by the value ("Число ходов: 3", the name alone while the value is
// blank), and its text, read through a text interface, is its value. Qt names a label by its
// text, and one given a name of its own says nothing of its text.
void makeValueLabel(QLabel *label, const QString &name);

// Sets the text of a label made by makeValueLabel() and tells assistive technology of the
// change, as an update of its text and a change of its name: QLabel tells of nothing when the
// label has a name of its own.
void setValueLabelText(QLabel *label, const QString &text);

// The grid is a table of its cells (see GridAccessible). Called by every StringGrid.
void makeStringGridAccessible(StringGrid *grid);
