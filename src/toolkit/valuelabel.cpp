/*
 * Lets a QLabel that displays a changing value be read by assistive technology as a name plus a
 * text. makeValueLabel() marks a label through a dynamic property, and makeValueLabelInterface()
 * builds the accessible interface for marked labels alone. That interface keeps no copy of the
 * text: its answers come from the label at the time of the query. Later changes go through
 * setValueLabelText(), which updates the label first and then reports the change, so a client that
 * asks on the event already gets the new text.
 */
#include "toolkit/valuelabel.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/accessibletext.h"

#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>

namespace {
using AccessibleText::Direction;
using AccessibleText::textQuery;
using AccessibleText::wholeRun;

// Marks the labels that makeValueLabel() has made.
constexpr char ValueLabelProperty[] = "lifeValueLabel";

// A label's plain text as a read-only text without caret or selection.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {
    }

    // The cast relies on the mark: makeValueLabel() sets it on a QLabel, and the factory function
    // turns unmarked widgets away.
    QString shown() const { return static_cast<QLabel *>(object())->text(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is a void pointer, so it must be cast to the text base here; that base is the
        // second one and need not share the object's address.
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

    // The name carries the value: a screen reader's review of the window reads a label by its
    // name, and "Число ходов" alone would never tell the count.
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return shown();
        QString name = QAccessibleWidget::text(type);
        if (type != QAccessible::Name)
            return name;
        // With the name "Moves" and the text " 12 " the result is "Moves: 12"; a blank text leaves
        // "Moves" without a colon.
        const QString value = shown().trimmed();
        return value.isEmpty() ? name : name + QStringLiteral(": ") + value;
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
        // The end is exclusive and a negative end means the end of the text. For "12345", (1, 3)
        // gives "23", (3, -1) gives "45" and (4, 2) gives an empty string.
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, 0, int(all.size()));
        return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        return textQuery(Direction::Before, shown(), 0, offset, boundaryType, startOffset,
                         endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        return textQuery(Direction::After, shown(), 0, offset, boundaryType, startOffset,
                         endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return textQuery(Direction::At, shown(), 0, offset, boundaryType, startOffset, endOffset);
    }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        return wholeRun(characterCount(), startOffset, endOffset);
    }
};

} // namespace

// Other labels keep Qt's own interface.
QAccessibleInterface *makeValueLabelInterface(QWidget *label)
{
    // A property that was never set reads as false.
    if (!label->property(ValueLabelProperty).toBool())
        return nullptr;
    return new ValueLabelAccessible(label);
}

void makeValueLabel(QLabel *label, const QString &name)
{
    // The mark comes before the name, because setting the name can notify accessibility and so
    // create the label's interface, which Qt then caches.
    label->setProperty(ValueLabelProperty, true);
    label->setAccessibleName(name);
}

void setValueLabelText(QLabel *label, const QString &text)
{
    // Kept before setText() replaces it, since the update event needs the removed text.
    const QString old = label->text();
    if (old == text)
        return;
    label->setText(text);
    if (!QAccessible::isActive())
        return;
    // The whole text counts as replaced from offset 0: going from "9" to "10" reports "9" removed
    // and "10" inserted.
    QAccessibleTextUpdateEvent event(label, 0, old, text);
    QAccessible::updateAccessibility(&event);
    // The accessible name includes the value, so it has changed too.
    QAccessibleEvent renamed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}
