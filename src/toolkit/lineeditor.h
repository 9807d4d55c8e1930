#pragma once

#include "toolkit/linecontrol.h"

#include <QAccessible>
#include <QBasicTimer>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

class QMenu;
class QStyleOptionFrame;

// A one-line text editor that stays as fast with a text of millions of characters as with a word.
//
// It does what a QLineEdit does for the editing, with its keys, mouse, clipboard (the X selection
// too), undo and redo, context menu (Qt's own entries and texts), input methods and screen-reader
// interface, and the same member names for those. What differs is the layout: a QLineEdit lays
// out and measures its whole text at every paint, so a long text costs seconds per key and keeps
// a core busy with the caret's blinking. This editor lays out only a window of the text (see
// LineLayout) and keeps that layout until the text, the scroll position or the look changes; the
// blinking caret repaints from it. The editing follows QLineEdit rule for rule (the platform
// theme's keyboard scheme too); tst_lineeditor_vs_qt compares the two.
//
// As QLineEdit holds a QWidgetLineControl, the editor holds the text and its editing in a
// LineControl, which has no widget (linecontrol.*: text, caret, selection, editing, clipboard and
// input-method events; linehistory.*: the undo commands and what a step changes; linedirection.*:
// the paragraph direction; linepreedit.*: the preedit string; linesteps.*: character and word
// boundaries; linelayout.*: the window laid out and its scroll), draws it and turns events into
// calls on it. Its own sources: lineeditor.cpp (the look:
// painting, the caret's blinking, what the control is told of the widget), lineeditorkeys.cpp
// (keys and input methods), lineeditormouse.cpp (mouse, drops, the context menu, focus). As a
// QLineEdit by default, it takes drops but gives no drags.

class LineEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
public:
    explicit LineEditor(QWidget *parent = nullptr);
    ~LineEditor() override;

    QString text() const { return m_control->text(); }
    // Replaces the text, the caret after it, no selection; forgets the undo history.
    void setText(const QString &text);

    int cursorPosition() const { return m_control->cursorPosition(); }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return m_control->hasSelectedText(); }
    QString selectedText() const { return m_control->selectedText(); }
    // -1 without a selection, as QLineEdit's.
    int selectionStart() const { return m_control->selectionStart(); }
    int selectionEnd() const { return m_control->selectionEnd(); }
    int selectionLength() const { return m_control->selectionLength(); }
    // Selects `length` characters from `start` (a negative length selects towards the left),
    // the caret at the far end.
    void setSelection(int start, int length);
    // The paragraph's direction: the one set by the keys Qt::Key_Direction_L and _R, otherwise
    // the text's, by its first strong character as QString::isRightToLeft() finds it. In a
    // right-to-left paragraph the keys Left and Right go towards its logical end and start.
    bool isRightToLeft() const { return m_control->isRightToLeft(); }

    bool hasFrame() const { return m_frame; }
    void setFrame(bool frame);
    Qt::Alignment alignment() const { return m_alignment; }
    // Only the vertical part is used: the text starts at its paragraph's leading edge (the right
    // one for a right-to-left text).
    void setAlignment(Qt::Alignment alignment);
    QMargins textMargins() const { return m_textMargins; }
    void setTextMargins(int left, int top, int right, int bottom);

    bool isUndoAvailable() const { return m_control->isUndoAvailable(); }
    bool isRedoAvailable() const { return m_control->isRedoAvailable(); }

    // The text and its editing, which the screen-reader interfaces read.
    const LineControl &control() const { return *m_control; }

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
    // As a line edit's, asked through QInputMethod::queryFocusObject(): with a point, the
    // position a tap there gives.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query,
                                          const QVariant &argument) const;

    // The characters laid out at most from the first one shown.
    static constexpr int WindowChars = LineLayout::WindowChars;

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
    // What the control's layout is shown on: this editor.
    class Surface final : public LineLayout::Surface
    {
    public:
        explicit Surface(LineEditor &editor) : m_editor(editor) {}
        QFont font() const override { return m_editor.font(); }
        qreal width() const override { return m_editor.textWidth(); }
        bool showing() const override { return m_editor.isVisible(); }
        void scrolled() override { m_editor.update(); }

    private:
        LineEditor &m_editor;
    };

    // Whether assistive technology hears of a change. A hidden editor is nothing a reader can
    // see: the grid's closed cell editor lets its text go, and a reader that still followed it
    // would say the cell had gone blank.
    bool toldToReaders() const { return QAccessible::isActive() && isVisible(); }
    void connectControl();
    void tellTextReplaced(int position, const QString &removed, const QString &inserted);
    void tellCaretSet(int oldCursor, bool selectionMoved, bool byReset);
    void resetInputMethod();

    bool runEditingKey(const QKeyEvent *event);
    // The editing keys by group, each running `event` if it is one of the group's.
    bool runHistoryKey(const QKeyEvent *event);
    bool runClipboardKey(const QKeyEvent *event);
    bool runLineEndKey(const QKeyEvent *event);
    bool runCharacterKey(const QKeyEvent *event);
    bool runWordKey(const QKeyEvent *event);
    bool runDeletionKey(const QKeyEvent *event);
    bool runOtherKey(const QKeyEvent *event);
    bool mouseToInputMethod(QMouseEvent *event);
    int displayPositionAt(int x) const;

    QStyleOptionFrame frameOption() const;
    QRect contentsRect() const;
    int baselineTop(const QRect &contents) const;
    // The area an input method is told for a caret at x in the layout, as a line edit's: wider
    // than the caret, for the candidate window to keep clear of.
    QRect inputMethodRect(qreal x) const;
    // The left edge of the text's width, and that width.
    int textLeft() const;
    qreal textWidth() const;
    // Where the layout's x = 0 is in the editor.
    qreal layoutLeft() const;
    void restartBlink();
    void updateCursor();

    Surface m_surface{*this};
    std::unique_ptr<LineControl> m_control;

    bool m_windowsScheme = true;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPos;
    QPoint m_mousePressPos;

    bool m_frame = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins m_textMargins;

    QBasicTimer m_blink;
    bool m_cursorOn = false;
};
