// LineEditor's look beside QLineEdit's, in the same window, font, size and style: the pixels of
// the text, its selection and caret; the positions a click or a tap at each x gives; the gaps
// a tab leaves in a scrolled editor; and the caret's place as an input method is told it.

#include "toolkit/lineeditor.h"

#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>

namespace {
// The caret's rectangle, which QLineEdit keeps to itself.
class ReferenceEdit : public QLineEdit
{
public:
    using QLineEdit::cursorRect;
    using QLineEdit::QLineEdit;
};

// A window holding both editors the same size, one above the other; the caret does not blink.
struct Pair
{
    QWidget window;
    ReferenceEdit *reference = new ReferenceEdit(&window);
    LineEditor *editor = new LineEditor(&window);

    explicit Pair(int width)
    {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        const int height = reference->sizeHint().height();
        reference->setGeometry(0, 0, width, height);
        editor->setGeometry(0, height + 10, width, height);
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    void setText(const QString &text)
    {
        reference->setText(text);
        editor->setText(text);
    }
    void setSelection(int start, int length)
    {
        reference->setSelection(start, length);
        editor->setSelection(start, length);
    }
};

// The editor as drawn with the keyboard focus, its caret showing, and a selection set after the
// focus came (an editor that loses the focus deselects).
template <typename Edit> QImage drawnFocused(Edit *edit, int start, int length)
{
    edit->setFocus();
    edit->setSelection(start, length);
    QCoreApplication::processEvents();
    return edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns where two pictures of the same size differ, as "x1 x2 ..." (at most ten).
QString differingColumns(const QImage &mine, const QImage &theirs)
{
    QStringList columns;
    for (int x = 0; x < mine.width() && columns.size() < 10; ++x)
        for (int y = 0; y < mine.height(); ++y)
            if (mine.pixel(x, y) != theirs.pixel(x, y)) {
                columns << QString::number(x);
                break;
            }
    return columns.join(u' ');
}

// The position an input method is told for a tap at x in the editor that has the focus.
int tapped(QWidget *edit, int x)
{
    edit->setFocus();
    return QInputMethod::queryFocusObject(Qt::ImCursorPosition, QPointF(x, 5)).toInt();
}

const QString Hebrew = QStringLiteral(u"שלום עולם");
const QString Arabic = QStringLiteral(u"مرحبا بالعالم");
} // namespace

class TestLineEditorLook : public QObject
{
    Q_OBJECT
private slots:
    void drawnAsByALineEdit_data();
    void drawnAsByALineEdit();
    void tabStopsAsInALineEdit_data();
    void tabStopsAsInALineEdit();
    void inputMethodRectanglesAsByALineEdit_data();
    void inputMethodRectanglesAsByALineEdit();
    void caretShownAsByALineEdit_data();
    void caretShownAsByALineEdit();
};

void TestLineEditorLook::drawnAsByALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("Hebrew in 400 px, caret at its start") << Hebrew << 400 << 0 << 0;
    QTest::newRow("Hebrew in 150 px, caret at its end") << Hebrew << 150 << int(Hebrew.size()) << 0;
    QTest::newRow("Hebrew in 97 px, caret inside") << Hebrew << 97 << 3 << 0;
    QTest::newRow("Arabic in 200 px, a selection") << Arabic << 200 << 2 << 5;
    QTest::newRow("Arabic in 133 px, a selection backwards") << Arabic << 133 << 9 << -6;
    QTest::newRow("Hebrew with digits in 180 px, a selection over them")
        << QStringLiteral(u"שלום 12345 עולם") << 180 << 3 << 8;
    QTest::newRow("Hebrew wider than 80 px, caret at its start")
        << Hebrew.repeated(4) << 80 << 0 << 0;
    QTest::newRow("Latin wider than 80 px, a selection back to its start")
        << QStringLiteral("Hello, world").repeated(4) << 80 << 4 << -4;
    QTest::newRow("Latin in 150 px, a selection")
        << QStringLiteral("Hello, world") << 150 << 1 << 6;
    QTest::newRow("Hebrew then Latin in 400 px, caret at its end")
        << QStringLiteral(u"שלום abc") << 400 << 8 << 0;
}

// The two editors drawn pixel for pixel alike, and a click at each x of them giving the same
// position: the caret lands where the user aimed.
void TestLineEditorLook::drawnAsByALineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, start);
    QFETCH(int, length);
    Pair pair(width);
    pair.setText(text);
    QVERIFY(pair.show());
    const QImage mine = drawnFocused(pair.editor, start, length);
    const QImage theirs = drawnFocused(pair.reference, start, length);
    QCOMPARE(mine.size(), theirs.size());
    QVERIFY2(mine == theirs,
             qPrintable(u"the pictures differ at x = "_qs + differingColumns(mine, theirs)));

    const int y = pair.editor->height() / 2;
    for (int x = 0; x < width; ++x) {
        pair.setSelection(start, length);
        // What an input method is told of a tap there.
        QCOMPARE(tapped(pair.editor, x), tapped(pair.reference, x));
        pair.setSelection(start, length);
        QTest::mouseClick(pair.reference, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseClick(pair.editor, Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY2(pair.editor->cursorPosition() == pair.reference->cursorPosition(),
                 qPrintable(QStringLiteral("a click at x = %1: position %2, QLineEdit's %3")
                                .arg(x)
                                .arg(pair.editor->cursorPosition())
                                .arg(pair.reference->cursorPosition())));
    }
}

void TestLineEditorLook::tabStopsAsInALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    const QString tail = QStringLiteral("\tab\tc\tdef");
    QTest::newRow("tabs after 40 letters") << QString(40, u'm') + tail << 300;
    QTest::newRow("tabs after 41 letters") << QString(41, u'm') + tail << 320;
    QTest::newRow("tabs after 57 narrow letters") << QString(57, u'i') + tail << 250;
    QTest::newRow("a tab before the part shown too")
        << QStringLiteral("ab\t") + QString(45, u'w') + tail << 320;
    QTest::newRow("tabs a long text's window away from its start")
        << QString(1500, u'x') + QStringLiteral("\t") + QString(30, u'n') + tail << 400;
    QTest::newRow("right-to-left text") << Hebrew.repeated(6) + QStringLiteral(u"\tשל\tם") << 200;
}

