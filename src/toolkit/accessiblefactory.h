#pragma once

class QWidget;

// What assistive technology (a screen reader, through AT-SPI) is told of the toolkit's controls
// beyond what Qt says of its own widgets. One factory, installed when the application object is
// made (accessiblestartup.cpp), hands Qt the interface of a widget from one table of makers by
// class name (accessiblefactory.cpp). Qt asks for the widget's class first and then for each base
// class in turn, every factory for each; QApplication installs Qt's own factory after ours and
// asks it first, so a maker is for a class of the toolkit's own, never a Qt class. A maker that
// returns null leaves the widget to Qt. Of objects that are no widget, the factory makes the
// items of menus that speak their keys (menuitemaccessible.h): Qt's factory makes none.
void installAccessibleFactory();

// The widget is a part of a control whose interface speaks for it, as a spin box's text box:
// a plain client area, no text, value or focus of its own to assistive technology.
void makeAccessiblePart(QWidget *widget);
// The widget whose interface speaks for `widget`: the control of which it is a part (its parent),
// or the widget itself. A part's own events go out from there, as the text they are about is
// that control's to assistive technology.
QWidget *accessibleSpeaker(QWidget *widget);
