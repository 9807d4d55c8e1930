// What assistive technology is told of the program, through QAccessible as a screen reader's
// bridge asks it: the tool strip's buttons, the move counter, the Parameters dialog's fields,
// their labels and arrow buttons, and the events of the fields.

#include "game.h"
#include "param.h"
#include "support.h"
#include "toolkit/spinedit.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The whole text of a text interface.
QString allText(QAccessibleInterface *iface)
{
    QAccessibleTextInterface *text = iface->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

bool related(QAccessibleInterface *iface, QAccessible::Relation relation, QObject *to)
{
    for (const auto &pair : iface->relations(relation))
        if (pair.first && pair.first->object() == to)
            return true;
    return false;
}

// The accessible child of the interface with that name; null if none.
QAccessibleInterface *childNamed(QAccessibleInterface *iface, const QString &name)
{
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i);
            child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

SpinEdit *field(TForm2 &dialog, int n)
{
    return n == 1 ? dialog.SpinEdit1 : n == 2 ? dialog.SpinEdit2 : dialog.SpinEdit3;
}

QLabel *label(TForm2 &dialog, int n)
{
    return n == 1 ? dialog.Label1 : n == 2 ? dialog.Label2 : dialog.Label3;
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void toolStripButtonsAreNamedByTheirHints_data();
    void toolStripButtonsAreNamedByTheirHints();
    void counterReportsItsTextAsItsValue();
    void counterChangesAreAnnounced_data();
    void counterChangesAreAnnounced();

    void fieldsAreSpinBoxes_data();
    void fieldsAreSpinBoxes();
    void valueFollowsTheFieldRules_data();
    void valueFollowsTheFieldRules();
    void valueSetFromOutsideStaysInRange_data();
    void valueSetFromOutsideStaysInRange();
    void textIsEditableThroughTheSpinBox();
    void arrowButtonsAreNamedAndPress_data();
    void arrowButtonsAreNamedAndPress();

    void valueChangesAreAnnounced_data();
    void valueChangesAreAnnounced();
    void focusGoesToTheTextBoxOfTheSpinBox();
};

void TestAccessibility::toolStripButtonsAreNamedByTheirHints_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("Р") << 1 << QStringLiteral("Рождение");
    QTest::newRow("С") << 2 << QStringLiteral("Смерть");
    QTest::newRow("П") << 3 << QStringLiteral("Пересчет");
    QTest::newRow("+") << 4 << QStringLiteral("Увеличить");
    QTest::newRow("-") << 5 << QStringLiteral("Уменьшить");
    QTest::newRow("*") << 6 << QStringLiteral("Мутация");
}

void TestAccessibility::toolStripButtonsAreNamedByTheirHints()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    TForm1 f;
    QPushButton *buttons[] = {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5, f.Button6};
    QPushButton *button = buttons[index - 1];
    QAccessibleInterface *iface = accessible(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // The caption stays what the eye sees, and pressing it through the interface clicks it (as
    // an animated click, a moment later).
    QCOMPARE(button->text(), QString::fromUtf8(QTest::currentDataTag()));
    QSignalSpy clicked(button, &QPushButton::clicked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.size(), 1);
}

void TestAccessibility::counterReportsItsTextAsItsValue()
{
    TForm1 f;
    QVERIFY(showActive(f));
    QAccessibleInterface *iface = accessible(f.StaticText1);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Число ходов"));
    QVERIFY(iface->state().readOnly);
    // Cleared at the start: one space.
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral(" "));
    for (int step = 1; step <= 12; ++step)
        f.N2Click();
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("12"));
    QCOMPARE(allText(iface), QStringLiteral("12"));
    QCOMPARE(iface->textInterface()->characterCount(), 2);
    QCOMPARE(iface->textInterface()->text(1, 2), QStringLiteral("2"));
    // Its name stays the hint whatever it shows.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Число ходов"));
    f.N8Click();
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral(" "));
}

void TestAccessibility::counterChangesAreAnnounced_data()
{
    QTest::addColumn<int>("steps"); // before the command
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("removed"); // empty: no event
    QTest::addColumn<QString>("inserted");
    QTest::newRow("the first step") << 0 << QByteArray("N2Click") << " "
                                    << "1";
    QTest::newRow("the tenth step") << 9 << QByteArray("N2Click") << "9"
                                    << "10";
    QTest::newRow("a clear after steps") << 3 << QByteArray("N8Click") << "3"
                                         << " ";
    QTest::newRow("a clear of a cleared board: nothing") << 0 << QByteArray("N8Click") << ""
                                                         << "";
}

