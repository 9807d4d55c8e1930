#pragma once

class QAccessibleInterface;
class QLabel;
class QString;
class QWidget;

// A label that shows a value under a name of its own, as the move counter does: its accessible
// name is `name` followed by the value ("Число ходов: 3", the name alone while the value is
// blank), and its text, read through a text interface, is its value. Qt names a label by its
// text, and one given a name of its own says nothing of its text.
void makeValueLabel(QLabel *label, const QString &name);

// Sets the text of a label made by makeValueLabel() and tells assistive technology of the
// change, as an update of its text and a change of its name: QLabel tells of nothing when the
// label has a name of its own.
void setValueLabelText(QLabel *label, const QString &text);

// The interface of a counter label made by makeValueLabel() (null for other labels), for the
// accessibility factory, which knows labels of the toolkit's own class only (CounterLabel).
QAccessibleInterface *makeValueLabelInterface(QWidget *label);
