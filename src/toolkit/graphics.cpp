#include "toolkit/graphics.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Colors {
QColor clInfoBk(const QPalette &palette)
{
    return palette.color(QPalette::ToolTipBase);
}
QColor clInfoText(const QPalette &palette)
{
    return palette.color(QPalette::ToolTipText);
}
QColor clWindowText(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}
QColor clBtnFace(const QPalette &palette)
{
    return palette.color(QPalette::Button);
}

double relativeLuminance(const QColor &color)
{
    const auto linear = [](float channel) {
        const double c = channel;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &wanted, const QColor &partner)
{
    if (contrastRatio(background, wanted) >= ReadableContrast)
        return wanted;
    if (contrastRatio(background, partner) >= ReadableContrast)
        return partner;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}

Scheme scheme(const QPalette &palette)
{
    const QColor infoBk = clInfoBk(palette);
    const QColor infoText = clInfoText(palette);
    Scheme s;
    s.window = QColor(clTeal);
    s.menuBar = palette.color(QPalette::Window);
    s.cells = {infoBk, readableOn(infoBk, QColor(clNavy), infoText)};
    s.headers = clBtnFace(palette);
    s.gridLines = QColor(clSilver);
    s.counter = {QColor(clNavy), QColor(clWhite)};
    s.memo = s.cells;
    s.label = {infoBk, readableOn(infoBk, clWindowText(palette), infoText)};
    return s;
}

Scheme scheme()
{
    Scheme s = scheme(QApplication::palette());
    s.menuBar = QApplication::palette("QMenuBar").color(QPalette::Window);
    return s;
}

void fillBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void fillBackground(QWidget *widget, const Pair &pair)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, pair.background);
    palette.setColor(QPalette::WindowText, pair.text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace Colors

namespace FontMetrics {
int mulDivRound(int number, int numerator, int denominator)
{
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long q = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -q : q);
}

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
    font.setPixelSize(std::abs(height) > 0 ? std::abs(height) : 1);
    font.setBold(bold);
    return font;
}

QFont captionFont(const QString &family, int height, bool bold)
{
    QFont font = makeFont(family, height, bold);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
} // namespace FontMetrics
