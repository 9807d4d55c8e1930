/*
 * Reads colours from the application palette at each call, so palette changes are picked up, and
 * converts between point sizes and font heights, where a positive size gives a negative height.
 */
#include "toolkit/graphics.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <cstdlib>

namespace Colors {
QColor clInfoBk()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}
QColor clWindowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}
QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}
QColor clWindow()
{
    return QApplication::palette().color(QPalette::Base);
}

void fillBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // A child widget does not paint its Window colour by itself unless this is on.
    widget->setAutoFillBackground(true);
}
} // namespace Colors

namespace FontMetrics {
// Rounds halves away from zero: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3. The 64-bit product
// cannot overflow; the denominator must not be zero.
int mulDivRound(int number, int numerator, int denominator)
{
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long q = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -q : q);
}

// Height -11 at 96 pixels per inch: (792 + 48) / 96 truncates to 8.
int sizeFromHeight(int height, int pixelsPerInch)
{
    return mulDivRound(-height, 72, pixelsPerInch);
}

int heightFromSize(int size, int pixelsPerInch)
{
    return -mulDivRound(size, pixelsPerInch, 72);
}

QFont makeFont(const QString &family, int height, bool bold)
{
    // The layouts name Windows families; these are their metric-compatible stand-ins here.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(family);
    // Either sign gives the same font; zero becomes 1 because Qt rejects a pixel size of zero.
    font.setPixelSize(std::abs(height) > 0 ? std::abs(height) : 1);
    font.setBold(bold);
    return font;
}

QFont captionFont(const QString &family, int height, bool bold)
{
    QFont font = makeFont(family, height, bold);
    // Stops Qt from taking glyphs the font lacks from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
} // namespace FontMetrics
