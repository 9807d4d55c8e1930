// What assistive technology is told of the program, through QAccessible as a screen reader's
// bridge asks it: the tool strip's buttons, the move counter, the Parameters dialog's fields,
// their labels and arrow buttons, and the events of the fields; the text queries of the cell
// editor, the number fields and the counter.

#include "dependency.h"
#include "game.h"
#include "param.h"
#include "support.h"
#include "toolkit/counterlabel.h"
#include "toolkit/lineeditor.h"
#include "toolkit/spinedit.h"
#include "toolkit/valuelabel.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {
// The interface belongs to Qt, which keeps it for as long as the object lives, so callers neither
// delete it nor use it after the object is gone. It is null for an object that Qt has no interface
// for.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The whole text of a text interface.
QString allText(QAccessibleInterface *iface)
{
    // An interface without text gives a marker string instead of a null pointer to call through,
    // so a comparison fails with a readable message. An empty text gives the empty string, as the
    // range is then (0, 0).
    QAccessibleTextInterface *text = iface->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

bool related(QAccessibleInterface *iface, QAccessible::Relation relation, QObject *to)
{
    // Each pair holds the interface at the other end and what that end is to this one. A field
    // therefore finds its caption under Label, and the caption finds its field under Labelled.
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

// Fields and labels are numbered alike, so the same n gives a field and its caption; a number
// other than 1 and 2 gives the third.
SpinEdit *field(TForm2 &dialog, int n)
{
    return n == 1 ? dialog.SpinEdit1 : n == 2 ? dialog.SpinEdit2 : dialog.SpinEdit3;
}

QLabel *label(TForm2 &dialog, int n)
{
    return n == 1 ? dialog.Label1 : n == 2 ? dialog.Label2 : dialog.Label3;
}

// Aborts the test program with a message when the thread that made it has not told of progress
// for `limit`: a text query that loops for ever fails the test instead of hanging it.
class Watchdog
{
public:
    // The thread sleeps until doing() adds a beat, the destructor sets the end mark or the limit
    // runs out. Each beat starts the limit afresh: with a limit of 20 s, beats at 5 s and 24 s
    // both pass, and silence from then on aborts at 44 s.
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              std::uint64_t seen = m_beats;
              while (!m_done) {
                  // wait_for() returns false only if the limit has passed with neither a new beat
                  // nor the end; the predicate also absorbs wakeups without a cause. The lock is
                  // released while waiting, so the test thread can report.
                  if (!m_wake.wait_for(lock, limit, [&] { return m_done || m_beats != seen; })) {
                      std::fprintf(stderr, "FAIL: no answer for %lld s from %s\n",
                                   static_cast<long long>(limit.count()), m_doing.c_str());
                      // abort() need not write out buffered output, so the message is flushed
                      // first. The whole process has to end, because a query that loops cannot be
                      // stopped from outside its thread.
                      std::fflush(stderr);
                      std::abort();
                  }
                  seen = m_beats;
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The lock is given up before join(): the thread needs the mutex to see the end mark,
            // and holding it here would leave both waiting for ever.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    void doing(const QString &what)
    {
        {
            // Both threads use the text, so it is written under the lock. A test without rows has
            // no row name, which gives "name(): what".
            std::lock_guard lock(m_mutex);
            m_doing = (QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('(') +
                       QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("): ") + what)
                          .toStdString();
            ++m_beats;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_beats = 0;
    bool m_done = false;
    std::string m_doing = "the start";
    // Has to stay the last member: members are made in the order of declaration, and the thread
    // starts to use the mutex, the counters and the text at once.
    std::thread m_thread;
};

// Qt's default answers to text queries, over a plain string.
class PlainText : public QAccessibleTextInterface
{
public:
    // Only the functions the base class leaves open are defined; the three offset queries are
    // inherited, and those are what the tests compare against.
    explicit PlainText(const QString &text) : m_text(text) {}
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(m_text.size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        return QString();
    }

private:
    QString m_text;
};

enum class Query
{
    Before,
    At,
    After
};

struct Answer
{
    QString text;
    // No query answers with -7, so an offset that a query fails to set stands out in the
    // comparison.
    int start = -7;
    int end = -7;
    bool operator==(const Answer &) const = default;
};

QString describe(const Answer &a)
{
    return QStringLiteral("\"%1\" (%2, %3)").arg(a.text).arg(a.start).arg(a.end);
}

Answer ask(const QAccessibleTextInterface *text, Query query, int offset,
           QAccessible::TextBoundaryType type)
{
    Answer a;
    switch (query) {
    case Query::Before:
        a.text = text->textBeforeOffset(offset, type, &a.start, &a.end);
        break;
    case Query::At:
        a.text = text->textAtOffset(offset, type, &a.start, &a.end);
        break;
    case Query::After:
        a.text = text->textAfterOffset(offset, type, &a.start, &a.end);
        break;
    }
    return a;
}

const QList<std::pair<QAccessible::TextBoundaryType, const char *>> &boundaryTypes()
{
    static const QList<std::pair<QAccessible::TextBoundaryType, const char *>> types = {
        {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
        {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
        {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "no boundary"},
    };
    return types;
}

const char *queryName(Query query)
{
    return query == Query::Before ? "before" : query == Query::At ? "at" : "after";
}

// Where Qt's default textAtOffset() loops for ever: where its search for the item's start
// stops at the end of the text (an item boundary there) or falls off its start (no item
// boundary at 0), then searches for the end from there.
bool qtHangs(const QString &text, int offset, QAccessible::TextBoundaryType type)
{
    if (type != QAccessible::WordBoundary && type != QAccessible::SentenceBoundary)
        return false;
    // An offset outside the text is no such case, nor is any offset of an empty text. -1 stands
    // for the end of the text and is turned into that offset below: in "abc" both -1 and 3 are
    // tested as 3.
    if (text.isEmpty() || offset < -1 || offset > text.size())
        return false;
    if (offset == -1)
        offset = int(text.size());
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence,
                               text);
    finder.setPosition(offset);
    const bool item = finder.boundaryReasons() &
                      (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    // For words, "abc" at 3 is the end of an item, so the search for the start stops there: true.
    // " XX" at 0 begins with a space, which starts no item: true. "abc" at 0 starts an item, and
    // "abc def" at 4 is neither end nor start of the text: both false.
    return (offset == text.size() && item) || (offset == 0 && !item);
}

// The controls whose text interfaces are ours, holding a given text.
enum class Host
{
    CellEditor,
    NumberField,
    Counter
};

class TextHost
{
public:
    TextHost(Host host, const QString &text)
    {
        switch (host) {
        case Host::CellEditor: {
            auto *editor = new LineEditor;
            editor->setText(text);
            m_widget.reset(editor);
            break;
        }
        case Host::NumberField: {
            auto *field = new SpinEdit;
            field->setText(text);
            m_widget.reset(field);
            break;
        }
        case Host::Counter: {
            auto *label = new CounterLabel;
            makeValueLabel(label, QStringLiteral("Число ходов"));
            setValueLabelText(label, text);
            m_widget.reset(label);
            break;
        }
        }
    }
    QAccessibleTextInterface *text() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_widget.get());
        return iface ? iface->textInterface() : nullptr;
    }
    QWidget *widget() const { return m_widget.get(); }

private:
    std::unique_ptr<QWidget> m_widget;
};

const QList<std::pair<Host, const char *>> &hosts()
{
    static const QList<std::pair<Host, const char *>> all = {
        {Host::CellEditor, "cell editor"},
        {Host::NumberField, "number field"},
        {Host::Counter, "counter"},
    };
    return all;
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
    void valueIsTheNumberShown_data();
    void valueIsTheNumberShown();
    void valueSetFromOutsideStaysInRange_data();
    void valueSetFromOutsideStaysInRange();
    void textIsEditableThroughTheSpinBox();
    void noInterfaceForAWidgetBeingDestroyed();
    void arrowButtonsAreNamedAndPress_data();
    void arrowButtonsAreNamedAndPress();

    void valueChangesAreAnnounced_data();
    void valueChangesAreAnnounced();
    void focusGoesToTheSpinBox();
    void fieldTellsItsCaretAndSelection_data();
    void fieldTellsItsCaretAndSelection();

    void textQueriesAnswerAsQtDoes_data();
    void textQueriesAnswerAsQtDoes();
    void textQueriesWhereQtLoopsForEver_data();
    void textQueriesWhereQtLoopsForEver();
    void textQueriesInLongTexts();
    void offsetMinusTwoIsTheCaret();
    void oneAttributeRunCoversTheText_data();
    void oneAttributeRunCoversTheText();
};

void TestAccessibility::toolStripButtonsAreNamedByTheirHints_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    // The row name is data too: the test compares it with the caption on the button, so it has to
    // be written as the button shows it. The index counts from 1.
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
    // Twelve steps give a value of two characters, so the range (1, 2) can be told from the whole
    // text: it holds "2" out of "12".
    for (int step = 1; step <= 12; ++step)
        f.N2Click();
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("12"));
    QCOMPARE(allText(iface), QStringLiteral("12"));
    QCOMPARE(iface->textInterface()->characterCount(), 2);
    QCOMPARE(iface->textInterface()->text(1, 2), QStringLiteral("2"));
    // Its name carries the count, which a review of the window reads.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Число ходов: 12"));
    // Clearing brings back the single space. As the value it is reported as it stands, while the
    // name drops it as blank, so the colon goes too.
    f.N8Click();
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral(" "));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Число ходов"));
}

void TestAccessibility::counterChangesAreAnnounced_data()
{
    // The counter shows one space when cleared, so the first step removes " " and not an empty
    // text; that leaves the empty string free to mean that no event is expected. The tenth step
    // checks that the whole text is replaced when its length changes, "9" by "10".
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

// Qt tells of no change of a label's text when it has a name of its own: a screen reader hears of
// a new count as an update of the text and a change of the name that carries it.
void TestAccessibility::counterChangesAreAnnounced()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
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
    const int renames = int(events.of(QAccessible::NameChanged, f.StaticText1).size());
    if (removed.isEmpty()) {
        QCOMPARE(updates.size(), 0);
        QCOMPARE(renames, 0);
        return;
    }
    QCOMPARE(updates.size(), 1);
    QCOMPARE(renames, 1);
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
    // The leading space belongs to the caption, and the name is compared exactly. The last two
    // values are the range, whose lower end is also the text expected in a fresh dialog.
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
    // The link is checked from both ends, because a reader may start at the field or at the
    // caption.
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

void TestAccessibility::valueIsTheNumberShown_data()
{
    // qtValue: what a QSpinBox of the same range gives for the same text in its line edit, after
    // its value was 11. It keeps its last acceptable number for any other text, a number not on
    // screen; the field gives the number shown instead.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("qtValue");
    QTest::newRow("in range") << QStringLiteral("57") << 57 << 57;
    QTest::newRow("below range, as shown") << QStringLiteral("5") << 5 << 11;
    QTest::newRow("above range, as shown") << QStringLiteral("500") << 500 << 11;
    QTest::newRow("hexadecimal, the number it spells") << QStringLiteral("$1F") << 31 << 11;
    // No number on screen; AT-SPI's value is a number: the field's own, its minimum.
    QTest::newRow("empty, the field's minimum") << QString() << 10 << 11;
    QTest::newRow("letters, the field's minimum") << QStringLiteral("abc") << 10 << 11;
}

// What a reader hears of a field is what it shows: its text as text and as the value text, the
// number shown as the value, and its label's name whatever the text.
void TestAccessibility::valueIsTheNumberShown()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, qtValue);
    TForm2 dialog;
    dialog.SpinEdit1->setText(text);
    QAccessibleInterface *iface = accessible(dialog.SpinEdit1);
    QCOMPARE(iface->valueInterface()->currentValue().toInt(), value);
    QCOMPARE(iface->text(QAccessible::Value), text);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral(" X="));
    QCOMPARE(allText(iface), text);
    QCOMPARE(iface->textInterface()->characterCount(), text.size());
    // The program's value stays the field rules' one.
    QCOMPARE(dialog.SpinEdit1->value(), std::clamp(value, 10, 100));

    QSpinBox reference;
    reference.setRange(10, 100);
    reference.setValue(11);
    reference.findChild<QLineEdit *>()->setText(text);
    QAccessibleInterface *qt = accessible(&reference);
    QCOMPARE(qt->valueInterface()->currentValue().toInt(), qtValue);
    QCOMPARE(qt->text(QAccessible::Value), text);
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
    // A number set through the interface is limited before it becomes text, so 250 puts "100" in
    // the field. Typed text, by contrast, is left alone by the value query.
    accessible(dialog.SpinEdit2)->valueInterface()->setCurrentValue(set);
    QCOMPARE(dialog.SpinEdit2->text(), text);
}

