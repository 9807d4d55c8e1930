// The counter label shows exactly what a plain QLabel shows, whether it paints the text itself or
// copies the image it prepared for that text.

#include "support.h"
#include "toolkit/counterlabel.h"
#include "toolkit/graphics.h"

#include <QScreen>
#include <QTest>

namespace {
// The main window's counter box: a sunken panel, navy with a white text, in a bold serif.
void styleCounter(QLabel &label)
{
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.setLineWidth(1);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setFont(FontMetrics::captionFont(QStringLiteral("Times New Roman"), -16));
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, QColor(Colors::clNavy));
    pal.setColor(QPalette::WindowText, QColor(Colors::clWhite));
    label.setPalette(pal);
    label.setAutoFillBackground(true);
}

// A counter label and a plain QLabel of the same look, side by side in one shown window.
struct Pair
{
    QWidget window;
    CounterLabel *counter = new CounterLabel(&window);
    QLabel *plain = new QLabel(&window);

    Pair()
    {
        for (QLabel *l : {static_cast<QLabel *>(counter), plain})
            styleCounter(*l);
        counter->setGeometry(5, 7, 52, 25);
        plain->setGeometry(150, 7, 52, 25);
        window.resize(260, 40);
        ready = showActive(window);
    }

    QImage onScreen() const
    {
        const QPoint at = counter->mapTo(&window, QPoint());
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), counter->width(), counter->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage plainImage() const
    {
        return plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    bool same() const { return onScreen() == plainImage(); }

    // Runs the event loop until the counter has painted and prepared its next text.
    bool settle() { return paints.settle(); }

    PaintCounter paints{counter};
    bool ready = false; // the window became active
};
} // namespace

class TestCounterLabel : public QObject
{
    Q_OBJECT
private slots:
    void showsWhatQLabelShows_data();
    void showsWhatQLabelShows();
};

void TestCounterLabel::showsWhatQLabelShows_data()
{
    QTest::addColumn<QString>("next");    // told to the counter after it shows "41"
    QTest::addColumn<QString>("shown");   // then shown
    QTest::addColumn<QString>("between"); // what changes in between
    QTest::newRow("the text prepared") << "42"
                                       << "42"
                                       << "";
    QTest::newRow("another text than prepared") << "42"
                                                << "-7"
                                                << "";
    QTest::newRow("longest counter text") << "-2147483648"
                                          << "-2147483648"
                                          << "";
    QTest::newRow("colour changed after preparing") << "42"
                                                    << "42"
                                                    << "palette";
    QTest::newRow("font changed after preparing") << "42"
                                                  << "42"
                                                  << "font";
    QTest::newRow("resized after preparing") << "42"
                                             << "42"
                                             << "size";
    QTest::newRow("window inactive when preparing") << "42"
                                                    << "42"
                                                    << "inactive";
    // A text of spaces (the box holds one after a clear) is painted as the frame alone.
    QTest::newRow("one space, as after a clear") << "1"
                                                 << " "
                                                 << "";
    QTest::newRow("empty text") << "1"
                                << ""
                                << "";
    QTest::newRow("spaces, colour changed") << "1"
                                            << "   "
                                            << "palette";
    // The counter prepares with a label that is never shown, which paints in its active colours.
    QTest::newRow("window inactive, inactive colours differ") << "42"
                                                              << "42"
                                                              << "groups";
}

void TestCounterLabel::showsWhatQLabelShows()
{
    QFETCH(QString, next);
    QFETCH(QString, shown);
    QFETCH(QString, between);
    Pair p;
    QVERIFY(p.ready);
    if (between == "groups") {
        for (QLabel *l : {static_cast<QLabel *>(p.counter), p.plain}) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::red);
            pal.setColor(QPalette::Inactive, QPalette::Window, Qt::green);
            l->setPalette(pal);
        }
    }
    QWidget other;
    if (between == "inactive" || between == "groups") {
        QVERIFY(showActive(other));
    }
    p.counter->setText(QStringLiteral("41"));
    p.plain->setText(QStringLiteral("41"));
    p.counter->setNextText(next);
    QVERIFY(p.settle());
    QVERIFY(p.same());

    for (QLabel *l : {static_cast<QLabel *>(p.counter), p.plain}) {
        if (between == "palette") {
            QPalette pal = l->palette();
            pal.setColor(QPalette::Window, QColor(Colors::clTeal));
            l->setPalette(pal);
        } else if (between == "font") {
            l->setFont(FontMetrics::captionFont(QStringLiteral("Times New Roman"), -12));
        } else if (between == "size") {
            l->resize(l->width() + 30, l->height());
        }
        l->setText(shown);
    }
    QVERIFY(p.settle());
    if (!p.same())
        QFAIL("the counter's pixels differ from a QLabel's");
}

QTEST_MAIN(TestCounterLabel)
#include "tst_counterlabel.moc"