// In an editor scrolled to the end of its text, each tab reaches the next tab stop counted from
// the text's start, not from the first character shown: the gap after it stays as wide as the
// text scrolls.
void TestLineEditorLook::tabStopsAsInALineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    Pair pair(width);
    pair.setText(text);
    QVERIFY(pair.show());
    QCoreApplication::processEvents();
    // Shown from a character that follows no tab, where a tab stop is only by chance.
    const int first = pair.editor->laidOutPositions().first;
    QVERIFY(first > 0 && text.at(first - 1) != u'\t');
    // QLineEdit scrolls when it paints, so that the caret moved without a paint shows where the
    // tab is in the picture as it is.
    const auto referenceX = [&](int position) {
        pair.reference->setCursorPosition(position);
        return pair.reference->cursorRect().x();
    };
    // Each tab shown whole; the two editors lay the text out from origins a fraction of a pixel
    // apart, so that its edges may round a pixel apart.
    int compared = 0;
    for (qsizetype tab = text.indexOf(u'\t'); tab >= 0; tab = text.indexOf(u'\t', tab + 1)) {
        const int position = int(tab);
        if (pair.editor->characterRect(position - 1).isEmpty() ||
            pair.editor->characterRect(position + 1).isEmpty())
            continue;
        const int theirs = std::abs(referenceX(position + 1) - referenceX(position));
        const int mine = pair.editor->characterRect(position).width();
        QVERIFY2(std::abs(mine - theirs) <= 1,
                 qPrintable(QStringLiteral("the tab at %1: %2 px, QLineEdit's %3")
                                .arg(tab)
                                .arg(mine)
                                .arg(theirs)));
        ++compared;
    }
    QVERIFY(compared > 0);
}

void TestLineEditorLook::inputMethodRectanglesAsByALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("preedit");
    const QString latin = QStringLiteral("Hello, world");
    QTest::newRow("Latin, caret inside") << latin << 4 << 0 << QString();
    QTest::newRow("Latin, a selection") << latin << 2 << 7 << QString();
    QTest::newRow("Latin, empty") << QString() << 0 << 0 << QString();
    QTest::newRow("Latin, the caret inside a preedit") << latin << 5 << 0 << QStringLiteral("xyz");
    QTest::newRow("Hebrew, caret at its start") << Hebrew << 0 << 0 << QString();
    QTest::newRow("Arabic, a selection backwards") << Arabic << 9 << -5 << QString();
}

