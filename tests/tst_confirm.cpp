/*
 * Checks what confirmBox() shows and returns: its title, buttons and their order, its place on the
 * screen, and the answer for each key or click. A test passes a lambda to answer(), which runs the
 * box through runModal() and lets the lambda read and operate it while it is open. The lambda only
 * copies values out; they are checked after the box has gone, since a failing check returns just
 * from the function it stands in. Style and translator belong to the whole application, so the
 * tests that change them restore them before their first check.
 */
#include "dependency.h"
#include "support.h"
#include "toolkit/confirm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTranslator>

#include <functional>

namespace {
// What a GTK-like desktop asks of dialog buttons: No before Yes, with icons.
class GnomeLikeStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style it wraps, so nothing here deletes it.
    GnomeLikeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A QDialogButtonBox asks the style for its layout, so a box that leaves the order to the
        // style would follow this answer.
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Runs confirmBox() and hands the open box to `act`, once it is up and active; a box that `act`
// leaves open is closed (Cancel).
struct Answer
{
    // Stays NoButton until confirmBox() has returned, which no expected answer equals.
    QMessageBox::StandardButton result = QMessageBox::NoButton;
    ModalRun run;
};

Answer answer(const std::function<void(QMessageBox *)> &act,
              const QString &message = QStringLiteral("Хотите выйти?"), QWidget *parent = nullptr)
{
    Answer a;
    a.run = runModal([&] { a.result = confirmBox(message, parent); },
                     [&](QWidget *modal) {
                         // A modal window of another class is not passed on, so `act` can use its
                         // pointer without a null check.
                         if (auto *box = qobject_cast<QMessageBox *>(modal))
                             act(box);
                     });
    return a;
}

enum Action
{
    PressEnter,
    PressSpace,
    PressEscape,
    ClickYes,
    ClickNo,
    TabThenEnter,
    CloseBox
};

// The focus widget is application-wide: while the box is inactive it may be null or belong to
// another window, so the key then goes to the box itself.
QWidget *keyTarget(QMessageBox *box)
{
    return box->isActiveWindow() ? QApplication::focusWidget() : box;
}
} // namespace

// QTest runs the slots one after another in this process, so a style or translator left behind
// would reach the later ones.
class TestConfirm : public QObject
{
    Q_OBJECT
private slots:
    void appearance();
    void buttonOrderOnOtherDesktops();
    void buttonsStayEnglishUnderTranslation();
    void centredOnScreen();
    void answers_data();
    void answers();
    void hookReplacesBox();
};

void TestConfirm::appearance()
{
    // The starting values differ from the expected ones, so a box that never opened cannot pass.
    QString title, text, yesText, noText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false, yesDefault = false, yesFocused = false, yesLeftOfNo = false;
    int buttonCount = 0;
    const Answer a = answer([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modal = box->isModal();
        buttonCount = int(box->buttons().size());
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        QAbstractButton *no = box->button(QMessageBox::No);
        // Without both buttons nothing is clicked, and the check for the answer Yes fails instead
        // of a null pointer being used.
        if (!yes || !no)
            return;
        yesText = yes->text();
        noText = no->text();
        yesDefault = box->defaultButton() == yes;
        yesFocused = QApplication::focusWidget() == yes;
        // Global coordinates make the two positions comparable whatever widgets the buttons lie
        // in.
        yesLeftOfNo = yes->mapToGlobal(QPoint()).x() < no->mapToGlobal(QPoint()).x();
        yes->click();
    });
    QVERIFY(a.run.active);
    QVERIFY(a.run.closedByScript);
    QCOMPARE(a.result, QMessageBox::Yes);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("Хотите выйти?"));
    QCOMPARE(icon, QMessageBox::Question);
    QVERIFY(modal);
    QCOMPARE(buttonCount, 2);
    QCOMPARE(yesText, QStringLiteral("&Yes"));
    QCOMPARE(noText, QStringLiteral("&No"));
    QVERIFY(yesDefault);
    QVERIFY(yesFocused);
    QVERIFY(yesLeftOfNo);
}

void TestConfirm::buttonOrderOnOtherDesktops()
{
    // The application takes ownership of the style and deletes it when another one is set.
    QApplication::setStyle(new GnomeLikeStyle);
    // These values fail by themselves: -1 < -1 is false, and iconsShown is true until a box proves
    // otherwise.
    int yesX = -1, noX = -1;
    bool iconsShown = true;
    answer([&](QMessageBox *box) {
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        QAbstractButton *no = box->button(QMessageBox::No);
        yesX = yes->mapToGlobal(QPoint()).x();
        noX = no->mapToGlobal(QPoint()).x();
        iconsShown = !yes->icon().isNull() || !no->icon().isNull();
        no->click();
    });
    // Comes before the checks, because a failing QVERIFY2 leaves the function at once and would
    // keep the other style for the tests that follow.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QVERIFY2(yesX < noX, qPrintable(QStringLiteral("Yes at %1, No at %2").arg(yesX).arg(noX)));
    QVERIFY(!iconsShown);
}

