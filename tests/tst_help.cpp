/*
 * Checks the About window, TForm3, and the program icon against literal expected values: text,
 * placement, colours, fonts, keys and pixels. Tests of the window at rest build a form and read it
 * directly. Those about its use go through openAbout(), which runs a script while the form is open
 * modally; the script stores what it sees in locals, and the test compares them after the window
 * has gone. Several tests open one form repeatedly, since its text, caret and focus must carry
 * over from one opening to the next. initTestCase() has to install the application icon before
 * window() compares against it.
 */
#include "appicon.h"
#include "help.h"
#include "support.h"
#include "toolkit/graphics.h"
#include "toolkit/modal.h"

#include <QApplication>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

namespace {
// The memo's text line by line, compared exactly, so leading, trailing and doubled spaces count.
// Tests also rely on the layout: nine lines, the X at index 6, and an empty first line, which
// fixes the caret positions in editsSurviveReopening().
constexpr const char16_t *expectedLines[] = {
    u"",
    u"     Игра \"Жизнь\" , придуманная Джоном Конвеем,",
    u" позволяет проследить увлекательную картину \"эволюции\" ",
    u" фигур на игровом поле, происходяшую по законам, подобным ",
    u" законам эволюции  в настоящих экологических системах.",
    u"",
    u"     Фигуры набираются из знаков X (латинская).",
    u"",
    u"     Разработчик  -  Сорвенин",
};

QString expectedText()
{
    QStringList lines;
    for (const char16_t *line : expectedLines)
        lines << QString::fromUtf16(line);
    // Nine lines give eight separators and no newline at the end, the form in which toPlainText()
    // returns nine blocks.
    return lines.join(QLatin1Char('\n'));
}

// The ways to close the window. They travel through the data table as plain int, so closing_data()
// casts them and closing() switches on the number.
enum Way
{
    ClickButton,
    EnterOnButton,
    SpaceOnButton,
    CloseBox,
    CallSlot
};

// Opens the window as the About command does and runs `act` once it is up and active.
ModalRun openAbout(TForm3 &form, const std::function<void()> &act)
{
    // The window passed to the script is ignored, because callers capture their own form and act
    // on its controls directly.
    return runModal([&] { execModal(form); }, [&](QWidget *) { act(); });
}

// Sends each character as a key event that carries its text, with no real key code. The memo
// inserts the event's text, so Cyrillic letters work although they have no matching character key
// in QTest::keyClick().
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Sixteen colours as 0xRRGGBB with a zero alpha byte. A pixel must be masked before the lookup:
// opaque red is 0xFFFF0000, and only after & 0xFFFFFF does it equal the entry 0xFF0000.
const QList<QRgb> &windowsPalette()
{
    static const QList<QRgb> colours = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return colours;
}
} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialText();
    void window();
    void controls_data();
    void controls();
    void memoSettings();
    void closing_data();
    void closing();
    void escapeAndEnterKeepOpen();
    void focusAcrossOpenings();
    void editsSurviveReopening();
    void emptiedBoxStaysEmpty();
    void icon_data();
    void icon();
};

void TestHelp::initTestCase()
{
    QApplication::setWindowIcon(lifeIcon());
}

void TestHelp::initialText()
{
    TForm3 form;
    const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    const QStringList expected = expectedText().split(QLatin1Char('\n'));
    // Checked before the loop, so that a text of another length fails here and not on an index out
    // of range.
    QCOMPARE(lines.size(), 9);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    // Blocks are paragraphs, so a long line that wraps on the screen still counts once.
    QCOMPARE(form.Memo1->document()->blockCount(), 9);
    // The Latin letter, the live-cell code, not the Cyrillic one that looks the same.
    QVERIFY(lines.at(6).contains(QChar(u'X')));
    QVERIFY(!lines.at(6).contains(QChar(u'Х')));
    QCOMPARE(lines.at(8), QStringLiteral("     Разработчик  -  Сорвенин"));
}

void TestHelp::window()
{
    TForm3 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form3"));
    QCOMPARE(form.windowTitle(), QStringLiteral("О программе"));
    // Building the form must not show it; only then does show() below decide when it appears.
    QVERIFY(!form.isVisible());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The position is that of the outer frame, while the size on the next line is that of the
    // client area without it.
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(200, 112));
    QCOMPARE(form.size(), QSize(451, 242));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(form.minimumSize() != form.maximumSize()); // sizeable
    QVERIFY(form.autoFillBackground());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Colors::clTeal));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pixelSize(), 11);
    QVERIFY(!form.windowIcon().isNull());
    // QIcon has no equality operator, so the lists of sizes stand in for comparing the icons
    // themselves.
    QCOMPARE(form.windowIcon().availableSizes(), QApplication::windowIcon().availableSizes());

    // Absolute places: resizing leaves the controls where they are.
    form.resize(700, 500);
    QCOMPARE(form.Memo1->geometry(), QRect(5, 5, 441, 199));
    QCOMPARE(form.Button1->geometry(), QRect(176, 210, 97, 25));
}