// Qt forgets a widget's interface when the widget tells of its destruction; an interface made
// after that, as QWidget's destructor goes on to send focus and leave events, would outlive the
// widget in Qt's cache. The field's text box speaks through the field, and is asked for here.
void TestAccessibility::noInterfaceForAWidgetBeingDestroyed()
{
    auto *field = new SpinEdit;
    QWidget *textBox = field->lineEdit();
    QVERIFY(QAccessible::queryAccessibleInterface(field));
    bool asked = false;
    QAccessibleInterface *made = nullptr;
    connect(textBox, &QObject::destroyed, this, [&] {
        asked = true;
        made = QAccessible::queryAccessibleInterface(textBox);
    });
    delete field;
    QVERIFY(asked);
    QVERIFY(!made);
}

void TestAccessibility::textIsEditableThroughTheSpinBox()
{
    TForm2 dialog;
    dialog.SpinEdit1->setText(QStringLiteral("25"));
    QAccessibleInterface *iface = accessible(dialog.SpinEdit1);
    // The end of the range is not included: (0, 1) covers the "2" alone, and "25" becomes "75".
    // The selection below takes (0, 2), so both digits.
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
    // The new text is compared right after the call, so the press has to take effect before
    // doAction() returns, unlike the animated click of the tool strip's buttons.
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
    QTest::newRow("a digit typed over the selection, below range")
        << 0 << QStringLiteral("20") << 1;
    // An emptied text has the field's value, the minimum it showed: no change.
    QTest::newRow("the minimum emptied, no event")
        << int(Qt::Key_Backspace) << QStringLiteral("10") << -1;
    QTest::newRow("Up at the maximum leaves it, no event")
        << int(Qt::Key_Up) << QStringLiteral("100") << -1;
}

