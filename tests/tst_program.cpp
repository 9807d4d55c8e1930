// The making of the program's windows: the main window at once, the two dialogs after its first
// frame, or before the first input event or the first command that uses one when that comes
// sooner, each whole when it appears and in the order Form1, Form2, Form3.

#include "game.h"
#include "help.h"
#include "param.h"
#include "program.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace {
// What a dialog being whole means here: its last-made components in place, with their texts.
bool dialogsWhole(const TForm1 &form1)
{
    if (!Form2 || !Form3 || Form2->parentWidget() != &form1 || Form3->parentWidget() != &form1)
        return false;
    const auto *memo = Form3->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    const auto *close = Form3->findChild<QPushButton *>(QStringLiteral("Button1"));
    return Form2->SpinEdit3 && Form2->Button1 && Form2->Button1->geometry().isValid() && memo &&
           !memo->toPlainText().isEmpty() && close && close->text() == QStringLiteral("Закрыть");
}

// Records, as an event reaches its receiver, whether the dialogs were whole by then.
class Arrival : public QObject
{
public:
    Arrival(QObject *receiver, QEvent::Type type, const TForm1 &form1)
        : m_type(type), m_form1(form1)
    {
        receiver->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && !seen) {
            seen = true;
            whole = dialogsWhole(m_form1);
        }
        return false;
    }

    bool seen = false;
    bool whole = false;

private:
    QEvent::Type m_type;
    const TForm1 &m_form1;
};

using Send = std::function<QObject *(TForm1 &)>;
} // namespace
Q_DECLARE_METATYPE(Send)

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void dialogsFollowTheFirstFrame();
    void inputFindsTheDialogsWhole_data();
    void inputFindsTheDialogsWhole();
    void commandsFindTheDialogsWhole_data();
    void commandsFindTheDialogsWhole();
};

void TestProgram::dialogsFollowTheFirstFrame()
{
    ProgramWindows windows;
    QCOMPARE(Form1, &windows.form1);
    QVERIFY(!Form2);
    QVERIFY(!Form3);
    windows.show();
    QTRY_VERIFY(dialogsWhole(windows.form1));
    // Made in order: the main window's children keep the order in which they were added.
    const QObjectList children = windows.form1.children();
    QVERIFY(children.indexOf(Form2) < children.indexOf(Form3));
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form3->isVisible());
    // Made once, whatever comes after.
    TForm2 *const form2 = Form2;
    QTest::keyClick(windows.form1.StringGrid1, Qt::Key_Right);
    QCOMPARE(Form2, form2);
}

void TestProgram::inputFindsTheDialogsWhole_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<int>("type");
    QTest::newRow("key to the board") << Send([](TForm1 &f) -> QObject * {
        QTest::keyPress(f.StringGrid1, Qt::Key_Down);
        return f.StringGrid1;
    }) << int(QEvent::KeyPress);
    QTest::newRow("click on the menu bar") << Send([](TForm1 &f) -> QObject * {
        QTest::mousePress(f.menuBar(), Qt::LeftButton, {}, QPoint(20, 8));
        return f.menuBar();
    }) << int(QEvent::MouseButtonPress);
    QTest::newRow("wheel over the board") << Send([](TForm1 &f) -> QObject * {
        QWheelEvent wheel(QPointF(30, 30), QPointF(30, 30), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.StringGrid1, &wheel);
        return f.StringGrid1;
    }) << int(QEvent::Wheel);
}

// Input can come before the first frame (a click or a key into a window mapped but not yet
// drawn): the dialogs are whole before its event reaches the receiver.
void TestProgram::inputFindsTheDialogsWhole()
{
    QFETCH(Send, send);
    QFETCH(int, type);
    ProgramWindows windows;
    QVERIFY(!Form2);
    Arrival arrival(windows.form1.StringGrid1, QEvent::Type(type), windows.form1);
    Arrival barArrival(windows.form1.menuBar(), QEvent::Type(type), windows.form1);
    send(windows.form1);
    QVERIFY(arrival.seen || barArrival.seen);
    QVERIFY(arrival.seen ? arrival.whole : barArrival.whole);
}

void TestProgram::commandsFindTheDialogsWhole_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("parameters (N1)") << "N1"
                                     << "Form2";
    QTest::newRow("about (N9)") << "N9"
                                << "Form3";
}

// A command can come with no input event before it (a screen reader's action on a menu item)
// while the main window is shown but not yet drawn: it opens its dialog, whole.
void TestProgram::commandsFindTheDialogsWhole()
{
    QFETCH(QString, action);
    QFETCH(QString, dialog);
    ProgramWindows windows;
    windows.show();
    auto *const item = windows.form1.findChild<QAction *>(action);
    QVERIFY(item);
    QString opened;
    bool whole = false;
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *const modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            whole = dialogsWhole(windows.form1);
            modal->close();
        }
    });
    closer.start(0);
    QVERIFY(!Form2);
    item->trigger();
    QCOMPARE(opened, dialog);
    QVERIFY(whole);
    QCOMPARE(Form2->parentWidget(), &windows.form1);
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
