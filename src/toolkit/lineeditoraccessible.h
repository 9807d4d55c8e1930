#pragma once

#include "toolkit/accessibletext.h"
#include "toolkit/lineeditor.h"
#include "toolkit/textqueryguard.h"

#include <QAccessibleWidget>

#include <algorithm>

// The editor is an editable text, as a line edit is to Qt: its text as its value, caret,
// selection and character positions through a text interface, and editing through an editable
// text interface, which changes the text as typing would. The interface of a LineEditor, for
// the accessibility factory.
QAccessibleInterface *makeLineEditorInterface(QWidget *editor);

// The interface of a LineEditor; a control whose text box is a LineEditor can speak through one
// of its own (see SpinEditAccessible).
class LineEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface,
                             public TextExtentsWindow
{
public:
    explicit LineEditorAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    {
    }

    LineEditor *editor() const { return static_cast<LineEditor *>(object()); }
    // What is read: the editor's text, caret and selection. Changes go through the editor.
    const LineControl &model() const { return editor()->control(); }

    // The casts matter because the result is a void pointer: each base class lies at its own
    // address within the object, and a plain `this` would point the caller at the wrong one.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface *>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return model().text();
        return QAccessibleWidget::text(type);
    }
    void setText(QAccessible::Text type, const QString &text) override
    {
        if (type == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(type, text);
    }

    // One selection at most, as in a line edit.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && model().hasSelectedText()) {
            *startOffset = model().selectionStart();
            *endOffset = model().selectionEnd();
        }
    }
    int selectionCount() const override { return model().hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->deselect();
    }
    // Offsets a client names outside the text stand for its nearest end, so that no length
    // between them overflows.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            const auto [start, end] = inText(startOffset, endOffset);
            editor()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return model().cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString &all = model().text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, 0, int(all.size()));
        return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return int(model().text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = editor()->characterRect(offset);
        return r.isEmpty() ? QRect() : QRect(editor()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = editor()->mapFromGlobal(point);
        return editor()->rect().contains(local) ? editor()->positionAt(local.x()) : -1;
    }
    void scrollToSubstring(int startIndex, int) override
    {
        editor()->setCursorPosition(startIndex);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        return AccessibleText::textQuery(AccessibleText::Direction::Before, model().text(),
                                         model().cursorPosition(), offset, boundaryType,
                                         startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        return AccessibleText::textQuery(AccessibleText::Direction::After, model().text(),
                                         model().cursorPosition(), offset, boundaryType,
                                         startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return AccessibleText::textQuery(AccessibleText::Direction::At, model().text(),
                                         model().cursorPosition(), offset, boundaryType,
                                         startOffset, endOffset);
    }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        return AccessibleText::wholeRun(characterCount(), startOffset, endOffset);
    }

    // Editing as the user does it: the change goes through the editor's own steps, so it can be
    // undone and its owner hears of it as of typing.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        const auto [start, end] = inText(startOffset, endOffset);
        editor()->setSelection(start, end - start);
        editor()->insert(text);
    }

    std::pair<int, int> offsetsWithExtents() const override
    {
        return model().layout().laidOutPositions();
    }

private:
    std::pair<int, int> inText(int startOffset, int endOffset) const
    {
        const int size = characterCount();
        return {std::clamp(startOffset, 0, size), std::clamp(endOffset, 0, size)};
    }
};
