#include "toolkit/accessibility.h"

#include "toolkit/gridaccessible.h"
#include "toolkit/lineeditor.h"
#include "toolkit/spinedit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {
// Marks the labels that makeValueLabel() has made.
constexpr char ValueLabelProperty[] = "lifeValueLabel";

class SpinEditAccessible : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit SpinEditAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::SpinBox)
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

    // Value: what the field gives, not what its text spells (a text of no number gives the
    // minimum, one out of the range the nearest bound).
    QVariant currentValue() const override { return field()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        field()->setText(
            QString::number(std::clamp(value.toInt(), field()->minValue(), field()->maxValue())));
    }
    QVariant maximumValue() const override { return field()->maxValue(); }
    QVariant minimumValue() const override { return field()->minValue(); }
    QVariant minimumStepSize() const override { return 1; }

    // Text: the text box's own interface, which Qt gives every line edit.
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
    QAccessibleInterface *line() const
    {
        return QAccessible::queryAccessibleInterface(field()->lineEdit());
    }
    QAccessibleTextInterface *lineText() const { return line()->textInterface(); }
    QAccessibleEditableTextInterface *lineEditable() const
    {
        return line()->editableTextInterface();
    }
};

class LineEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit LineEditorAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    {
    }

    LineEditor *editor() const { return static_cast<LineEditor *>(object()); }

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
            return editor()->text();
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
        if (selectionIndex == 0 && editor()->hasSelectedText()) {
            *startOffset = editor()->selectionStart();
            *endOffset = editor()->selectionEnd();
        }
    }
    int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            editor()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = editor()->text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, 0, int(all.size()));
        return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return int(editor()->text().size()); }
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
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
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
        editor()->setSelection(startOffset, endOffset - startOffset);
        editor()->insert(text);
    }
};

// A label's plain text as a read-only text without caret or selection.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {
    }

    QString shown() const { return static_cast<QLabel *>(object())->text(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(type);
    }

    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, 0, int(all.size()));
        return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }
};

QAccessibleInterface *toolkitInterfaces(const QString &className, QObject *object)
{
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("SpinEdit"))
        return new SpinEditAccessible(widget);
    if (className == QLatin1String("LineEditor"))
        return new LineEditorAccessible(widget);
    if (className == QLatin1String("StringGrid"))
        return new GridAccessible(widget);
    if (className == QLatin1String("QLabel") && widget->property(ValueLabelProperty).toBool())
        return new ValueLabelAccessible(widget);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(toolkitInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

void makeSpinEditAccessible(SpinEdit *field)
{
    installFactory();
    field->upButton()->setAccessibleName(QStringLiteral("больше"));
    field->downButton()->setAccessibleName(QStringLiteral("меньше"));
    // Only a change of the value is one: typing over a text gives two changes of the text, and
    // many texts give the same value.
    QObject::connect(field->lineEdit(), &LineEditor::textChanged, field,
                     [field, last = field->value()]() mutable {
                         const int value = field->value();
                         if (value == last)
                             return;
                         last = value;
                         if (!QAccessible::isActive())
                             return;
                         QAccessibleValueChangeEvent event(field, value);
                         QAccessible::updateAccessibility(&event);
                     });
}

void makeLineEditorAccessible(LineEditor *)
{
    installFactory();
}

void makeValueLabel(QLabel *label, const QString &name)
{
    installFactory();
    label->setProperty(ValueLabelProperty, true);
    label->setAccessibleName(name);
}

void setValueLabelText(QLabel *label, const QString &text)
{
    const QString old = label->text();
    if (old == text)
        return;
    label->setText(text);
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent event(label, 0, old, text);
    QAccessible::updateAccessibility(&event);
}

void makeStringGridAccessible(StringGrid *)
{
    installFactory();
}
