// The board's context menu: its items and keys, which are disabled when, the three ways to open
// it (a right click on a playing cell, which becomes the current cell; the Menu key; Shift+F10),
// and what its items tell a screen reader.

#include "game.h"
#include "program.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace {
struct Game
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    QMenu &menu = *form.BoardMenu;
    bool ready = showActive(form);

    // The items' texts and their enabled states, as the open menu shows them.
    QStringList items() const
    {
        QStringList all;
        for (const QAction *a : menu.actions())
            if (!a->isSeparator())
                all << (a->isEnabled() ? QString() : QStringLiteral("(off) ")) + a->text();
        return all;
    }
    bool open()
    {
        QTest::keyClick(&grid, Qt::Key_Menu);
        return menu.isVisible();
    }
    void close()
    {
        menu.hide();
        QTRY_VERIFY(!menu.isVisible());
    }
};

void rightClick(Game &g, int col, int row)
{
    const QPoint at = g.grid.viewport()->mapTo(&g.form, g.grid.cellRect(col, row).center());
    QTest::mouseClick(g.form.windowHandle(), Qt::RightButton, {}, at);
}

using Opener = std::function<void(Game &)>;

// Clipboard data of the given formats that counts the reads of its data.
class CountingMime : public QMimeData
{
public:
    explicit CountingMime(QStringList formats) : m_formats(std::move(formats)) {}
    int *reads = nullptr;

    QStringList formats() const override { return m_formats; }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        ++*reads;
        return format == QLatin1String("text/plain") ? QVariant(QStringLiteral("x = 1, y = 1\no!"))
                                                     : QMimeData::retrieveData(format, type);
    }

private:
    QStringList m_formats;
};
} // namespace
Q_DECLARE_METATYPE(Opener)

class TestBoardMenu : public QObject
{
    Q_OBJECT
private slots:
    void itemsAndKeys();
    void disabledWhereTheyCannotAct();
    void opens_data();
    void opens();
    void noMenuOnTheHeaders();
    void arrowsStopOnDisabledItems();
    void itemsTellTheirKeys_data();
    void itemsTellTheirKeys();
    void onlyAPasteReadsTheClipboardText_data();
    void onlyAPasteReadsTheClipboardText();
};

