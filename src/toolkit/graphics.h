#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// Named colours of the program's look. The fixed ones are plain RGB values; the system ones
// follow the desktop's palette.
namespace Colors {
inline constexpr QRgb clTeal = qRgb(0, 128, 128);
inline constexpr QRgb clNavy = qRgb(0, 0, 128);
inline constexpr QRgb clWhite = qRgb(255, 255, 255);
QColor clInfoBk();     // tooltip background
QColor clWindowText(); // window text
QColor clBtnFace();    // button face
QColor clWindow();     // edit field background

// Makes the widget paint its own background in `color` (its palette's Window role), as a
// window, panel or label with a colour of its own does, instead of showing its parent's.
void fillBackground(QWidget *widget, const QColor &color);
} // namespace Colors

// A font described as the program's windows describe theirs: a family and a character height in
// pixels, stored negative, together with the pixels per inch the height was made for. The size in
// points follows from those two; the layouts are designed at 96 pixels per inch and keep that
// figure whatever the screen reports, so sizes never drift between steps.
namespace FontMetrics {
inline constexpr int DesignPixelsPerInch = 96;

// MulDiv-style rounding: the nearest integer, ties away from zero.
int mulDivRound(int number, int numerator, int denominator);

// Size in points of a font of the given (negative) height.
int sizeFromHeight(int height, int pixelsPerInch = DesignPixelsPerInch);
// Negative height in pixels of a font of the given size in points.
int heightFromSize(int size, int pixelsPerInch = DesignPixelsPerInch);

// A QFont of the family, rendered by its pixel height (|height|).
QFont makeFont(const QString &family, int height, bool bold = false);

// The same for captions of the program's own, which the family covers: such a font looks up no
// fallback fonts for other scripts, a cost that otherwise falls on every start-up.
QFont captionFont(const QString &family, int height, bool bold = false);
} // namespace FontMetrics
