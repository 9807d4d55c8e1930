#pragma once

class QAccessibleInterface;
class QWidget;

// What assistive technology (a screen reader, through AT-SPI) is told of the toolkit's controls
// beyond what Qt says of its own widgets: each control registers the maker of its interface
// here, and one factory hands Qt the interface of a widget by its class name. Qt asks for the
// widget's class first and then for each base class in turn, so a maker registered for a Qt
// class (QLabel) sees that class's widgets and those of its subclasses without a maker of their
// own; a maker that returns null leaves the widget to Qt.
using AccessibleMaker = QAccessibleInterface *(*)(QWidget *widget);
void registerAccessible(const char *className, AccessibleMaker make);

// The widget is a part of a control whose interface speaks for it, as a spin box's text box:
// a plain client area, no text, value or focus of its own to assistive technology.
void makeAccessiblePart(QWidget *widget);
// The widget whose interface speaks for `widget`: the control of which it is a part (its parent),
// or the widget itself. A part's own events go out from there, as the text they are about is
// that control's to assistive technology.
QWidget *accessibleSpeaker(QWidget *widget);
