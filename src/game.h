#pragma once

#include "engine/history.h"
#include "toolkit/counterlabel.h"
#include "toolkit/random.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class StringGrid;

// The main window: the board grid, the tool strip with the move counter and the command
// buttons, and the menu. The board lives in the grid's cells alone; the board routines run the
// engine's Board on the grid's cell store.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Components.
    StringGrid *StringGrid1 = nullptr;
    QFrame *Panel1 = nullptr;
    CounterLabel *StaticText1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QMenu *MemoryMenu = nullptr;
    // The board's context menu: undo, redo, the pattern keys and run, with their keys.
    QMenu *BoardMenu = nullptr;
    // Ctrl+Shift+C and Ctrl+Shift+V: the board's pattern to and from the clipboard, the cell
    // editor open or not.
    QAction *CopyPattern = nullptr;
    QAction *PastePattern = nullptr;
    // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: the board's changes taken back and done again.
    QAction *Undo = nullptr;
    QAction *Redo = nullptr;
    // Ctrl+F5: generations one after another, at RunInterval, until Ctrl+F5 again, another
    // command, the cell editor's opening, a modal window or a generation that changes nothing.
    QAction *Run = nullptr;
    // Ten generations a second: slow enough to follow a glider cell by cell, and far below the
    // rate a screen shows (a generation and its paint take well under 1 ms on a 100 x 100 board).
    static constexpr int RunInterval = 100;

    // Shared state of the commands. Bounds and indexes are the board's 8-bit coordinates.
    std::int8_t LastCol = 0;
    std::int8_t LastRow = 0;
    std::int8_t CurCol = 0;
    std::int8_t CurRow = 0;
    std::int8_t NeighbourCount = 0;
    std::int32_t MoveCount = 0;
    std::int8_t MutationRate = 0;
    std::int8_t ZoomColWidth = 0;
    std::int8_t ZoomRowHeight = 0;
    std::int8_t ZoomFontSize = 0;

    // The snapshot: Memory[col - 1][row - 1] holds the text for cell (col, row), 1..100 each.
    static constexpr int MemorySize = 100;
    std::array<std::array<QString, MemorySize>, MemorySize> Memory;

    // Where a mutation takes its seed from; the time of day unless a test fixes it.
    void setMutationSeedSource(std::function<quint32()> source);
    // Where a mutation takes its draws from: given a bound n, a value from 0 to n - 1. The
    // generator, seeded afresh at each press, unless a test scripts the draws; an empty function
    // brings the generator back. The seed is taken at each press either way.
    void setMutationDrawSource(std::function<quint32(quint32 bound)> source);

public slots:
    void FormActivate();
    void N1Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void N9Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // The board's pattern as RLE on the clipboard: the box of its live cells ("X" or "M") in
    // columns 1..ColCount-1 and rows 1..RowCount-1.
    void copyPattern();
    // The clipboard's pattern with its top-left at the current cell: "X" for live cells and " "
    // for dead ones over its whole box; an open cell editor closes first. Cells beyond the last
    // column or row are left out, with a beep; text that holds no pattern changes nothing and
    // beeps.
    void pastePattern();
    // Takes back the last change of the board (a command that wrote cells, a row or column move,
    // one cell edit from the editor's opening to its closing), restoring the cells and the move
    // counter; an open cell editor closes first, its edit being the last change.
    void undo();
    // Does the last change taken back again.
    void redo();
    // Starts a run, or stops the one going on.
    void runStop();

public:
    bool isRunning() const { return m_runTimer.isActive(); }
    // The time between a run's generations, in milliseconds (RunInterval unless a test sets it).
    void setRunInterval(int ms);
    // What the run's timer does at each tick: one generation, or the stop.
    void runGeneration();

public:
    const History &history() const { return m_history; }

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // What a command that writes cells does around its writes: whatever changed before it (an
    // edit so far) is one step, its own writes another.
    class Change
    {
    public:
        explicit Change(TForm1 &form) : m_form(form) { m_form.recordChange(); }
        ~Change() { m_form.recordChange(); }
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

    private:
        TForm1 &m_form;
    };
    bool recordChange();
    bool generation();
    void startRun();
    void stopRun();
    History::Counter counter() const;
    void showCounter(const History::Counter &counter);

    void MarkBirths();
    void MarkDeaths();
    void CommitMarks();
    void ClearBoard();

    // Leaves in CurCol and CurRow what a sweep of columns 1..lastCol and rows 1..lastRow leaves:
    // the last cell it visited.
    void sweptTo(int lastCol, int lastRow);

    // Visits columns 1..lastCol (outer) and rows 1..lastRow (inner), each from 1, with
    // CurCol/CurRow holding the cell visited. The counters are ints so that no bound can overflow
    // them; a bound of 0 or less visits nothing.
    template <typename Visit> void sweep(int lastCol, int lastRow, Visit visit)
    {
        for (int c = 1; c <= lastCol; ++c) {
            CurCol = static_cast<std::int8_t>(c);
            for (int r = 1; r <= lastRow; ++r) {
                CurRow = static_cast<std::int8_t>(r);
                visit(c, r);
            }
        }
    }

    void buildToolStrip(QWidget *central);
    void buildMenu();
    void buildPatternKeys();
    void buildBoardMenu();
    void showBoardMenu(const QPoint &globalPos, bool byKeyboard);
    // Gives the window's parts their colours under the application's palette.
    void applyColors();
    void setShortcuts(); // from the window's one table of shortcuts
    QRect boardCells() const;

    bool m_activated = false;
    History m_history;
    QBasicTimer m_runTimer;
    int m_runInterval = RunInterval;
    Random m_random;
    std::function<quint32()> m_seedSource;
    std::function<quint32(quint32 bound)> m_drawSource;
};

extern TForm1 *Form1;
