#include "toolkit/spineditaccessible.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/lineeditoraccessible.h"
#include "toolkit/spinedit.h"

#include <QToolButton>

#include <algorithm>

namespace {
// What a reader hears as the field's value is the number its text shows, outside the range too
// (the field takes the nearest bound only when the focus moves on, and the dialog's command
// when it reads it). A text that shows no number has the field's value, its minimum: AT-SPI's
// value is a number, so a reader that speaks it for an empty text hears the minimum there.
int shownValue(const SpinEdit *field)
{
    return SpinEdit::parseWholeNumber(field->text()).value_or(field->value());
}

class SpinEditAccessible : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface,
                           public TextExtentsWindow
{
public:
    explicit SpinEditAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::SpinBox),
          m_text(static_cast<SpinEdit *>(widget)->lineEdit())
    {
    }

    SpinEdit *field() const { return static_cast<SpinEdit *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface *>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface *>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return shownValue(field()); }
    void setCurrentValue(const QVariant &value) override
    {
        field()->setText(
            QString::number(std::clamp(value.toInt(), field()->minValue(), field()->maxValue())));
    }
    QVariant maximumValue() const override { return field()->maxValue(); }
    QVariant minimumValue() const override { return field()->minValue(); }
    QVariant minimumStepSize() const override { return 1; }

    // Text: the text box's, told as the field's own.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        lineText()->selection(selectionIndex, startOffset, endOffset);
    }
    int selectionCount() const override { return lineText()->selectionCount(); }
    void addSelection(int startOffset, int endOffset) override
    {
        lineText()->addSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        lineText()->removeSelection(selectionIndex);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        lineText()->setSelection(selectionIndex, startOffset, endOffset);
    }
    int cursorPosition() const override { return lineText()->cursorPosition(); }
    void setCursorPosition(int position) override { lineText()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return lineText()->text(startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        return lineText()->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        return lineText()->textAfterOffset(offset, boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return lineText()->textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    int characterCount() const override { return lineText()->characterCount(); }
    QRect characterRect(int offset) const override { return lineText()->characterRect(offset); }
    std::pair<int, int> offsetsWithExtents() const override { return m_text.offsetsWithExtents(); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return lineText()->offsetAtPoint(point);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        lineText()->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        return lineText()->attributes(offset, startOffset, endOffset);
    }

    void deleteText(int startOffset, int endOffset) override
    {
        lineEditable()->deleteText(startOffset, endOffset);
    }
    void insertText(int offset, const QString &text) override
    {
        lineEditable()->insertText(offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        lineEditable()->replaceText(startOffset, endOffset, text);
    }

private:
    QAccessibleTextInterface *lineText() const { return &m_text; }
    QAccessibleEditableTextInterface *lineEditable() const { return &m_text; }

    // As in a QSpinBox, the field has the focus and is the text that a screen reader reads and
    // edits; the text box is no text of its own to assistive technology (see
    // makeSpinEditAccessible()), so its caret and selection are not read as if the focus were
    // there. This interface of it answers for the field and is never registered.
    mutable LineEditorAccessible m_text;
};

} // namespace

QAccessibleInterface *makeSpinEditInterface(QWidget *field)
{
    return new SpinEditAccessible(field);
}

void makeSpinEditAccessible(SpinEdit *field)
{
    makeAccessiblePart(field->lineEdit());
    field->upButton()->setAccessibleName(QStringLiteral("больше"));
    field->downButton()->setAccessibleName(QStringLiteral("меньше"));
    // Only a change of the value is one: typing over a text gives two changes of the text, and
    // many texts give the same value.
    QObject::connect(field->lineEdit(), &LineEditor::textChanged, field,
                     [field, last = shownValue(field)]() mutable {
                         const int value = shownValue(field);
                         if (value == last)
                             return;
                         last = value;
                         if (!QAccessible::isActive())
                             return;
                         QAccessibleValueChangeEvent event(field, value);
                         QAccessible::updateAccessibility(&event);
                     });
}