// A screen reader hears the new value as the field changes.
void TestAccessibility::valueChangesAreAnnounced()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    QFETCH(int, key);
    QFETCH(QString, start);
    QFETCH(int, value);
    ParametersDialog fixture;
    TForm2 &dialog = fixture.dialog;
    dialog.SpinEdit1->setText(start);
    QVERIFY(showActive(dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit1);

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

// The focus goes to the field itself, a spin box named by its label, as a QSpinBox takes it:
// a screen reader reads the name and the value, and does not take the text box's caret and
// selection for a focus of their own.
void TestAccessibility::focusGoesToTheSpinBox()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    ParametersDialog fixture;
    TForm2 &dialog = fixture.dialog;
    QVERIFY(showActive(dialog));
    AccessibilityEvents events;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.SpinEdit2);
    QCOMPARE(events.of(QAccessible::Focus, dialog.SpinEdit2).size(), 1);
    QCOMPARE(events.of(QAccessible::Focus, dialog.SpinEdit2->lineEdit()).size(), 0);
    QAccessibleInterface *field = accessible(dialog.SpinEdit2);
    QCOMPARE(field->role(), QAccessible::SpinBox);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral(" Y="));
    QCOMPARE(field->text(QAccessible::Value), QStringLiteral("10"));
    QVERIFY(field->state().focused);
    // The field is the text; its text box is no text of its own, as a QSpinBox's is not.
    QVERIFY(field->textInterface());
    QCOMPARE(field->textInterface()->text(0, -1), QStringLiteral("10"));
    QAccessibleInterface *box = accessible(dialog.SpinEdit2->lineEdit());
    QCOMPARE(box->role(), QAccessible::Client);
    QVERIFY(!box->textInterface());
    QCOMPARE(box->parent(), field);
    // The keys still edit the text box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(dialog.SpinEdit2->text(), QStringLiteral("11"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    QCOMPARE(dialog.SpinEdit2->text(), QStringLiteral("115"));
}