void TestBoardMenu::itemsAndKeys()
{
    Game g;
    QVERIFY(g.ready);
    QList<QPair<QString, QKeySequence>> items;
    for (const QAction *a : g.menu.actions())
        if (!a->isSeparator())
            items.append({a->text(), a->shortcut()});
    const QList<QPair<QString, QKeySequence>> expected{
        {QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {QStringLiteral("Копировать образец"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {QStringLiteral("Вставить образец"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
        {QStringLiteral("Пуск"), QKeySequence(Qt::CTRL | Qt::Key_F5)},
    };
    QCOMPARE(items, expected);
    g.form.runStop();
    QCOMPARE(g.menu.actions().constLast()->text(), QStringLiteral("Стоп"));
    g.form.runStop();
    // The menu bar keeps its items.
    QCOMPARE(g.form.menuBar()->actions().size(), 6);
}

void TestBoardMenu::disabledWhereTheyCannotAct()
{
    Game g;
    QVERIFY(g.ready);
    QApplication::clipboard()->clear();
    QVERIFY(g.open());
    QCOMPARE(g.items(), (QStringList{"(off) Отменить", "(off) Повторить", "Копировать образец",
                                     "(off) Вставить образец", "Пуск"}));
    g.close();
    // Closed, the items are the window's keys again.
    for (const QAction *a : g.menu.actions())
        QVERIFY(a->isEnabled());

    g.grid.setCell(10, 9, QStringLiteral("X"));
    g.grid.setCell(10, 10, QStringLiteral("X"));
    g.grid.setCell(10, 11, QStringLiteral("X"));
    QApplication::clipboard()->setText(QStringLiteral("x = 1, y = 1\no!"));
    QVERIFY(g.open());
    QCOMPARE(g.items(), (QStringList{"Отменить", "(off) Повторить", "Копировать образец",
                                     "Вставить образец", "Пуск"}));
    g.close();
    QTest::keyClick(&g.grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.grid.cell(10, 9), QStringLiteral(" "));
    QVERIFY(g.open());
    QCOMPARE(g.items(), (QStringList{"(off) Отменить", "Повторить", "Копировать образец",
                                     "Вставить образец", "Пуск"}));
    g.close();
}

void TestBoardMenu::opens_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QPoint>("current");   // the current cell once the menu is up
    QTest::addColumn<bool>("onFirstItem"); // the menu starts on its first item

    QTest::newRow("right click") << Opener([](Game &g) {
        // Through the window, as the platform delivers it: the window makes the context menu
        // event of the press.
        rightClick(g, 7, 8);
    }) << QPoint(7, 8) << false;
    QTest::newRow("Menu key") << Opener([](Game &g) { QTest::keyClick(&g.grid, Qt::Key_Menu); })
                              << QPoint(3, 4) << true;
    QTest::newRow("Shift+F10") << Opener([](Game &g) {
        QTest::keyClick(&g.grid, Qt::Key_F10, Qt::ShiftModifier);
    }) << QPoint(3, 4) << true;
}

void TestBoardMenu::opens()
{
    QFETCH(Opener, opener);
    QFETCH(QPoint, current);
    QFETCH(bool, onFirstItem);
    Game g;
    QVERIFY(g.ready);
    g.grid.setCurrentCell(3, 4);
    opener(g);
    QTRY_VERIFY(g.menu.isVisible());
    QCOMPARE(QPoint(g.grid.currentCol(), g.grid.currentRow()), current);
    QVERIFY(!g.grid.isEditing());
    QCOMPARE(g.menu.activeAction(), onFirstItem ? g.form.Undo : nullptr);
    // The keyboard reaches the menu: Escape closes it, the board keeps the focus.
    QTest::keyClick(&g.menu, Qt::Key_Escape);
    QTRY_VERIFY(!g.menu.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), &g.grid);
}

void TestBoardMenu::noMenuOnTheHeaders()
{
    Game g;
    QVERIFY(g.ready);
    rightClick(g, 0, 5);
    rightClick(g, 5, 0);
    QCoreApplication::processEvents();
    QVERIFY(!g.menu.isVisible());
    QCOMPARE(QPoint(g.grid.currentCol(), g.grid.currentRow()), QPoint(1, 1));
}

// Nothing to undo or paste: Down goes through every item, the disabled ones too, so that a screen
// reader says each is there.
void TestBoardMenu::arrowsStopOnDisabledItems()
{
    Game g;
    QVERIFY(g.ready);
    QApplication::clipboard()->clear();
    QVERIFY(g.open());
    QList<QAction *> visited{g.menu.activeAction()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&g.menu, Qt::Key_Down);
        visited << g.menu.activeAction();
    }
    const QList<QAction *> expected{g.form.Undo, g.form.Redo, g.form.CopyPattern,
                                    g.form.PastePattern, g.form.Run};
    QCOMPARE(visited, expected);
    QVERIFY(!g.form.Redo->isEnabled());
    // Return on a disabled item does nothing: the menu stays up.
    QTest::keyClick(&g.menu, Qt::Key_Up);
    QTest::keyClick(&g.menu, Qt::Key_Return);
    QVERIFY(g.menu.isVisible());
    g.close();
}

void TestBoardMenu::itemsTellTheirKeys_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("binding"); // AT-SPI's mnemonic;key path;shortcut
    QTest::addColumn<bool>("disabled");   // with nothing to undo or paste

    QTest::newRow("undo") << "Undo"
                          << ";;Ctrl+Z" << true;
    QTest::newRow("redo") << "Redo"
                          << ";;Ctrl+Shift+Z" << true;
    QTest::newRow("copy") << "CopyPattern"
                          << ";;Ctrl+Shift+C" << false;
    QTest::newRow("paste") << "PastePattern"
                           << ";;Ctrl+Shift+V" << true;
    QTest::newRow("run") << "Run"
                         << ";;Ctrl+F5" << false;
}

void TestBoardMenu::itemsTellTheirKeys()
{
    QFETCH(QString, item);
    QFETCH(QString, binding);
    QFETCH(bool, disabled);
    Game g;
    QVERIFY(g.ready);
    QApplication::clipboard()->clear();
    QVERIFY(g.open());
    auto *action = g.form.findChild<QAction *>(item);
    QVERIFY(action);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(action);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::MenuItem);
    QCOMPARE(iface->text(QAccessible::Name), action->text());
    QCOMPARE(iface->state().disabled, disabled);
    QCOMPARE(iface->parent()->object(), &g.menu);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // As Qt's bridge joins the bindings.
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                 .join(QLatin1Char(';')),
             binding);
    // The menu lists its items, the separators among them, in order.
    QAccessibleInterface *menu = iface->parent();
    QCOMPARE(menu->childCount(), g.menu.actions().size());
    QCOMPARE(menu->child(menu->indexOfChild(iface)), iface);
    g.close();
}

void TestBoardMenu::onlyAPasteReadsTheClipboardText_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("pasteEnabled");
    QTest::addColumn<bool>("pasted");

    QTest::newRow("text") << QStringList{"text/plain"} << true << true;
    QTest::newRow("an image alone") << QStringList{"image/png"} << false << false;
}

// The menu's check asks for the formats alone; a paste reads the text only where one is offered.
void TestBoardMenu::onlyAPasteReadsTheClipboardText()
{
    QFETCH(QStringList, formats);
    QFETCH(bool, pasteEnabled);
    QFETCH(bool, pasted);
    Game g;
    QVERIFY(g.ready);
    int reads = 0;
    auto *mime = new CountingMime(formats);
    mime->reads = &reads;
    QApplication::clipboard()->setMimeData(mime);
    QVERIFY(g.open());
    QCOMPARE(g.form.PastePattern->isEnabled(), pasteEnabled);
    QCOMPARE(reads, 0);
    g.close();
    g.grid.setCurrentCell(2, 3);
    g.form.pastePattern();
    QCOMPARE(reads > 0, pasted);
    QCOMPARE(g.grid.cell(2, 3), pasted ? QStringLiteral("X") : QStringLiteral(" "));
    QApplication::clipboard()->clear();
}

// With the program's style, which decides how the arrow keys pass the disabled items.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();
    TestBoardMenu test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boardmenu.moc"
