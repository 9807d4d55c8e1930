// The windows read under every palette: the contrast of each text the program draws with what
// it is drawn on, measured in grabs of the real windows, under Qt's light default palette, under
// dark desktop palettes given before the windows are made and while they run; and under the
// light palette the windows look exactly as their named colours make them. LIFE_PRINT_CONTRAST=1
// prints each measured contrast.

#include "game.h"
#include "help.h"
#include "param.h"
#include "program.h"
#include "support.h"
#include "toolkit/graphics.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {
// What a dark desktop theme gives (Breeze Dark's colours): dark window, base, button and tooltip
// base, light texts.
QPalette breezeDark()
{
    const QColor background(49, 54, 59);
    const QColor view(27, 30, 32);
    const QColor text(252, 252, 252);
    QPalette p(background, background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::ToolTipText, QPalette::BrightText, QPalette::HighlightedText})
        p.setColor(role, text);
    p.setColor(QPalette::Base, view);
    p.setColor(QPalette::AlternateBase, background);
    p.setColor(QPalette::ToolTipBase, background);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    return p;
}

// Dark windows with light tooltips, as some dark themes have them: the window text would not
// read on the tooltip base.
QPalette darkWithLightTooltips()
{
    QPalette p = breezeDark();
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    return p;
}

// Sets the application's palette while it lives, Qt's default again afterwards.
class PaletteScope
{
public:
    explicit PaletteScope(const QPalette &palette) : m_previous(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_previous); }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette m_previous;
};

// The WCAG contrast ratio, worked out here as the guidelines give it, apart from the program's.
double wcagContrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb rgb) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) +
               0.0722 * linear(qBlue(rgb));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `area` of the grab: between the colour most of its pixels have
// (what the text stands on) and the pixel that stands out most from it (the text's ink).
double textContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, wcagContrast(ground, it.key()));
    return best;
}

// A text of the windows: where it is, within its window.
struct Part
{
    const char *name;
    QWidget *widget;
    QRect area; // in the widget's coordinates
};

class Windows
{
public:
    Windows()
    {
        TForm1 &f = windows.form1;
        StringGrid &g = *f.StringGrid1;
        // After the first activation, which clears the board and the counter.
        ready = showActive(f);
        g.setCell(2, 2, QStringLiteral("X"));
        g.setCell(3, 2, QStringLiteral("X"));
        f.StaticText1->setText(QStringLiteral("12"));
        // An X typed into the current cell opens its editor, which draws its text itself.
        QTest::keyClick(&g, 'X');
        ready = ready && g.isEditing();
        windows.makeDialogs();
        Form2->show();
        Form3->show();
        QCoreApplication::processEvents();
    }

    QList<Part> parts()
    {
        const TForm1 &f = windows.form1;
        const StringGrid &g = *f.StringGrid1;
        const TForm2 &form2 = *Form2;
        const QPlainTextEdit *memo = Form3->Memo1;
        // Inside the frames and bevels, which would stand out from the face by themselves.
        const auto face = [](const QWidget *w, int inset) {
            return w->rect().adjusted(inset, inset, -inset, -inset);
        };
        return {
            {"board X", g.viewport(), g.cellRect(2, 2)},
            {"cell editor", g.editor(), g.editor()->rect()},
            {"counter", f.StaticText1, face(f.StaticText1, 2)},
            {"button Р", f.Button1, face(f.Button1, 5)},
            {"button +", f.Button4, face(f.Button4, 5)},
            {"menu bar", f.menuBar(), face(f.menuBar(), 1)},
            {"label X=", form2.Label1, face(form2.Label1, 0)},
            {"field X", form2.SpinEdit1, face(form2.SpinEdit1, 3)},
            {"button OK", form2.Button1, face(form2.Button1, 5)},
            // Below the caret, which stands at the start of the empty first line and is not
            // drawn in the text's colour.
            {"About text", memo->viewport(),
             memo->viewport()->rect().adjusted(0, memo->cursorRect().bottom() + 1, 0, 0)},
            {"button Закрыть", Form3->Button1, face(Form3->Button1, 5)},
        };
    }

    // The parts whose text does not reach 4.5 : 1, with their contrast, measured in grabs of
    // their windows.
    QStringList unreadable()
    {
        QCoreApplication::processEvents();
        QHash<QWidget *, QImage> grabs;
        QStringList found;
        for (const Part &part : parts()) {
            QWidget *window = part.widget->window();
            if (!grabs.contains(window))
                grabs.insert(window, window->grab().toImage());
            const QImage &image = grabs.value(window);
            const qreal ratio = image.devicePixelRatio();
            const QRect logical(part.widget->mapTo(window, part.area.topLeft()), part.area.size());
            const QRect area(logical.topLeft() * ratio, logical.size() * ratio);
            const double contrast = textContrast(image, area);
            if (qEnvironmentVariableIsSet("LIFE_PRINT_CONTRAST"))
                qInfo("%s %.2f", part.name, contrast);
            if (contrast < 4.5)
                found << QStringLiteral("%1 %2:1")
                             .arg(QString::fromUtf8(part.name))
                             .arg(contrast, 0, 'f', 2);
        }
        return found;
    }

