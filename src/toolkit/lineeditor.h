#pragma once

#include <QBasicTimer>
#include <QInputMethodEvent>
#include <QMargins>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>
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
// whole characters (grapheme clusters) and words, found in a window of the text around it.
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

    bool hasFrame() const { return m_frame; }
    void setFrame(bool frame);
    Qt::Alignment alignment() const { return m_alignment; }
    // Only the vertical part is used: the text starts at the left.
    void setAlignment(Qt::Alignment alignment);
    QMargins textMargins() const { return m_textMargins; }
    void setTextMargins(int left, int top, int right, int bottom);

    bool isUndoAvailable() const { return m_undoDone > 0; }
    bool isRedoAvailable() const { return m_undoDone < m_history.size(); }

    // Qt's context menu of a line edit: undo, redo, cut, copy, paste, delete, select all, in the
    // texts of Qt's translations.
    QMenu *createStandardContextMenu();

    // The rectangle of the caret, in the editor's coordinates.
    QRect cursorRect() const;
    // The text position nearest to x (editor coordinates).
    int positionAt(int x) const;
    // The rectangle of the character at a position, empty where it is not shown.
    QRect characterRect(int position) const;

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

private:
    // One undo step: at `position`, `removed` was taken out and `inserted` put in; the caret and
    // the anchor as they were before.
    struct Edit
    {
        int position = 0;
        QString removed;
        QString inserted;
        int cursorBefore = 0;
        int anchorBefore = 0;
    };

    // The one way the text changes: replaces [from, to) with `with`, records the step (merged with
    // the one before while the user types on), puts the caret after the new text.
    void replace(int from, int to, const QString &with, bool byUser);
    void removeSelection(bool byUser);
    void moveCursor(int position, bool mark);
    void setCursorAndAnchor(int cursor, int anchor);
    void separateUndo() { m_mergeNext = false; }
    void applyEdit(const Edit &edit, bool forward);
    int nextCharacter(int position) const;
    int previousCharacter(int position) const;
    int nextWord(int position) const;
    int previousWord(int position) const;
    void selectWordAt(int position);
    void copyToSelection() const;

    // Layout of the shown window.
    QStyleOptionFrame frameOption() const;
    QRect contentsRect() const;
    int baselineTop(const QRect &contents) const;
    struct Shown
    {
        int start = -1; // text index of the window's first character
        int length = 0; // text characters in the window (the preedit string comes on top)
        QTextLayout layout;
    };
    const Shown &shown() const;
    void invalidateLayout();
    // x of a text position within the window, relative to the contents' left edge.
    qreal xOf(int position) const;
    void ensureCursorVisible();
    qreal widthOf(int from, int to) const;
    void restartBlink();
    void updateCursor();

    QString m_text;
    int m_cursor = 0;
    int m_anchor = 0;
    int m_scroll = 0; // first character shown at the left edge
    QString m_preedit;
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;

    std::vector<Edit> m_history;
    std::size_t m_undoDone = 0; // steps of m_history in effect
    bool m_mergeNext = false;

    bool m_frame = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins m_textMargins;

    QBasicTimer m_blink;
    bool m_cursorOn = false;
    bool m_selecting = false;                       // a left-button drag selects
    int m_wordAnchorFrom = -1, m_wordAnchorTo = -1; // the word a double-click selected

    mutable std::unique_ptr<Shown> m_shown;
};