void TestAccessibility::fieldTellsItsCaretAndSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("event");
    QTest::newRow("End moves the caret")
        << int(Qt::Key_End) << 0 << int(QAccessible::TextCaretMoved);
    QTest::newRow("Left moves the caret")
        << int(Qt::Key_Left) << 0 << int(QAccessible::TextCaretMoved);
    QTest::newRow("Shift+Home selects")
        << int(Qt::Key_Home) << int(Qt::ShiftModifier) << int(QAccessible::TextSelectionChanged);
    QTest::newRow("Ctrl+Left moves by a word")
        << int(Qt::Key_Left) << int(Qt::ControlModifier) << int(QAccessible::TextCaretMoved);
    QTest::newRow("typing changes the text")
        << int(Qt::Key_5) << 0 << int(QAccessible::TextInserted);
}

// The field's caret, selection and text changes are told by the field, the text a reader reads,
// as a QSpinBox's are by its text: a reader drops an event from an object without a text.
void TestAccessibility::fieldTellsItsCaretAndSelection()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, event);
    ParametersDialog fixture;
    TForm2 &dialog = fixture.dialog;
    dialog.SpinEdit1->setText(QStringLiteral("123"));
    QVERIFY(showActive(dialog));
    dialog.SpinEdit1->lineEdit()->setCursorPosition(2);
    AccessibilityEvents events;
    const QString text = key == Qt::Key_5 ? QStringLiteral("5") : QString();
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));
    const auto type = QAccessible::Event(event);
    QCOMPARE(events.of(type, dialog.SpinEdit1->lineEdit()).size(), 0);
    QVERIFY(!events.of(type, dialog.SpinEdit1).isEmpty());
    QVERIFY(accessible(dialog.SpinEdit1)->textInterface());
}