    QList<QImage> grabs()
    {
        QCoreApplication::processEvents();
        return {windows.form1.grab().toImage(), Form2->grab().toImage(), Form3->grab().toImage()};
    }

    ProgramWindows windows;
    bool ready = false;
};
} // namespace

class TestPalette : public QObject
{
    Q_OBJECT
private slots:
    void contrastRatio_data();
    void contrastRatio();
    void readableUnderEveryPalette_data();
    void readableUnderEveryPalette();
    void followsAPaletteChange();
    void lightPaletteShowsTheNamedColours();
};

void TestPalette::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0, 128, 128) << QColor(0, 128, 128) << 1.0;
    // Published WCAG figures: #777 on white just misses 4.5, navy on a dark theme's grey.
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("white on navy") << QColor(Qt::white) << QColor(0, 0, 128) << 16.0;
    QTest::newRow("navy on Breeze Dark") << QColor(0, 0, 128) << QColor(49, 54, 59) << 1.31;
}

void TestPalette::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(Colors::contrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(Colors::contrastRatio(a, b))));
    QCOMPARE(Colors::contrastRatio(b, a), Colors::contrastRatio(a, b));
}

void TestPalette::readableUnderEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("Qt's light default") << QApplication::palette();
    QTest::newRow("Breeze Dark") << breezeDark();
    QTest::newRow("dark with light tooltips") << darkWithLightTooltips();
}

void TestPalette::readableUnderEveryPalette()
{
    QFETCH(QPalette, palette);
    const PaletteScope scope(palette);
    Windows w;
    QVERIFY(w.ready);
    const QStringList unreadable = w.unreadable();
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral(", "))));
}

// A desktop that changes its theme while the program runs: the windows then look as windows
// made under the new palette do, and come back exactly as they were.
void TestPalette::followsAPaletteChange()
{
    QList<QImage> madeDark;
    {
        const PaletteScope dark(breezeDark());
        Windows fresh;
        QVERIFY(fresh.ready);
        madeDark = fresh.grabs();
    }
    Windows w;
    QVERIFY(w.ready);
    const QList<QImage> light = w.grabs();
    {
        const PaletteScope dark(breezeDark());
        const QList<QImage> changed = w.grabs();
        for (int i = 0; i < changed.size(); ++i)
            QVERIFY2(changed[i] == madeDark[i], qPrintable(QStringLiteral("window %1").arg(i + 1)));
    }
    const QList<QImage> back = w.grabs();
    for (int i = 0; i < light.size(); ++i)
        QVERIFY2(back[i] == light[i], qPrintable(QStringLiteral("window %1").arg(i + 1)));
}

// Under the light default palette the windows are what their named colours make them: a second
// rendering, with those colours set on the same widgets by hand, is the same to the pixel.
void TestPalette::lightPaletteShowsTheNamedColours()
{
    Windows w;
    QVERIFY(w.ready);
    const QList<QImage> shown = w.grabs();

    const QPalette app = QApplication::palette();
    const QColor infoBk = app.color(QPalette::ToolTipBase);
    const QColor btnFace = app.color(QPalette::Button);
    const QColor teal(Colors::clTeal);
    const QColor navy(Colors::clNavy);
    const auto set = [](QWidget *widget,
                        std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
        QPalette p = widget->palette();
        for (const auto &[role, colour] : colours)
            p.setColor(role, colour);
        widget->setPalette(p);
    };
    TForm1 &f = w.windows.form1;
    set(&f, {{QPalette::Window, teal}});
    set(f.Panel1, {{QPalette::Window, teal}});
    set(f.StaticText1, {{QPalette::Window, navy}, {QPalette::WindowText, QColor(Colors::clWhite)}});
    set(f.StringGrid1,
        {{QPalette::Base, infoBk}, {QPalette::Window, btnFace}, {QPalette::Button, btnFace}});
    f.StringGrid1->setFontColor(navy);
    TForm2 &form2 = *Form2;
    set(&form2, {{QPalette::Window, teal}});
    for (QLabel *label : form2.findChildren<QLabel *>())
        set(label,
            {{QPalette::Window, infoBk}, {QPalette::WindowText, app.color(QPalette::WindowText)}});
    TForm3 &form3 = *Form3;
    set(&form3, {{QPalette::Window, teal}});
    set(form3.Memo1, {{QPalette::Base, infoBk}, {QPalette::Text, navy}});

    const QList<QImage> named = w.grabs();
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(named[i] == shown[i], qPrintable(QStringLiteral("window %1").arg(i + 1)));
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