void TestHelp::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("text");
    // The text column is compared for push buttons alone, so the memo's entry is a filler;
    // initialText() covers its contents.
    QTest::newRow("Memo1") << "Memo1" << QRect(5, 5, 441, 199) << "Times New Roman" << 16
                           << QString();
    QTest::newRow("Button1") << "Button1" << QRect(176, 210, 97, 25) << "MS Sans Serif" << 11
                             << QStringLiteral("Закрыть");
}

void TestHelp::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(QString, text);
    TForm3 form;
    // Looked up by object name, so a renamed control fails here, before the pointer is used.
    auto *w = form.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), &form);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().family(), family);
    QCOMPARE(w->font().pixelSize(), pixelSize);
    if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), text);
}

void TestHelp::memoSettings()
{
    TForm3 form;
    QPlainTextEdit *memo = form.Memo1;
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WordWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->frameShape(), QFrame::StyledPanel);
    QCOMPARE(memo->frameShadow(), QFrame::Sunken);
    QCOMPARE(memo->palette().color(QPalette::Base), Colors::clInfoBk());
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(Colors::clNavy));

    // A line wider than the box wraps at a space instead of scrolling.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The text is laid out and drawn in the memo's font, set while the window was hidden.
    QCOMPARE(memo->document()->defaultFont(), memo->font());
    // Twenty words, "эволюция0" to "эволюция19", make 209 characters with the spaces, far too many
    // for one line of a box 441 pixels wide.
    QStringList words;
    for (int i = 0; i < 20; ++i)
        words << QStringLiteral("эволюция%1").arg(i);
    memo->appendPlainText(words.join(QLatin1Char(' ')));
    // appendPlainText() starts a new paragraph, so the last block holds just the long line.
    const QTextBlock wide = memo->document()->lastBlock();
    QVERIFY(wide.layout()->lineCount() > 1);
    for (int i = 0; i < wide.layout()->lineCount(); ++i) {
        const QTextLine line = wide.layout()->lineAt(i);
        const QString piece = wide.text().mid(line.textStart(), line.textLength());
        // Each visual line has to begin with a whole word. A break inside a word, or before the
        // space, would leave a piece starting with something else, and the message shows that
        // piece.
        QVERIFY2(piece.startsWith(QStringLiteral("эволюция")), qPrintable(piece));
    }
    QCOMPARE(memo->horizontalScrollBar()->isVisible(), false);
}

void TestHelp::closing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("click on Закрыть") << int(ClickButton);
    QTest::newRow("Enter on the focused Закрыть") << int(EnterOnButton);
    QTest::newRow("Space on the focused Закрыть") << int(SpaceOnButton);
    QTest::newRow("close box") << int(CloseBox);
    QTest::newRow("Button1Click") << int(CallSlot);
}

void TestHelp::closing()
{
    QFETCH(int, way);
    TForm3 form;
    // The same form is opened twice, so each way of closing must leave it fit to be opened again.
    for (int opening = 0; opening < 2; ++opening) {
        const ModalRun run = openAbout(form, [&] {
            switch (way) {
            case ClickButton:
                QTest::mouseClick(form.Button1, Qt::LeftButton);
                break;
            case EnterOnButton:
            case SpaceOnButton:
                // The second opening starts on the button already.
                if (QApplication::focusWidget() == form.Memo1)
                    QTest::keyClick(form.Memo1, Qt::Key_Tab);
                // A QVERIFY here would return from the lambda only, not from the test, so a
                // warning reports the trouble and the checks after the run decide.
                if (QApplication::focusWidget() != form.Button1)
                    qWarning("Tab did not move the focus to the button");
                QTest::keyClick(QApplication::focusWidget(),
                                way == EnterOnButton ? Qt::Key_Return : Qt::Key_Space);
                break;
            case CloseBox:
                form.close();
                break;
            case CallSlot:
                // Called by name through the meta-object, so Button1Click must stay a slot or
                // otherwise invokable; the compiler doesn't check the string.
                QMetaObject::invokeMethod(&form, "Button1Click");
                break;
            }
        });
        const char *which = opening == 0 ? "first opening" : "second opening";
        QVERIFY2(run.window == QLatin1String("Form3") && run.active, which);
        QVERIFY2(run.closedByScript, which);
        QVERIFY(!form.isVisible());
    }
}

void TestHelp::escapeAndEnterKeepOpen()
{
    TForm3 form;
    bool openAfterEscapeInMemo = false, openAfterEnter = false, openAfterEscapeOnButton = false;
    int blocksAfterEnter = 0;
    const ModalRun run = openAbout(form, [&] {
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        openAfterEscapeInMemo = form.isVisible();
        // From the end of the text, the two Enter keys below add two empty blocks: 9 + 2 = 11.
        form.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QTest::keyClick(form.Memo1, Qt::Key_Enter);
        openAfterEnter = form.isVisible();
        blocksAfterEnter = form.Memo1->document()->blockCount();
        // Tab has to leave the memo, not insert a tab character, so that the next Escape is
        // pressed with the focus on the button.
        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        QTest::keyClick(form.Button1, Qt::Key_Escape);
        openAfterEscapeOnButton = form.isVisible();
    });
    QVERIFY(run.active);
    // Nothing in this script closes the window, so a true value would mean that one of the keys
    // did.
    QVERIFY(!run.closedByScript);
    QVERIFY(openAfterEscapeInMemo);
    QVERIFY(openAfterEnter);
    QCOMPARE(blocksAfterEnter, 11);
    QVERIFY(openAfterEscapeOnButton);
}