void TestAccessibility::textQueriesAnswerAsQtDoes_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("text");
    // Sixteen texts on three controls make 48 rows. Several have offsets that fall inside one
    // visible character: between a letter and its combining mark, or between the halves of a
    // surrogate pair.
    const QList<std::pair<const char *, QString>> texts = {
        {"empty", QString()},
        {"a letter", QStringLiteral("X")},
        {"a number", QStringLiteral("100")},
        {"words ending in a letter", QStringLiteral("abc def")},
        {"a word and a space", QStringLiteral("abc ")},
        {"a space before letters", QStringLiteral(" XX")},
        {"punctuation between letters", QStringLiteral("a.,b!")},
        {"sentences", QStringLiteral("Hi there. Bye now. ")},
        {"Cyrillic", QStringLiteral("Жили-были кот и пёс. Всё.")},
        {"Hebrew", QStringLiteral("שלום עולם, מה שלומך?")},
        {"Arabic with digits and Latin", QStringLiteral("مرحبا 123 world بالعالم.")},
        {"combining marks", QStringLiteral("e\u0301te\u0301 cafe\u0301")},
        {"emoji with ZWJ, surrogate pairs",
         QStringLiteral("go \U0001F469\u200D\U0001F467 \U0001D4B3\U0001D4B4!")},
        {"a tab and control characters", QStringLiteral("tab\there\u0001x")},
        {"lines", QStringLiteral("ab\ncd\n")},
        {"lines without a last break", QStringLiteral("one\n\ntwo words")},
    };
    for (const auto &[host, hostName] : hosts())
        for (const auto &[name, text] : texts)
            QTest::addRow("%s, %s", hostName, name) << int(host) << text;
}

