// Qt's own texts (the context menus of the number fields and the About memo, the scroll bars'
// menu) follow the desktop's language, while the windows stay Russian and left to right.

#include "dependency.h"
#include "program.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {
QString firstItem(QMenu *menu)
{
    const QString text = menu->actions().value(0) ? menu->actions().first()->text() : QString();
    delete menu;
    return text.section(QLatin1Char('\t'), 0, 0); // without the shortcut
}

// The first item of the menu a scroll bar shows on a right click.
QString scrollBarItem()
{
    QScrollBar bar(Qt::Vertical);
    bar.resize(20, 200);
    bar.show();
    QString text;
    // The bar runs its menu in a loop of its own.
    QTimer::singleShot(0, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (!popup->actions().isEmpty())
                text = popup->actions().first()->text();
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&bar, &event);
    return text;
}

struct Texts
{
    QString lineEdit, memo, scrollBar;
};

Texts qtTexts()
{
    QLineEdit edit;
    QPlainTextEdit memo;
    return {firstItem(edit.createStandardContextMenu()),
            firstItem(memo.createStandardContextMenu()), scrollBarItem()};
}

const Texts Russian{QStringLiteral("&Отменить действие"), QStringLiteral("&Отменить действие"),
                    QStringLiteral("Прокрутить сюда")};
const Texts English{QStringLiteral("&Undo"), QStringLiteral("&Undo"),
                    QStringLiteral("Scroll here")};
} // namespace

Q_DECLARE_METATYPE(Texts)

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void followsTheLocale_data();
    void followsTheLocale();
    void startUpTakesTheSystemLocale();
};

void TestTranslation::followsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<bool>("translated"); // the English ones are Qt's own
    QTest::newRow("Russian") << QStringLiteral("ru_RU") << Russian << true;
    QTest::newRow("C") << QStringLiteral("C") << English << false;
    QTest::newRow("English") << QStringLiteral("en_US") << English << true;
    QTest::newRow("Hebrew, still left to right")
        << QStringLiteral("he_IL")
        << Texts{QStringLiteral("&בטל"), QStringLiteral("&בטל"), QStringLiteral("גלול לכאן")}
        << true;
}

void TestTranslation::followsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(Texts, texts);
    QFETCH(bool, translated);
    const std::unique_ptr<QTranslator> translator(installQtTranslation(QLocale(locale)));
    if (translated && !translator)
        LIFE_MISSING_DEPENDENCY(
            "Qt's translations are not installed (package qt6-translations-l10n)");
    QCOMPARE(bool(translator), translated);
    const Texts shown = qtTexts();
    QCOMPARE(shown.lineEdit, texts.lineEdit);
    QCOMPARE(shown.memo, texts.memo);
    QCOMPARE(shown.scrollBar, texts.scrollBar);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

// CTest runs this under LC_ALL=ru_RU.UTF-8 and LC_ALL=C, naming the language it expects in
// LIFE_EXPECT_LANGUAGE.
void TestTranslation::startUpTakesTheSystemLocale()
{
    const QByteArray expected = qgetenv("LIFE_EXPECT_LANGUAGE");
    if (expected.isEmpty())
        QSKIP("run by CTest with LC_ALL and LIFE_EXPECT_LANGUAGE set");
    setUpApplication();
    const Texts shown = qtTexts();
    const Texts &texts = expected == "ru" ? Russian : English;
    QCOMPARE(shown.lineEdit, texts.lineEdit);
    QCOMPARE(shown.scrollBar, texts.scrollBar);
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