// Follows the focus through three openings: it starts on the memo, Tab takes it to the button, the
// second opening finds it there, Tab wraps it round, and the third finds it on the memo again.
void TestHelp::focusAcrossOpenings()
{
    TForm3 form;
    QWidget *first = nullptr, *second = nullptr, *third = nullptr;
    openAbout(form, [&] {
        first = QApplication::focusWidget();
        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        form.close();
    });
    openAbout(form, [&] {
        second = QApplication::focusWidget();
        QTest::keyClick(form.Button1, Qt::Key_Tab); // round to the memo
        form.close();
    });
    openAbout(form, [&] {
        third = QApplication::focusWidget();
        form.close();
    });
    QCOMPARE(first, form.Memo1);
    QCOMPARE(second, form.Button1);
    QCOMPARE(third, form.Memo1);
}

void TestHelp::editsSurviveReopening()
{
    TForm3 form;
    const QString typed = QStringLiteral("Привет, X ");
    int caret = -1;
    openAbout(form, [&] {
        // textCursor() returns a copy, so the moved cursor has to be set back on the memo to take
        // effect.
        QTextCursor cursor = form.Memo1->textCursor();
        cursor.setPosition(7); // inside the second line
        form.Memo1->setTextCursor(cursor);
        typeText(form.Memo1, typed);
        caret = form.Memo1->textCursor().position();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    // The typed text has 10 characters, so the caret ends at 17.
    QCOMPARE(caret, 7 + int(typed.size()));
    // Index and caret position agree because a block separator counts as one character, like the
    // newline. Position 0 is the empty first line, the second begins at 1, and 7 falls after its
    // five spaces and first letter.
    const QString edited = expectedText().insert(7, typed);

    QString textSeen;
    int caretSeen = -1;
    QWidget *focusSeen = nullptr;
    openAbout(form, [&] {
        textSeen = form.Memo1->toPlainText();
        caretSeen = form.Memo1->textCursor().position();
        focusSeen = QApplication::focusWidget();
        form.close();
    });
    QCOMPARE(textSeen, edited);
    QCOMPARE(caretSeen, caret);
    QCOMPARE(focusSeen, form.Button1); // the click on Закрыть took the focus
}

void TestHelp::emptiedBoxStaysEmpty()
{
    TForm3 form;
    openAbout(form, [&] {
        QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.Memo1, Qt::Key_Delete);
        form.close();
    });
    for (int opening = 0; opening < 2; ++opening) {
        // Differs from the expected empty text, so a script that never ran can't pass for an
        // emptied memo.
        QString seen = QStringLiteral("not opened");
        openAbout(form, [&] {
            seen = form.Memo1->toPlainText();
            form.close();
        });
        QCOMPARE(seen, QString());
    }
}

void TestHelp::icon_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16 x 16") << 16;
    QTest::newRow("32 x 32") << 32;
}

void TestHelp::icon()
{
    QFETCH(int, size);
    const QIcon icon = lifeIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));

    // The image itself, as the resource holds it, not a scaled copy of the other size.
    QImageReader reader(QStringLiteral(":/icons/life-%1.xpm").arg(size));
    QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Both sides are brought to one pixel format, so the comparison is about pixels and not about
    // how each image was stored.
    QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32), image);

    int transparent = 0, red = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb p = image.pixel(x, y);
            // A fully transparent pixel is counted and skipped, as its colour doesn't show. The
            // rest must be fully opaque, with no half-transparent edges.
            if (qAlpha(p) == 0) {
                ++transparent;
                continue;
            }
            QCOMPARE(qAlpha(p), 255);
            QVERIFY2(windowsPalette().contains(p & 0xFFFFFF),
                     qPrintable(QStringLiteral("pixel %1,%2 is #%3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(p & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
            if ((p & 0xFFFFFF) == 0xFF0000)
                ++red;
        }
    }
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
    // Rough bounds that catch a blank or wrongly masked image: at 16 x 16, more than 64 of the 256
    // pixels are transparent and more than 32 red; at 32 x 32, more than 256 and 128.
    QVERIFY(transparent > size * size / 4);
    QVERIFY(red > size * size / 8);
}

// Written out in place of QTEST_MAIN so that a fixed style is set before any form is built. The
// application object must exist before the widgets do, and the result of qExec() becomes the exit
// code, nonzero when a test fails.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    TestHelp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_help.moc"
