#include "game.h"

#include "engine/board.h"
#include "engine/pattern.h"
#include "help.h"
#include "param.h"
#include "program.h"
#include "toolkit/buttonkeys.h"
#include "toolkit/confirm.h"
#include "toolkit/graphics.h"
#include "toolkit/iconname.h"
#include "toolkit/menubarkeys.h"
#include "toolkit/menuitemaccessible.h"
#include "toolkit/modal.h"
#include "toolkit/placement.h"
#include "toolkit/sound.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"
#include "toolkit/valuelabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {
// Every shortcut of the window, each a window-wide shortcut of its action (an action with two
// rows has both keys, the first one shown). While the cell editor is open, the keys marked
// `editorKeeps` are the editor's (they undo and redo its own edits), the others the window's
// still: F5 steps the board and the pattern keys copy and paste from inside the editor.
struct Shortcut
{
    QAction *TForm1::*action;
    QKeyCombination keys;
    bool editorKeeps;
};
const Shortcut Shortcuts[] = {
    {&TForm1::N2, QKeyCombination(Qt::Key_F5), false},
    {&TForm1::CopyPattern, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_C, false},
    {&TForm1::PastePattern, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_V, false},
    {&TForm1::Undo, Qt::ControlModifier | Qt::Key_Z, true},
    {&TForm1::Redo, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, true},
    {&TForm1::Redo, Qt::ControlModifier | Qt::Key_Y, true},
    {&TForm1::Run, Qt::ControlModifier | Qt::Key_F5, false},
};

constexpr int ClientWidth = 510;
// Covers the tool strip and the grid; the constructor adds the menu bar's height to it.
constexpr int ClientHeight = 428;
constexpr int ToolStripHeight = 37;

// The counter wraps past the largest 32-bit value, as two's complement arithmetic does.
std::int32_t nextMoveCount(std::int32_t count)
{
    // The addition is done unsigned because signed overflow is undefined in C++: 2147483647
    // becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}
} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), m_seedSource(&Random::timeOfDaySeed)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Жизнь"));
    // Where a panel shows a window by its icon name, it shows the application's name.
    setIconName(this, QStringLiteral("Life"));
    setFont(FontMetrics::captionFont(QStringLiteral("MS Sans Serif"), -11));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    StringGrid1 = new StringGrid(central);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // What a screen reader calls the board; it is shown nowhere.
    StringGrid1->setAccessibleName(QStringLiteral("Поле"));
    StringGrid1->setFontFamily(QStringLiteral("Times New Roman"));
    StringGrid1->setFontHeight(-19);
    StringGrid1->setColCount(25);
    StringGrid1->setRowCount(25);
    StringGrid1->setDefaultColWidth(20);
    StringGrid1->setDefaultRowHeight(20);

    buildToolStrip(central);
    layout->addWidget(Panel1);
    layout->addWidget(StringGrid1, 1);
    setCentralWidget(central);

    buildMenu();
    buildPatternKeys();
    buildBoardMenu();
    applyColors();
    setShortcuts();

    // Tab order: the board grid first, then the tool strip's buttons.
    setTabOrder(StringGrid1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button6);
    StringGrid1->setFocus();

    // A cell edit is one change from the editor's opening to its closing; a move is one too.
    connect(StringGrid1, &StringGrid::editorOpened, this, [this] {
        stopRun();
        recordChange();
    });
    connect(StringGrid1, &StringGrid::editorClosed, this, [this] { recordChange(); });
    connect(StringGrid1, &StringGrid::linesMoved, this, [this] { recordChange(); });
    m_history.reset(StringGrid1->store(), counter());

    setWindowIcon(QApplication::windowIcon());
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    placeOnScreen(this, QPoint(189, 61));
}