// The counter's name stays its hint, so Qt tells of no change of its text: a screen reader hears
// of a new count as an update of the text.
void TestAccessibility::counterChangesAreAnnounced()
{
    if (!AccessibilityEvents::available())
        QSKIP("built without Qt's private headers: no accessibility events to watch");
    QFETCH(int, steps);
    QFETCH(QByteArray, command);
    QFETCH(QString, removed);
    QFETCH(QString, inserted);
    TForm1 f;
    QVERIFY(showActive(f));
    for (int step = 0; step < steps; ++step)
        f.N2Click();
    AccessibilityEvents events;
    QVERIFY(QMetaObject::invokeMethod(&f, command.constData()));
    const QList<AccessibilityEvents::Event> updates =
        events.of(QAccessible::TextUpdated, f.StaticText1);
    if (removed.isEmpty()) {
        QCOMPARE(updates.size(), 0);
        return;
    }
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates[0].removed, removed);
    QCOMPARE(updates[0].inserted, inserted);
    QCOMPARE(accessible(f.StaticText1)->text(QAccessible::Value), inserted);
    // The counter prepares the image of the next count when the loop is idle, with a label that
    // is never shown: a screen reader hears nothing of it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (const AccessibilityEvents::Event &event : std::as_const(events.events)) {
        const auto *widget = qobject_cast<const QWidget *>(event.object.data());
        if (widget && widget->window() != &f)
            QFAIL(qPrintable(QStringLiteral("event %1 from a %2 outside the window")
                                 .arg(int(event.type))
                                 .arg(QString::fromLatin1(widget->metaObject()->className()))));
    }
}

void TestAccessibility::fieldsAreSpinBoxes_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("X") << 1 << QStringLiteral(" X=") << QStringLiteral("Размер по хоризонтали")
                       << 10 << 100;
    QTest::newRow("Y") << 2 << QStringLiteral(" Y=") << QStringLiteral("Размер по вертикали") << 10
                       << 100;
    QTest::newRow("Z") << 3 << QStringLiteral(" Z=") << QStringLiteral("Частота мутации") << 1
                       << 12;
}

// Each field is a spin box named by its label, which is its buddy, and described by its hint.
void TestAccessibility::fieldsAreSpinBoxes()
{
    QFETCH(int, n);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    TForm2 dialog;
    SpinEdit *spin = field(dialog, n);
    QLabel *caption = label(dialog, n);
    QCOMPARE(caption->buddy(), spin);

    QAccessibleInterface *iface = accessible(spin);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::SpinBox);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), hint);
    QVERIFY(related(iface, QAccessible::Label, caption));
    QVERIFY(related(accessible(caption), QAccessible::Labelled, spin));

    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), minimum);
    QCOMPARE(value->maximumValue().toInt(), maximum);
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    QCOMPARE(value->currentValue().toInt(), minimum); // the first opening shows the minimum
    QCOMPARE(allText(iface), QString::number(minimum));
    QVERIFY(iface->editableTextInterface());
}

void TestAccessibility::valueFollowsTheFieldRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("a number in range") << QStringLiteral("57") << 57;
    QTest::newRow("letters give the minimum") << QStringLiteral("abc") << 10;
    QTest::newRow("empty gives the minimum") << QString() << 10;
    QTest::newRow("above the maximum") << QStringLiteral("500") << 100;
    QTest::newRow("below the minimum") << QStringLiteral("5") << 10;
    QTest::newRow("hexadecimal") << QStringLiteral("$1F") << 31;
}

// The value is the number the command takes; the text, as typed, stays readable as text.
void TestAccessibility::valueFollowsTheFieldRules()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    TForm2 dialog;
    dialog.SpinEdit1->setText(text);
    QAccessibleInterface *iface = accessible(dialog.SpinEdit1);
    QCOMPARE(iface->valueInterface()->currentValue().toInt(), value);
    QCOMPARE(iface->text(QAccessible::Value), text);
    QCOMPARE(allText(iface), text);
    QCOMPARE(iface->textInterface()->characterCount(), text.size());
}

void TestAccessibility::valueSetFromOutsideStaysInRange_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("text");
    QTest::newRow("in range") << 42 << QStringLiteral("42");
    QTest::newRow("above the maximum") << 250 << QStringLiteral("100");
    QTest::newRow("below the minimum") << -3 << QStringLiteral("10");
}