// Where an input method puts its candidate window: the rectangles of the caret and the anchor.
void TestLineEditorLook::inputMethodRectanglesAsByALineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, preedit);
    Pair pair(240);
    pair.setText(text);
    pair.setSelection(start, length);
    QVERIFY(pair.show());
    if (!preedit.isEmpty()) {
        QInputMethodEvent event(preedit, {{QInputMethodEvent::Cursor, 1, 1, {}}});
        QApplication::sendEvent(pair.reference, &event);
        QApplication::sendEvent(pair.editor, &event);
    }
    for (const Qt::InputMethodQuery query :
         {Qt::ImCursorRectangle, Qt::ImAnchorRectangle, Qt::ImInputItemClipRectangle}) {
        const QRect theirs = pair.reference->inputMethodQuery(query).toRect();
        const QRect mine = pair.editor->inputMethodQuery(query).toRect();
        QVERIFY2(mine == theirs, qPrintable(QStringLiteral("query %1: (%2, %3) %4 x %5, "
                                                           "QLineEdit's (%6, %7) %8 x %9")
                                                .arg(int(query))
                                                .arg(mine.x())
                                                .arg(mine.y())
                                                .arg(mine.width())
                                                .arg(mine.height())
                                                .arg(theirs.x())
                                                .arg(theirs.y())
                                                .arg(theirs.width())
                                                .arg(theirs.height())));
    }
}

void TestLineEditorLook::caretShownAsByALineEdit_data()
{
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("caretLength"); // of the event's Cursor attribute; -1: none
    QTest::addColumn<bool>("thenPlain");  // followed by an event without a Cursor attribute
    QTest::addColumn<bool>("formatted");  // underlined by a TextFormat attribute
    const QString preedit = QStringLiteral("xyz");
    QTest::newRow("a preedit whose caret the input method hides")
        << preedit << QString() << 0 << false << true;
    QTest::newRow("a preedit whose caret it shows") << preedit << QString() << 1 << false << true;
    QTest::newRow("a preedit without a caret attribute")
        << preedit << QString() << -1 << false << true;
    QTest::newRow("a commit that hides the caret after it")
        << QString() << u"ab"_qs << 0 << false << true;
    QTest::newRow("a hidden caret shown by the next event")
        << preedit << QString() << 0 << true << true;
    QTest::newRow("a preedit without a format") << preedit << QString() << 1 << false << false;
}

// An input method's event shows or hides the caret (a Cursor attribute of length 0 hides it)
// until its next event, and its preedit is drawn with the formats it gives, or none.
void TestLineEditorLook::caretShownAsByALineEdit()
{
    QFETCH(QString, preedit);
    QFETCH(QString, commit);
    QFETCH(int, caretLength);
    QFETCH(bool, thenPlain);
    QFETCH(bool, formatted);
    Pair pair(200);
    pair.setText(QStringLiteral("Hello"));
    QVERIFY(pair.show());
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    const QInputMethodEvent::Attribute format{QInputMethodEvent::TextFormat, 0, int(preedit.size()),
                                              underline};
    QList<QInputMethodEvent::Attribute> attributes;
    if (formatted)
        attributes.append(format);
    if (caretLength >= 0)
        attributes.append({QInputMethodEvent::Cursor, 1, caretLength, {}});
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    const auto drawn = [&](auto *edit) {
        edit->setFocus();
        QApplication::sendEvent(edit, &event);
        if (thenPlain) {
            QInputMethodEvent plain(preedit, {format});
            QApplication::sendEvent(edit, &plain);
        }
        QCoreApplication::processEvents();
        return edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage mine = drawn(pair.editor);
    const QImage theirs = drawn(pair.reference);
    QVERIFY2(mine == theirs,
             qPrintable(u"the pictures differ at x = "_qs + differingColumns(mine, theirs)));
}

QTEST_MAIN(TestLineEditorLook)
#include "tst_lineeditor_look.moc"
