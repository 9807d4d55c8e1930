#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;
class QWidget;

// The program's colours, all of them. The fixed ones are plain RGB values; the system ones are
// the palette's. Each text is chosen together with what it is drawn on: where a fixed text colour
// would not read on a system background (navy on a dark theme's tooltip base), the text takes
// the palette's own colour for that background, so the program reads under a dark desktop theme
// as under a light one, and under a light one looks as it always has.
namespace Colors {
inline constexpr QRgb clTeal = qRgb(0, 128, 128);
inline constexpr QRgb clNavy = qRgb(0, 0, 128);
inline constexpr QRgb clWhite = qRgb(255, 255, 255);
inline constexpr QRgb clSilver = qRgb(192, 192, 192);

// The system colours, as the given palette has them.
QColor clInfoBk(const QPalette &palette);     // tooltip background
QColor clInfoText(const QPalette &palette);   // tooltip text
QColor clWindowText(const QPalette &palette); // window text
QColor clBtnFace(const QPalette &palette);    // button face

// The WCAG contrast ratio of two colours, from 1 (the same luminance) to 21 (black and white);
// alpha is ignored. Text reads from 4.5 on.
double relativeLuminance(const QColor &color);
double contrastRatio(const QColor &a, const QColor &b);
inline constexpr double ReadableContrast = 4.5;

// `wanted` if it reads on `background`, else `partner` (the palette's text colour for that
// background) if that reads, else black or white, whichever reads better: one of those two
// always reaches 4.5.
QColor readableOn(const QColor &background, const QColor &wanted, const QColor &partner);

// A background and the text drawn on it.
struct Pair
{
    QColor background;
    QColor text;
};

// What each part of the windows shows, under a palette.
struct Scheme
{
    QColor window;    // the three windows and the tool strip: teal in every palette
    QColor menuBar;   // the desktop's menu colour, not the window's teal
    Pair cells;       // the board's cells and their text
    QColor headers;   // the board's header column and row
    QColor gridLines; // between the board's cells
    Pair counter;     // the move counter
    Pair memo;        // the About window's text
    Pair label;       // the Parameters dialog's labels
};
Scheme scheme(const QPalette &palette);
// The same under the application's palette, the menu bar under the desktop's palette for menu
// bars.
Scheme scheme();

// Makes the widget paint its own background in `color` (its palette's Window role), as a
// window, panel or label with a colour of its own does, instead of showing its parent's.
void fillBackground(QWidget *widget, const QColor &color);
// The same with `pair.text` as the colour of its text (WindowText).
void fillBackground(QWidget *widget, const Pair &pair);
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