TForm1::~TForm1()
{
    // The pointer is cleared only if it refers to this window, so destroying another instance
    // leaves it intact.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildToolStrip(QWidget *central)
{
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setFixedHeight(ToolStripHeight);

    StaticText1 = new CounterLabel(Panel1);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(5, 7, 52, 25);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setLineWidth(1);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setFont(FontMetrics::captionFont(QStringLiteral("Times New Roman"), -16));
    StaticText1->setToolTip(QStringLiteral("Число ходов"));
    makeValueLabel(StaticText1, StaticText1->toolTip());

    const QFont bigFont = FontMetrics::captionFont(QStringLiteral("Times New Roman"), -21, true);
    struct ButtonLayout
    {
        QPushButton **button;
        const char *name;
        int left;
        bool big;
        QString caption;
        QString hint;
        void (TForm1::*handler)();
    };
    const ButtonLayout buttons[] = {
        {&Button1, "Button1", 71, false, QStringLiteral("Р"), QStringLiteral("Рождение"),
         &TForm1::Button1Click},
        {&Button2, "Button2", 105, false, QStringLiteral("С"), QStringLiteral("Смерть"),
         &TForm1::Button2Click},
        {&Button3, "Button3", 139, false, QStringLiteral("П"), QStringLiteral("Пересчет"),
         &TForm1::Button3Click},
        {&Button4, "Button4", 179, true, QStringLiteral("+"), QStringLiteral("Увеличить"),
         &TForm1::Button4Click},
        {&Button5, "Button5", 211, true, QStringLiteral("-"), QStringLiteral("Уменьшить"),
         &TForm1::Button5Click},
        {&Button6, "Button6", 250, true, QStringLiteral("*"), QStringLiteral("Мутация"),
         &TForm1::Button6Click},
    };
    for (const ButtonLayout &b : buttons) {
        auto *button = new QPushButton(b.caption, Panel1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(b.left, 8, 30, 25);
        button->setToolTip(b.hint);
        // A screen reader names the button by its hint: the one-letter caption says little.
        button->setAccessibleName(b.hint);
        button->setAutoDefault(false);
        takeEnterWhenFocused(button);
        if (b.big)
            button->setFont(bigFont);
        connect(button, &QPushButton::clicked, this, b.handler);
        *b.button = button;
    }
}

void TForm1::applyColors()
{
    const Colors::Scheme colors = Colors::scheme();
    Colors::fillBackground(this, colors.window);
    Colors::fillBackground(Panel1, colors.window);
    Colors::fillBackground(StaticText1, colors.counter);

    QPalette gridPalette = StringGrid1->palette();
    gridPalette.setColor(QPalette::Base, colors.cells.background);
    gridPalette.setColor(QPalette::Button, colors.headers);
    // The corner between the scroll bars belongs to the grid's frame, not to the teal window.
    gridPalette.setColor(QPalette::Window, colors.headers);
    StringGrid1->setPalette(gridPalette);
    StringGrid1->setFontColor(colors.cells.text);

    QMenuBar *bar = menuBar();
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, colors.menuBar);
    bar->setPalette(barPalette);
}

void TForm1::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setNativeMenuBar(false);
    useMenuBarKeys(bar);

    auto barItem = [&](QAction **action, const char *name, const QString &caption,
                       void (TForm1::*handler)()) {
        *action = bar->addAction(caption);
        (*action)->setObjectName(QString::fromLatin1(name));
        connect(*action, &QAction::triggered, this, handler);
    };
    auto memoryItem = [&](QAction **action, const char *name, const QString &caption,
                          void (TForm1::*handler)()) {
        *action = MemoryMenu->addAction(caption);
        (*action)->setObjectName(QString::fromLatin1(name));
        connect(*action, &QAction::triggered, this, handler);
    };

    barItem(&N1, "N1", QStringLiteral("Параметры"), &TForm1::N1Click);
    MemoryMenu = bar->addMenu(QStringLiteral("Память"));
    MemoryMenu->setObjectName(QStringLiteral("MemoryMenu"));
    N4 = MemoryMenu->menuAction();
    N4->setObjectName(QStringLiteral("N4"));
    memoryItem(&N5, "N5", QStringLiteral("Очистить"), &TForm1::N5Click);
    memoryItem(&N6, "N6", QStringLiteral("Записать"), &TForm1::N6Click);
    memoryItem(&N7, "N7", QStringLiteral("Прочитать"), &TForm1::N7Click);
    barItem(&N8, "N8", QStringLiteral("Очистить"), &TForm1::N8Click);
    barItem(&N2, "N2", QStringLiteral("Пересчет (F5)"), &TForm1::N2Click);
    barItem(&N9, "N9", QStringLiteral("Программа"), &TForm1::N9Click);
    barItem(&N3, "N3", QStringLiteral("Выход"), &TForm1::N3Click);

    // The hints of these two items are kept with them only: the window has no status line to
    // show them.
    N2->setStatusTip(QStringLiteral("F5"));
    N3->setStatusTip(QStringLiteral("Зыкрыть программу"));
}