// At every offset, for every boundary type, our interfaces answer as Qt's default interface
// does, except where Qt loops for ever (the next test) and where it tells of no item before as
// the range (-1, 0): that is (-1, -1), as everywhere else.
void TestAccessibility::textQueriesAnswerAsQtDoes()
{
    QFETCH(int, host);
    QFETCH(QString, text);
    const TextHost control(Host(host), text);
    QAccessibleTextInterface *ours = control.text();
    QVERIFY(ours);
    // Offsets count UTF-16 units, as QString does, so the lengths have to match before offsets can
    // be compared. An emoji made of a surrogate pair takes two.
    QCOMPARE(ours->characterCount(), text.size());
    const PlainText qt(text);
    Watchdog watchdog(std::chrono::seconds(20));
    for (const auto &[type, typeName] : boundaryTypes()) {
        for (const Query query : {Query::Before, Query::At, Query::After}) {
            // The range goes one step beyond the text at either end. -1 stands for the end of the
            // text, and one past the size is out of range. For "100" that is offsets -1 to 4, so 6
            // * 3 * 6 = 108 queries, less those left out as endless.
            for (int offset = -1; offset <= text.size() + 1; ++offset) {
                if (query == Query::At && qtHangs(text, offset, type))
                    continue;
                const QString where =
                    QStringLiteral("%1 %2 offset %3")
                        .arg(QLatin1String(typeName), QLatin1String(queryName(query)))
                        .arg(offset);
                // Both sides are announced separately, so that a message about a missing answer
                // tells which of the two got stuck.
                watchdog.doing(QStringLiteral("Qt's default, ") + where);
                Answer expected = ask(&qt, query, offset, type);
                if (expected.start == -1 && expected.end == 0)
                    expected.end = -1;
                watchdog.doing(QStringLiteral("ours, ") + where);
                const Answer answer = ask(ours, query, offset, type);
                if (answer != expected)
                    QFAIL(qPrintable(where + QStringLiteral(": ") + describe(answer) +
                                     QStringLiteral(", Qt: ") + describe(expected)));
            }
        }
    }
}

void TestAccessibility::textQueriesWhereQtLoopsForEver_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    struct Case
    {
        const char *name;
        QString text;
        QAccessible::TextBoundaryType type;
        int offset;
        QString item;
        int start, end;
    };
    // Start and end are offsets into the text, the end not included. "Hi there. " is 10 units
    // long, so the second sentence runs from 10 to 18; in the Cyrillic row three letters, a space,
    // a letter and a space put the last word at 6 to 9.
    const QList<Case> cases = {
        {"the word at the end of a count", QStringLiteral("1"), QAccessible::WordBoundary, 1,
         QStringLiteral("1"), 0, 1},
        {"the word at the end of abc", QStringLiteral("abc"), QAccessible::WordBoundary, 3,
         QStringLiteral("abc"), 0, 3},
        {"the word at the end, offset -1", QStringLiteral("abc"), QAccessible::WordBoundary, -1,
         QStringLiteral("abc"), 0, 3},
        {"the word at the end of two", QStringLiteral("abc def"), QAccessible::WordBoundary, 7,
         QStringLiteral("def"), 4, 7},
        {"the word at the end of a space and XX", QStringLiteral(" XX"), QAccessible::WordBoundary,
         3, QStringLiteral("XX"), 1, 3},
        {"the word at 0 before a space", QStringLiteral(" XX"), QAccessible::WordBoundary, 0,
         QStringLiteral(" "), 0, 1},
        {"the sentence at the end of X", QStringLiteral("X"), QAccessible::SentenceBoundary, 1,
         QStringLiteral("X"), 0, 1},
        {"the sentence at the end of two", QStringLiteral("Hi there. Bye now."),
         QAccessible::SentenceBoundary, 18, QStringLiteral("Bye now."), 10, 18},
        {"the Cyrillic word at the end", QStringLiteral("кот и пёс"), QAccessible::WordBoundary, 9,
         QStringLiteral("пёс"), 6, 9},
    };
    for (const auto &[host, hostName] : hosts())
        for (const Case &c : cases)
            QTest::addRow("%s, %s", hostName, c.name)
                << int(host) << c.text << int(c.type) << c.offset << c.item << c.start << c.end;
}

