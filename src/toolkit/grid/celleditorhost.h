#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRect>

class LineEditor;
class QKeyEvent;
class QWidget;

// The grid's in-place cell editor: a LineEditor over the current cell, made when first needed
// (most runs never edit a cell), and the routing of the keys pressed in it. The editor leaves
// the cell for the grid by the keys that move the current cell (Up and Down always, Left and
// Right from the text's left and right end as shown, Home from its start, End from its end);
// Enter closes it, Escape and F2 do nothing; every character is typed as it comes.
class CellEditorHost : public QObject
{
    Q_OBJECT
public:
    enum class Open
    {
        SelectAll,
        CaretAtEnd
    };

    // The editor goes on `viewport`, a child of `grid`.
    CellEditorHost(QWidget *grid, QWidget *viewport);
    ~CellEditorHost() override;

    LineEditor *editor() const { return m_editor; } // null until a cell is first edited
    bool isEditing() const;

    // A key whose text is typed: characters of code 32 or above, no Control, Alt or Meta.
    static bool isTypedCharacter(const QKeyEvent *event);

    // Shows the editor over its cell (see place()) holding `text`, with the focus.
    void open(Open mode, const QString &text);
    // Closes the editor, giving the grid the focus; false when it was not open.
    bool close();
    // Where the editor goes: over the current cell, or out of sight when `cell` is empty (the
    // cell is scrolled away); `size` is the cell size.
    void place(const QRect &cell, const QSize &size);
    // The text the cell holds now, written by someone else than the editor.
    void showText(const QString &text);
    void setLook(const QFont &font, const QColor &base, const QColor &text);

signals:
    // The user changed the text.
    void textEdited(const QString &text);
    // A key that moves the current cell.
    void navigationKey(QKeyEvent *event);
    // The editor closed, or took or lost the focus: the current cell's look changes.
    void lookChanged();
    // The editor closed: the cell holds its text.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LineEditor *ensureEditor();
    void applyLook();
    void applyPlace();
    void setTextQuietly(const QString &text);
    bool routeKey(QKeyEvent *key);
    bool leavesCell(const QKeyEvent *key) const;
    void focusLeft(Qt::FocusReason reason);

    QWidget *m_grid;
    QWidget *m_viewport;
    LineEditor *m_editor = nullptr;
    QFont m_font;
    QColor m_base;
    QColor m_text;
    QRect m_place;
    QMetaObject::Connection m_focusWatch; // closes the editor when the focus leaves the bar
    bool m_settingText = false;
    bool m_closing = false;
};