void TForm1::buildPatternKeys()
{
    auto key = [this](QAction **action, const char *name, void (TForm1::*handler)()) {
        *action = new QAction(this);
        (*action)->setObjectName(QString::fromLatin1(name));
        addAction(*action);
        connect(*action, &QAction::triggered, this, handler);
    };
    key(&CopyPattern, "CopyPattern", &TForm1::copyPattern);
    key(&PastePattern, "PastePattern", &TForm1::pastePattern);
    key(&Undo, "Undo", &TForm1::undo);
    key(&Run, "Run", &TForm1::runStop);
    Run->setText(QStringLiteral("Пуск"));
    key(&Redo, "Redo", &TForm1::redo);
}

void TForm1::setShortcuts()
{
    for (const Shortcut &s : Shortcuts) {
        QAction *action = this->*s.action;
        action->setShortcuts(action->shortcuts() << QKeySequence(s.keys));
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void TForm1::buildBoardMenu()
{
    BoardMenu = new QMenu(this);
    BoardMenu->setObjectName(QStringLiteral("BoardMenu"));
    speakMenuItemKeys(BoardMenu);
    Undo->setText(QStringLiteral("Отменить"));
    Redo->setText(QStringLiteral("Повторить"));
    CopyPattern->setText(QStringLiteral("Копировать образец"));
    PastePattern->setText(QStringLiteral("Вставить образец"));
    BoardMenu->addActions({Undo, Redo});
    BoardMenu->addSeparator();
    BoardMenu->addActions({CopyPattern, PastePattern});
    BoardMenu->addSeparator();
    BoardMenu->addAction(Run);
    // The items are the window's keys too: disabled only while the menu is up.
    connect(BoardMenu, &QMenu::aboutToHide, this, [this] {
        for (QAction *action : BoardMenu->actions())
            action->setEnabled(true);
    });
    connect(StringGrid1, &StringGrid::menuRequested, this, &TForm1::showBoardMenu);
}

void TForm1::showBoardMenu(const QPoint &globalPos, bool byKeyboard)
{
    recordChange();
    Undo->setEnabled(m_history.canUndo());
    Redo->setEnabled(m_history.canRedo());
    // The formats on offer, not the text: Qt reads a clipboard's data whole and waits for an
    // owner that does not answer, the list of formats is short.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    PastePattern->setEnabled(clip && clip->hasText());
    BoardMenu->popup(globalPos);
    // Opened from the keyboard, the menu starts on its first item, as the menu bar's menus do:
    // the arrow keys go on from there, and a screen reader reads the item at once.
    if (byKeyboard)
        BoardMenu->setActiveAction(BoardMenu->actions().constFirst());
}

void TForm1::setMutationSeedSource(std::function<quint32()> source)
{
    // An empty source restores the time of day, so m_seedSource can be called without a test.
    m_seedSource = source ? std::move(source) : std::function<quint32()>(&Random::timeOfDaySeed);
}

void TForm1::setMutationDrawSource(std::function<quint32(quint32 bound)> source)
{
    // An empty source is allowed here: Button6Click then draws from m_random.
    m_drawSource = std::move(source);
}

bool TForm1::event(QEvent *event)
{
    // With the cell editor open the keys it keeps are its own: taking the override here, where
    // the editor's unclaimed keys arrive, sends them to it as key presses.
    if (event->type() == QEvent::ShortcutOverride && StringGrid1->isEditing()) {
        const QKeyCombination keys = static_cast<QKeyEvent *>(event)->keyCombination();
        for (const Shortcut &s : Shortcuts) {
            if (s.editorKeeps && s.keys == keys) {
                event->accept();
                return true;
            }
        }
    }
    const bool result = QMainWindow::event(event);
    // A new desktop palette (a switch to a dark theme, say) reaches the windows only; what
    // took its colours from the old one takes them again.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        FormActivate();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TForm1::FormActivate()
{
    MutationRate = 7;
    MoveCount = 0;
    LastCol = 25;
    LastRow = 25;
    ClearBoard();
    // The history starts with the board the program shows first.
    m_history.reset(StringGrid1->store(), counter());
}

// ---------------------------------------------------------------------------------------------
// The board

void TForm1::sweptTo(int lastCol, int lastRow)
{
    // Leaves CurCol and CurRow as a nested loop, columns outside and rows inside, would leave its
    // last indexes. Without any column both keep their values; with columns but no row only CurCol
    // moves. The values are stored in 8 bits, so bounds must not exceed 127.
    if (lastCol < 1)
        return;
    CurCol = static_cast<std::int8_t>(lastCol);
    if (lastRow >= 1)
        CurRow = static_cast<std::int8_t>(lastRow);
}

void TForm1::ClearBoard()
{
    MoveCount = 0;
    // A count of 0 is shown as a blank; the first number appears with the first counted step,
    // which is why the next text is "1".
    setValueLabelText(StaticText1, QStringLiteral(" "));
    StaticText1->setNextText(QStringLiteral("1"));
    // The Board is a temporary around the grid's store; the cells outlive it in the store.
    Board(StringGrid1->store()).clear(LastCol, LastRow);
    sweptTo(LastCol, LastRow);
}

// The marking sweeps leave the neighbour counter at 0, as they set it after every cell.
void TForm1::MarkBirths()
{
    NeighbourCount = 0;
    Board(StringGrid1->store()).markBirths(LastCol, LastRow);
    // The births sweep ends one column and one row before the bounds, unlike the other two: with
    // bounds of 25 it leaves 24 and 24.
    sweptTo(LastCol - 1, LastRow - 1);
}

void TForm1::MarkDeaths()
{
    NeighbourCount = 0;
    Board(StringGrid1->store()).markDeaths(LastCol, LastRow);
    sweptTo(LastCol, LastRow);
}

void TForm1::CommitMarks()
{
    // MoveCount is not touched, so a generation made with the three buttons does not show in the
    // counter.
    Board(StringGrid1->store()).commitMarks(LastCol, LastRow);
    sweptTo(LastCol, LastRow);
}

void TForm1::N8Click()
{
    stopRun();
    const Change change(*this);
    ClearBoard();
}

void TForm1::N2Click()
{
    stopRun();
    generation();
}

// One generation as F5 makes it, one undo step; false when it changed no cell.
bool TForm1::generation()
{
    recordChange();
    // What MarkBirths, MarkDeaths and CommitMarks give in turn, in one pass over the board.
    NeighbourCount = 0;
    Board(StringGrid1->store()).step(LastCol, LastRow);
    sweptTo(LastCol, LastRow);
    MoveCount = nextMoveCount(MoveCount);
    setValueLabelText(StaticText1, QString::number(MoveCount));
    StaticText1->setNextText(QString::number(nextMoveCount(MoveCount)));
    return recordChange();
}

void TForm1::Button1Click()
{
    stopRun();
    const Change change(*this);
    MarkBirths();
}

void TForm1::Button2Click()
{
    stopRun();
    const Change change(*this);
    MarkDeaths();
}

void TForm1::Button3Click()
{
    stopRun();
    const Change change(*this);
    CommitMarks();
}

// ---------------------------------------------------------------------------------------------
// Mutation: a few random cells become live (one in four) or empty. The last column and row of
// the bounds and the header are never picked.

void TForm1::Button6Click()
{
    stopRun();
    const Change change(*this);
    m_random.seed(m_seedSource());
    if (MutationRate < 1 || LastCol < 2 || LastRow < 2)
        return; // only before the start-up state is set: nothing to pick from
    const auto draw = [this](int bound) {
        const auto n = static_cast<quint32>(bound);
        return static_cast<int>(m_drawSource ? m_drawSource(n) : m_random.below(n));
    };
    for (int n = draw(MutationRate); n > 0; --n) {
        const int col = 1 + draw(LastCol - 1);
        const int row = 1 + draw(LastRow - 1);
        const int k = draw(4);
        Board(StringGrid1->store()).rewrite(col, row, k > 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Zoom: the column width decides the limits; height and font size follow its steps.

void TForm1::Button4Click()
{
    stopRun();
    ZoomColWidth = static_cast<std::int8_t>(StringGrid1->DefaultColWidth());
    ZoomRowHeight = static_cast<std::int8_t>(StringGrid1->DefaultRowHeight());
    ZoomFontSize = static_cast<std::int8_t>(StringGrid1->fontSize());
    if (ZoomColWidth >= 30)
        return;
    StringGrid1->setDefaultColWidth(ZoomColWidth + 5);
    StringGrid1->setDefaultRowHeight(ZoomRowHeight + 5);
    StringGrid1->setFontSize(ZoomFontSize + 3);
}

void TForm1::Button5Click()
{
    stopRun();
    ZoomColWidth = static_cast<std::int8_t>(StringGrid1->DefaultColWidth());
    ZoomRowHeight = static_cast<std::int8_t>(StringGrid1->DefaultRowHeight());
    ZoomFontSize = static_cast<std::int8_t>(StringGrid1->fontSize());
    if (ZoomColWidth <= 10)
        return;
    StringGrid1->setDefaultColWidth(ZoomColWidth - 5);
    StringGrid1->setDefaultRowHeight(ZoomRowHeight - 5);
    StringGrid1->setFontSize(ZoomFontSize - 3);
}

// ---------------------------------------------------------------------------------------------
// Snapshot memory

void TForm1::N5Click()
{
    stopRun();
    if (confirmBox(QStringLiteral("Хотите очистить память?"), this) != QMessageBox::Yes)
        return;
    const QString empty = cellText(CellEmpty);
    for (auto &column : Memory)
        column.fill(empty);
}

// Write and read sweep the bounds; the memory covers indexes 1..100, the bounds at most 99.
void TForm1::N6Click()
{
    stopRun();
    sweep(std::min<int>(LastCol, MemorySize), std::min<int>(LastRow, MemorySize),
          [this](int c, int r) { Memory[c - 1][r - 1] = StringGrid1->cell(c, r); });
}

void TForm1::N7Click()
{
    stopRun();
    const Change change(*this);
    sweep(std::min<int>(LastCol, MemorySize), std::min<int>(LastRow, MemorySize),
          [this](int c, int r) { StringGrid1->setCell(c, r, Memory[c - 1][r - 1]); });
}

// ---------------------------------------------------------------------------------------------
// Patterns through the clipboard

QRect TForm1::boardCells() const
{
    // A QRect made from two points includes both, so 25 columns give 1..24; the header's column 0
    // and row 0 stay out.
    return QRect(QPoint(1, 1), QPoint(StringGrid1->ColCount() - 1, StringGrid1->RowCount() - 1));
}

void TForm1::copyPattern()
{
    stopRun();
    QApplication::clipboard()->setText(
        Pattern::fromCells(StringGrid1->store(), boardCells()).toRle());
}

// The whole text is read before any cell is written; the writes are single cell writes, which
// the grid repaints and announces together once the command has returned.
void TForm1::pastePattern()
{
    stopRun();
    // An open editor closes first, its cell keeping its text, and the paste lands on that cell.
    StringGrid1->closeEditor();
    const Change change(*this);
    // The text is read only where one is on offer: Qt asks an owner for each form of text in
    // turn, waiting for each, where the list of formats takes one question.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    Pattern::Refusal refusal;
    const Pattern pattern =
        Pattern::read(clip && clip->hasText() ? clip->text() : QString(), &refusal);
    if (refusal.reason != Pattern::Reason::None) {
        Sound::beep();
        return;
    }
    if (!pattern.writeCells(StringGrid1->store(), StringGrid1->currentCol(),
                            StringGrid1->currentRow(), boardCells()))
        Sound::beep();
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

History::Counter TForm1::counter() const
{
    return {MoveCount, StaticText1->text()};
}

void TForm1::showCounter(const History::Counter &counter)
{
    MoveCount = counter.moves;
    setValueLabelText(StaticText1, counter.text);
    StaticText1->setNextText(QString::number(nextMoveCount(MoveCount)));
}

bool TForm1::recordChange()
{
    return m_history.record(StringGrid1->store(), counter());
}

// ---------------------------------------------------------------------------------------------
// Run and stop

void TForm1::runStop()
{
    if (m_runTimer.isActive())
        stopRun();
    else
        startRun();
}

void TForm1::startRun()
{
    // The run shows the cells it steps: an edit in progress ends, as any command ends it.
    StringGrid1->closeEditor();
    m_runTimer.start(m_runInterval, this);
    Run->setText(QStringLiteral("Стоп"));
}

void TForm1::stopRun()
{
    if (!m_runTimer.isActive())
        return;
    m_runTimer.stop();
    Run->setText(QStringLiteral("Пуск"));
}

void TForm1::setRunInterval(int ms)
{
    m_runInterval = ms;
    if (m_runTimer.isActive())
        m_runTimer.start(m_runInterval, this);
}

void TForm1::runGeneration()
{
    // No command of the main window runs while a modal window is open.
    if (QApplication::activeModalWidget() || StringGrid1->isEditing()) {
        stopRun();
        return;
    }
    if (!generation())
        stopRun(); // a still life or an empty board: nothing more to show
}

void TForm1::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_runTimer.timerId())
        runGeneration();
    else
        QMainWindow::timerEvent(event);
}

void TForm1::undo()
{
    stopRun();
    StringGrid1->closeEditor();
    recordChange();
    if (m_history.canUndo())
        showCounter(m_history.undo(StringGrid1->store()));
}

void TForm1::redo()
{
    stopRun();
    StringGrid1->closeEditor();
    recordChange();
    if (m_history.canRedo())
        showCounter(m_history.redo(StringGrid1->store()));
}

// ---------------------------------------------------------------------------------------------
// Dialogs and exit

void TForm1::N1Click()
{
    stopRun();
    ensureDialogs();
    if (!Form2)
        return;
    execModal(*Form2, this);
    LastCol = static_cast<std::int8_t>(Form2->SpinEdit1->value());
    LastRow = static_cast<std::int8_t>(Form2->SpinEdit2->value());
    MutationRate = static_cast<std::int8_t>(Form2->SpinEdit3->value());
    StringGrid1->setColCount(LastCol);
    StringGrid1->setRowCount(LastRow);
    LastCol = static_cast<std::int8_t>(LastCol - 1);
    LastRow = static_cast<std::int8_t>(LastRow - 1);
}

void TForm1::N9Click()
{
    stopRun();
    ensureDialogs();
    if (!Form3)
        return;
    execModal(*Form3, this);
}

void TForm1::N3Click()
{
    stopRun();
    if (confirmBox(QStringLiteral("Хотите выйти?"), this) == QMessageBox::Yes)
        close();
}