// Where Qt's default loops for ever, the item at the end of the text is the last one (the word
// a reader asks for at a caret at the end of the line), and at offset 0 the gap there.
void TestAccessibility::textQueriesWhereQtLoopsForEver()
{
    QFETCH(int, host);
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, offset);
    QFETCH(QString, item);
    QFETCH(int, start);
    QFETCH(int, end);
    // Makes sure that the row belongs here, by looking at the boundaries without making the
    // endless call. Qt's default is not asked in this test, so the expected item is spelled out in
    // the row.
    QVERIFY(qtHangs(text, offset, QAccessible::TextBoundaryType(type)));
    const TextHost control(Host(host), text);
    Watchdog watchdog(std::chrono::seconds(10));
    watchdog.doing(QString::fromLatin1(QTest::currentDataTag()));
    const Answer answer =
        ask(control.text(), Query::At, offset, QAccessible::TextBoundaryType(type));
    QCOMPARE(describe(answer), describe(Answer{item, start, end}));
}

// A query reads a bounded part of the text around the offset: in a long text of short items it
// answers as Qt's default does on the whole text; an item longer than that part is cut, and the
// answer stays bounded (and fast: editor_bench) in a text of any length.
void TestAccessibility::textQueriesInLongTexts()
{
    QString text;
    while (text.size() < 12000)
        text += QStringLiteral(
            "Жили-были кот и пёс, 12.5 лет. Ça va? 👩‍👧 e\u0301\n");
    const TextHost editor(Host::CellEditor, text);
    QAccessibleTextInterface *ours = editor.text();
    const PlainText qt(text);
    Watchdog watchdog(std::chrono::seconds(60));
    QList<int> offsets;
    // 97 is prime and more than the length of one line, so the offsets land at shifting places
    // within the line instead of at the same few.
    for (int offset = 0; offset <= text.size(); offset += 97)
        offsets << offset;
    offsets << 1 << int(text.size()) - 1 << int(text.size());
    for (const auto &[type, typeName] : boundaryTypes()) {
        for (const Query query : {Query::Before, Query::At, Query::After}) {
            for (const int offset : std::as_const(offsets)) {
                if (type == QAccessible::NoBoundary ||
                    (query == Query::At && qtHangs(text, offset, type)))
                    continue;
                const QString where =
                    QStringLiteral("%1 %2 offset %3")
                        .arg(QLatin1String(typeName), QLatin1String(queryName(query)))
                        .arg(offset);
                watchdog.doing(where);
                Answer expected = ask(&qt, query, offset, type);
                if (expected.start == -1 && expected.end == 0)
                    expected.end = -1;
                const Answer answer = ask(ours, query, offset, type);
                if (answer != expected)
                    QFAIL(qPrintable(where + QStringLiteral(": ") + describe(answer) +
                                     QStringLiteral(", Qt: ") + describe(expected)));
            }
        }
    }

    // One word, one sentence and one line of 200,000 letters.
    const QString word(200000, QLatin1Char('X'));
    const TextHost longWord(Host::CellEditor, word);
    // From here on the pointer refers to the second control. Qt's default is no measure now: its
    // word would be all 200,000 letters, so the answers are checked for their shape instead.
    ours = longWord.text();
    for (const auto &[type, typeName] : boundaryTypes()) {
        // The whole text would be the answer, beyond the limit of 10,000 checked below.
        if (type == QAccessible::NoBoundary)
            continue;
        for (const Query query : {Query::Before, Query::At, Query::After}) {
            // Both ends, their neighbours and the middle: places where the part that is read meets
            // an edge of the text, and one with far more text on either side than an answer may
            // hold.
            for (const int offset : {0, 1, 100000, 199999, 200000}) {
                const QString where =
                    QStringLiteral("200,000 X: %1 %2 offset %3")
                        .arg(QLatin1String(typeName), QLatin1String(queryName(query)))
                        .arg(offset);
                watchdog.doing(where);
                const Answer answer = ask(ours, query, offset, type);
                // No item is a proper answer, such as for the word before offset 0, but then both
                // offsets are -1 and the text is empty.
                if (answer.start == -1) {
                    QVERIFY2(answer.end == -1 && answer.text.isEmpty(), qPrintable(where));
                    continue;
                }
                // The range has to lie within the text and may span 10,000 units at most, a
                // twentieth of the word; an answer with the whole word fails here.
                QVERIFY2(answer.start >= 0 && answer.start <= answer.end &&
                             answer.end <= word.size() && answer.end - answer.start <= 10000,
                         qPrintable(where + QStringLiteral(": ") + QString::number(answer.start) +
                                    QLatin1Char(',') + QString::number(answer.end)));
                QCOMPARE(answer.text.size(), answer.end - answer.start);
                // The item at an offset contains it. At the size of the text there is no character
                // to contain, so that offset is exempt.
                if (query == Query::At && offset < word.size())
                    QVERIFY2(answer.start <= offset && offset < answer.end, qPrintable(where));
                if (query == Query::Before)
                    QVERIFY2(answer.end <= offset && answer.start < answer.end, qPrintable(where));
                // The item after starts beyond the offset, since the one that covers the offset
                // does not count.
                if (query == Query::After)
                    QVERIFY2(answer.start > offset, qPrintable(where));
            }
        }
    }
}