void TestAccessibility::valueSetFromOutsideStaysInRange()
{
    QFETCH(int, set);
    QFETCH(QString, text);
    TForm2 dialog;
    accessible(dialog.SpinEdit2)->valueInterface()->setCurrentValue(set);
    QCOMPARE(dialog.SpinEdit2->text(), text);
}

void TestAccessibility::textIsEditableThroughTheSpinBox()
{
    TForm2 dialog;
    dialog.SpinEdit1->setText(QStringLiteral("25"));
    QAccessibleInterface *iface = accessible(dialog.SpinEdit1);
    iface->editableTextInterface()->replaceText(0, 1, QStringLiteral("7"));
    QCOMPARE(dialog.SpinEdit1->text(), QStringLiteral("75"));
    iface->textInterface()->setSelection(0, 0, 2);
    QCOMPARE(dialog.SpinEdit1->lineEdit()->selectedText(), QStringLiteral("75"));
}

void TestAccessibility::arrowButtonsAreNamedAndPress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("after");
    QTest::newRow("up") << QStringLiteral("больше") << QStringLiteral("51");
    QTest::newRow("down") << QStringLiteral("меньше") << QStringLiteral("49");
}

void TestAccessibility::arrowButtonsAreNamedAndPress()
{
    QFETCH(QString, name);
    QFETCH(QString, after);
    TForm2 dialog;
    dialog.SpinEdit1->setText(QStringLiteral("50"));
    QAccessibleInterface *button = childNamed(accessible(dialog.SpinEdit1), name);
    QVERIFY2(button, qPrintable(QStringLiteral("no child named ") + name));
    QCOMPARE(button->role(), QAccessible::Button);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(dialog.SpinEdit1->text(), after);
}

void TestAccessibility::valueChangesAreAnnounced_data()
{
    QTest::addColumn<int>("key"); // 0: typed text
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("value");
    QTest::newRow("Up") << int(Qt::Key_Up) << QStringLiteral("20") << 21;
    QTest::newRow("Down") << int(Qt::Key_Down) << QStringLiteral("20") << 19;
    QTest::newRow("a digit typed over the selection") << 0 << QStringLiteral("20") << 10;
    QTest::newRow("a digit typed over the minimum leaves it, no event")
        << 0 << QStringLiteral("10") << -1;
    QTest::newRow("Up at the maximum leaves it, no event")
        << int(Qt::Key_Up) << QStringLiteral("100") << -1;
}

// A screen reader hears the new value as the field changes.
void TestAccessibility::valueChangesAreAnnounced()
{
    if (!AccessibilityEvents::available())
        QSKIP("built without Qt's private headers: no accessibility events to watch");
    QFETCH(int, key);
    QFETCH(QString, start);
    QFETCH(int, value);
    ParametersDialog fixture;
    TForm2 &dialog = fixture.dialog;
    dialog.SpinEdit1->setText(start);
    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit1->lineEdit());

    AccessibilityEvents events;
    if (key)
        QTest::keyClick(dialog.SpinEdit1->lineEdit(), Qt::Key(key));
    else
        QTest::sendKeyEvent(QTest::Click, dialog.SpinEdit1->lineEdit(), Qt::Key_1,
                            QStringLiteral("1"), Qt::NoModifier);
    const QList<AccessibilityEvents::Event> changes =
        events.of(QAccessible::ValueChanged, dialog.SpinEdit1);
    if (value < 0) {
        QVERIFY(changes.isEmpty());
        return;
    }
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().value.toInt(), value);
    QCOMPARE(accessible(dialog.SpinEdit1)->valueInterface()->currentValue().toInt(), value);
}

// The focus goes to the field's text box, whose accessible parent is the spin box, as the text
// box of an editable combo box is the combo box's.
void TestAccessibility::focusGoesToTheTextBoxOfTheSpinBox()
{
    if (!AccessibilityEvents::available())
        QSKIP("built without Qt's private headers: no accessibility events to watch");
    ParametersDialog fixture;
    TForm2 &dialog = fixture.dialog;
    QVERIFY(showActive(dialog));
    AccessibilityEvents events;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit2->lineEdit());
    const QList<AccessibilityEvents::Event> focus =
        events.of(QAccessible::Focus, dialog.SpinEdit2->lineEdit());
    QCOMPARE(focus.size(), 1);
    QAccessibleInterface *box = accessible(dialog.SpinEdit2->lineEdit());
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->parent()->object(), dialog.SpinEdit2);
    QCOMPARE(box->parent()->role(), QAccessible::SpinBox);
    QVERIFY(box->parent()->state().focused);
    QCOMPARE(box->parent()->indexOfChild(box), 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
