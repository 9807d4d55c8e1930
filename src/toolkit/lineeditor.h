#pragma once

#include <QAccessible>
#include <QBasicTimer>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QStyleOptionFrame;

// A one-line text editor that stays as fast with a text of millions of characters as with a word.
//
// It does what a QLineEdit does for the editing, with its keys, mouse, clipboard (the X selection
// too), undo and redo, context menu (Qt's own entries and texts), input methods and screen-reader
// interface, and the same member names for those. What differs is the layout: a QLineEdit lays
// out and measures its whole text at every paint, so a long text costs seconds per key and keeps
// a core busy with the caret's blinking. This editor lays out only a window of the text, from the
// first character shown at its left edge (m_scroll) for at most WindowChars characters, and keeps
// that layout until the text, the scroll position or the look changes; the blinking caret repaints
// from it. A text whose first WindowChars characters from the scroll position are narrower than
// the editor (zero-width characters by the thousand) shows no more than those.
//
// Positions are indexes into the text in UTF-16 code units, as QLineEdit's are; the caret moves by
// whole characters (grapheme clusters) and words of the text as shown, found in a piece of the
// text around it that grows until the step ends inside it. The editing follows QLineEdit rule for
// rule (undo steps, the platform theme's keyboard scheme, the paragraph direction of the first
// strong character, input methods, mouse and drops); tst_lineeditor_vs_qt compares the two.
//
// Its sources, by what changes them: lineeditortext.cpp (text, caret, selection, direction),
// lineeditoredit.cpp (editing, undo, clipboard), lineeditor.cpp (the look: layout, painting,
// the caret's blinking), lineeditorkeys.cpp (keys and input methods), lineeditormouse.cpp
// (mouse, drops, the context menu, focus). As a QLineEdit by default, it takes drops but gives
// no drags.
class LineEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
public:
    explicit LineEditor(QWidget *parent = nullptr);
    ~LineEditor() override;

    QString text() const { return m_text; }
    // Replaces the text, the caret after it, no selection; forgets the undo history.
    void setText(const QString &text);

    int cursorPosition() const { return m_cursor; }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // -1 without a selection, as QLineEdit's.
    int selectionStart() const;
    int selectionEnd() const;
    int selectionLength() const;
    // Selects `length` characters from `start` (a negative length selects towards the left),
    // the caret at the far end.
    void setSelection(int start, int length);
    // The paragraph's direction: the one set by the keys Qt::Key_Direction_L and _R, otherwise
    // the text's, by its first strong character as QString::isRightToLeft() finds it. In a
    // right-to-left paragraph the keys Left and Right go towards its logical end and start.
    bool isRightToLeft() const;

    bool hasFrame() const { return m_frame; }
    void setFrame(bool frame);
    Qt::Alignment alignment() const { return m_alignment; }
    // Only the vertical part is used: the text starts at its paragraph's leading edge (the right
    // one for a right-to-left text).
    void setAlignment(Qt::Alignment alignment);
    QMargins textMargins() const { return m_textMargins; }
    void setTextMargins(int left, int top, int right, int bottom);

    bool isUndoAvailable() const { return m_undoState > 0; }
    bool isRedoAvailable() const { return m_undoState < m_history.size(); }

    // Qt's context menu of a line edit: undo, redo, cut, copy, paste, delete, select all, in the
    // texts of Qt's translations.
    QMenu *createStandardContextMenu();

    // The rectangle of the caret, in the editor's coordinates.
    QRect cursorRect() const;
    // The text position nearest to x (editor coordinates), as QLineEdit::cursorPositionAt(): a
    // preedit string shown before it counts.
    int positionAt(int x) const;
    // The rectangle of the character at a position, empty where it is not shown.
    QRect characterRect(int position) const;
    // The positions laid out now, [first, last]: characterRect() is empty outside them.
    std::pair<int, int> laidOutPositions() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The characters laid out at most from the first one shown.
    static constexpr int WindowChars = 512;

public slots:
    void clear();
    void selectAll();
    void deselect();
    void insert(const QString &text);
    void backspace();
    void del();
    void home(bool mark);
    void end(bool mark);
    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1);
    void cursorWordForward(bool mark);
    void cursorWordBackward(bool mark);
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();