// As QLineEdit's interface does, the cell editor reads offset -2 as the caret's position.
void TestAccessibility::offsetMinusTwoIsTheCaret()
{
    LineEditor editor;
    editor.setText(QStringLiteral("abc def"));
    // The caret stands before the "e", inside "def" (4 to 7), so -2 cannot be mistaken for the
    // start or the end of the text, and the three queries give three different items.
    editor.setCursorPosition(5);
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(&editor)->textInterface();
    QCOMPARE(describe(ask(text, Query::At, -2, QAccessible::WordBoundary)),
             describe(Answer{QStringLiteral("def"), 4, 7}));
    QCOMPARE(describe(ask(text, Query::At, -2, QAccessible::CharBoundary)),
             describe(Answer{QStringLiteral("e"), 5, 6}));
    // The gap between two words is an item of its own, so the one before "def" is the space at 3,
    // not "abc".
    QCOMPARE(describe(ask(text, Query::Before, -2, QAccessible::WordBoundary)),
             describe(Answer{QStringLiteral(" "), 3, 4}));
}

void TestAccessibility::oneAttributeRunCoversTheText_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("text");
    for (const auto &[host, hostName] : hosts()) {
        QTest::addRow("%s, 100", hostName) << int(host) << QStringLiteral("100");
        QTest::addRow("%s, a word", hostName) << int(host) << QStringLiteral("Число");
        QTest::addRow("%s, empty", hostName) << int(host) << QString();
    }
}

// A reader splits a text by its attribute runs: one run is the whole text at every offset, so
// "100" is read as 100, not as 10.
void TestAccessibility::oneAttributeRunCoversTheText()
{
    QFETCH(int, host);
    QFETCH(QString, text);
    const TextHost control(Host(host), text);
    QAccessibleTextInterface *iface = control.text();
    // The last offset, just behind the text, counts too; for the empty text it is the only one,
    // and the run is (0, 0).
    for (int offset = 0; offset <= text.size(); ++offset) {
        int start = -7, end = -7;
        QCOMPARE(iface->attributes(offset, &start, &end), QString());
        QCOMPARE(start, 0);
        QCOMPARE(end, text.size());
    }
}

// Makes the QApplication that widgets need and runs the slots. The include after it brings in the
// meta-object code, which a class with Q_OBJECT declared in a source file needs in that same file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