void TestConfirm::buttonsStayEnglishUnderTranslation()
{
    QTranslator translator;
    if (!translator.load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        LIFE_MISSING_DEPENDENCY(
            "Qt's Russian translation is not installed (package qt6-translations-l10n)");
    // The application keeps only a pointer, so the translator has to live until the box has
    // closed.
    QApplication::installTranslator(&translator);
    QString title, yesText, noText;
    answer([&](QMessageBox *box) {
        title = box->windowTitle();
        yesText = box->button(QMessageBox::Yes)->text();
        noText = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    QApplication::removeTranslator(&translator);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(yesText, QStringLiteral("&Yes"));
    QCOMPARE(noText, QStringLiteral("&No"));
}

void TestConfirm::centredOnScreen()
{
    // A parent in the corner: the box goes to the screen's centre, not over the parent.
    QWidget parent;
    // The centre of this geometry is 59,44, far from the centre of a usual screen, so a box placed
    // over the parent would not pass.
    parent.setGeometry(0, 0, 120, 90);
    parent.show();
    QRect frame;
    answer(
        [&](QMessageBox *box) {
            // Taken while the box is open, and with the window frame, so a title bar counts
            // towards the centre.
            frame = box->frameGeometry();
            box->button(QMessageBox::No)->click();
        },
        QStringLiteral("Очистить память?"), &parent);
    const QPoint centre = parent.screen()->availableGeometry().center();
    // The x and y distances are added: 1 off in both gives 2 and passes, 2 and 1 gives 3 and
    // fails. This leaves room for rounding with odd and even sizes.
    QVERIFY2((frame.center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2, screen centre %3,%4")
                            .arg(frame.center().x())
                            .arg(frame.center().y())
                            .arg(centre.x())
                            .arg(centre.y())));
}

void TestConfirm::answers_data()
{
    // Both enums are stored as int, so Action needs no metatype; answers() compares the result as
    // int too.
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("Enter chooses the default Yes") << int(PressEnter) << int(QMessageBox::Yes);
    QTest::newRow("Space presses the focused Yes") << int(PressSpace) << int(QMessageBox::Yes);
    QTest::newRow("Escape is No") << int(PressEscape) << int(QMessageBox::No);
    QTest::newRow("click on Yes") << int(ClickYes) << int(QMessageBox::Yes);
    QTest::newRow("click on No") << int(ClickNo) << int(QMessageBox::No);
    QTest::newRow("Tab to No, Enter") << int(TabThenEnter) << int(QMessageBox::No);
    // The box has no Cancel button, yet closing it differs from Escape, which gives No.
    QTest::newRow("close box is Cancel") << int(CloseBox) << int(QMessageBox::Cancel);
}

void TestConfirm::answers()
{
    QFETCH(int, action);
    QFETCH(int, expected);
    const Answer a = answer([action](QMessageBox *box) {
        switch (action) {
        case PressEnter:
            QTest::keyClick(keyTarget(box), Qt::Key_Return);
            break;
        case PressSpace:
            QTest::keyClick(keyTarget(box), Qt::Key_Space);
            break;
        case PressEscape:
            QTest::keyClick(keyTarget(box), Qt::Key_Escape);
            break;
        case ClickYes:
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            break;
        case ClickNo:
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            break;
        case TabThenEnter:
            QTest::keyClick(keyTarget(box), Qt::Key_Tab);
            // keyTarget() is asked again because Tab has moved the focus; the widget that took the
            // Tab would be the wrong one for Enter.
            QTest::keyClick(keyTarget(box), Qt::Key_Return);
            break;
        case CloseBox:
            box->close();
            break;
        }
    });
    // Checked first, as the keys depend on the box being active; a failure here explains a wrong
    // answer below.
    QVERIFY(a.run.active);
    QCOMPARE(int(a.result), expected);
}

void TestConfirm::hookReplacesBox()
{
    QMessageBox::StandardButton hooked = QMessageBox::NoButton;
    ModalRun run;
    {
        // The hook lasts as long as this object, so the block's end is what brings the real box
        // back.
        ConfirmAnswers yes(QMessageBox::Yes);
        // A box shown all the same is closed at once and seen, not waited for.
        run = runModal([&] { hooked = confirmBox(QStringLiteral("Очистить память?")); });
        // The whole list is compared, so asking twice would fail as well as not asking.
        QCOMPARE(yes.questions, QStringList{QStringLiteral("Очистить память?")});
    }
    // An empty name means that runModal() saw no window open.
    QCOMPARE(run.window, QString());
    QCOMPARE(hooked, QMessageBox::Yes);

    // With the hook removed the real box asks again.
    const Answer real = answer([&](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
    QVERIFY(real.run.opened());
    QCOMPARE(real.result, QMessageBox::No);
}

int main(int argc, char **argv)
{
    // The application must exist before any widget, and the style is fixed before the tests, so
    // that button order and icons do not depend on the desktop running them.
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    TestConfirm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_confirm.moc"