signals:
    // Every change of the text, also by setText().
    void textChanged(const QString &text);
    // A change by the user (keys, mouse, clipboard, undo, input method, a screen reader).
    void textEdited(const QString &text);
    void cursorPositionChanged(int oldPosition, int newPosition);
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Whether assistive technology hears of a change. A hidden editor is nothing a reader can
    // see: the grid's closed cell editor lets its text go, and a reader that still followed it
    // would say the cell had gone blank.
    bool toldToReaders() const { return QAccessible::isActive() && isVisible(); }
    // The undo history's commands, in a line edit's order (the order matters for what one undo
    // takes back).
    enum CommandType
    {
        Separator,
        Insert,
        Remove,          // Backspace
        Delete,          // Delete
        RemoveSelection, // a selection with the caret at its end
        DeleteSelection, // a selection with the caret at its start
        SetSelection
    };
    // Characters of one kind at consecutive positions: `position` is the first one's, the next
    // ones follow at stepOf(type). Separator and SetSelection keep the caret (position) and the
    // selection of their time.
    struct Command
    {
        CommandType type;
        int position;
        QString characters;
        int selectionFrom;
        int selectionTo;
    };
    static int stepOf(CommandType type);

    void addCommands(CommandType type, int position, const QString &characters, int cursor,
                     int selectionFrom, int selectionTo);
    void changeText(int position, int removed, const QString &inserted);
    void internalInsert(const QString &text);
    void internalDelete(bool backspace, int count);
    void removeSelectedText();
    void finishChange(bool edited);
    void moveCursor(int position, bool mark);
    void selectRange(int start, int length);
    // `tellReaders` false: the caret and selection are left to the event of the change that
    // moved them.
    void setCursorAndAnchor(int cursor, int anchor, bool tellReaders = true);
    void separateUndo() { m_separator = true; }
    int selectionFrom() const { return std::min(m_cursor, m_anchor); }
    int selectionTo() const { return std::max(m_cursor, m_anchor); }
    void paste(QClipboard::Mode mode);
    void commitPreedit();
    int boundary(int position, bool forward, QTextLayout::CursorMode mode) const;
    int nextCharacter(int position) const;
    int previousCharacter(int position) const;
    int nextWord(int position) const;
    int previousWord(int position) const;
    void selectWordAt(int position);
    void copyToSelection() const;
    bool runEditingKey(const QKeyEvent *event);
    // The editing keys by group, each running `event` if it is one of the group's.
    bool runHistoryKey(const QKeyEvent *event);
    bool runClipboardKey(const QKeyEvent *event);
    bool runLineEndKey(const QKeyEvent *event);
    bool runCharacterKey(const QKeyEvent *event);
    bool runWordKey(const QKeyEvent *event);
    bool runDeletionKey(const QKeyEvent *event);
    bool runOtherKey(const QKeyEvent *event);
    void setParagraphDirection(Qt::LayoutDirection direction);
    void rescanDirection();
    void updateDirection(int position, const QString &removed, const QString &inserted);
    bool keysLeftToRight() const;
    int inputMethodOffset() const;
    bool mouseToInputMethod(QMouseEvent *event);
    int displayPositionAt(int x) const;

    // Layout of the shown window.
    QStyleOptionFrame frameOption() const;
    QRect contentsRect() const;
    int baselineTop(const QRect &contents) const;
    struct Shown
    {
        int start = -1;       // text index of the window's first character
        int length = 0;       // text characters in the window (the preedit string comes on top)
        bool preedit = false; // the preedit string is in the window, at the caret
        bool rtl = false;     // laid out right to left
        QTextLayout layout;
    };
    const Shown &shown() const;
    void invalidateLayout();
    bool shownRightToLeft() const;
    int preeditAt() const
    {
        return std::clamp(m_preeditAt, 0, int(std::min<qsizetype>(m_text.size(), INT_MAX)));
    }
    int displayIndex(const Shown &s, int position) const;
    // x of a text position in the window's layout (see layoutLeft()).
    qreal xOf(int position) const;
    qreal caretX() const;
    qreal textWidth() const;
    qreal layoutLeft() const;
    qreal leadAt(int scroll) const;
    int characterStart(int position) const;
    void ensureCursorVisible();
    void scrollToCursor();
    template <typename Fits> int firstFitting(int from, int to, const Fits &fits) const;
    int scrollGuess(int from, int to, qreal width) const;
    int scrollBringingCaretIn(int scroll, qreal width) const;
    int scrollFillingEnd(int scroll, qreal width) const;
    void resolveScroll() const;
    qreal widthOf(int from, int to) const;
    void restartBlink();
    void updateCursor();

    QString m_text;
    int m_cursor = 0;
    int m_anchor = 0;
    mutable int m_scroll = 0;        // first character shown at the leading edge
    mutable qreal m_pixelScroll = 0; // and pixels of it hidden beyond that edge
    QString m_preedit;
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;

    int m_preeditCursor = 0; // the caret in the preedit string
    int m_preeditAt = 0;     // where the preedit string is shown: the caret of the last event
    bool m_hidePreeditCursor = false;
    // The caret and anchor last told to the signals' receivers.
    int m_notifiedCursor = 0;
    int m_notifiedAnchor = 0;
    qsizetype m_firstStrong = -1; // the first character of strong direction, -1: none
    bool m_hasIsolates = false;   // then the direction is found afresh each time
    // Set by the direction keys, for good; Qt::LayoutDirectionAuto: the text's own.
    Qt::LayoutDirection m_direction = Qt::LayoutDirectionAuto;

    std::vector<Command> m_history;
    std::size_t m_undoState = 0; // commands of m_history in effect
    bool m_separator = false;    // the next command starts a new step
    bool m_textChanged = false;  // since the last finishChange()

    bool m_windowsScheme = true;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPos;
    QPoint m_mousePressPos;

    bool m_frame = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins m_textMargins;

    QBasicTimer m_blink;
    bool m_cursorOn = false;

    mutable std::unique_ptr<Shown> m_shown;
    // Set while hidden: the scroll position waits to be found until something asks for it.
    mutable bool m_scrollPending = false;
};
