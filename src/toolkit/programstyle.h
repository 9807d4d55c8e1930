#pragma once

#include <QProxyStyle>

// The program's look on top of the desktop's own style, installed once for the whole
// application (install()):
//
// - a focused push button carries the classic focus mark, a dark frame around the button and a
//   dotted rectangle inside its face, whenever it has the focus (the desktop styles show a faint
//   outline at most, and only after a Tab);
// - the menu bar item the keyboard has selected is drawn as the open item is: the Fusion style
//   highlights a bar item only while its menu is open, so the keyboard mode (F10, a lone Alt)
//   would show nothing; the keyboard mode itself is always available;
// - dialog buttons stand as on Windows, Yes before No, without pictures, on every desktop;
// - the arrow keys in a menu stop on its disabled items too, as on Windows.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over a fresh instance of the style of the given name (the application's style by default).
    explicit ProgramStyle(const QString &baseStyle = QString());

    // Makes a ProgramStyle over the application's current style the application's style; once
    // is enough, a second call changes nothing.
    static void install();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
