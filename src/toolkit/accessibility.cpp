#include "toolkit/accessibility.h"

#include "toolkit/grid/gridaccessible.h"
#include "toolkit/lineeditor.h"
#include "toolkit/spinedit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include <algorithm>

namespace {
// Marks the labels that makeValueLabel() has made.
constexpr char ValueLabelProperty[] = "lifeValueLabel";

// Text queries by offset (the character, word, sentence or line at, before or after an offset),
// shared by the text interfaces below. They answer as Qt's default text interface does, items
// being the runs between the boundaries where QTextBoundaryFinder starts or ends an item (a word
// and the gap after it are two items), without its faults: it loops for ever where the item it
// looks for would start at the end of the text (the word at the end of a text that ends in a
// letter, any sentence there) or before its start (offset 0 in a text that starts with a gap),
// and it tells of no item before one as the range (-1, 0). The word or sentence at the end of
// the text is the last one, as a reader asks for it at a caret at the end of the line; offset -1
// stands for the end of the text and -2 for the caret.
//
// Each step of a query reads at most QueryReach characters from where it starts (a line break,
// the boundary before or after a position) and a few beyond for context, so a query costs the
// same in a text of ten characters and in one of ten million. An item that goes on further is
// cut where the step stopped, as if a boundary were there.
constexpr qsizetype QueryReach = 2048;
constexpr qsizetype QueryContext = 32;

// QStringView(text) from `from` to `to`, clamped, not splitting a surrogate pair at either end.
struct Piece
{
    qsizetype start = 0;
    QStringView view;
};
Piece piece(const QString &text, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
        --from;
    if (to > from && to < text.size() && text.at(to).isLowSurrogate() &&
        text.at(to - 1).isHighSurrogate())
        ++to;
    return {from, QStringView(text).sliced(from, to - from)};
}

class ItemBoundaries
{
public:
    ItemBoundaries(QTextBoundaryFinder::BoundaryType type, const QString &text)
        : m_type(type), m_text(text)
    {
    }

    bool isBoundary(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryContext, position + QueryContext);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        return isItem(finder);
    }
    // The nearest boundary before `position`; the start of the text, or of the reach, if none.
    qsizetype previous(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryReach, position + QueryContext);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        while (finder.toPreviousBoundary() > 0)
            if (isItem(finder))
                return p.start + finder.position();
        return p.start;
    }
    // The nearest boundary after `position`; the end of the text, or of the reach, if none.
    qsizetype next(qsizetype position) const
    {
        const Piece p = piece(m_text, position - QueryContext, position + QueryReach);
        QTextBoundaryFinder finder(m_type, p.view);
        finder.setPosition(position - p.start);
        while (true) {
            const qsizetype at = finder.toNextBoundary();
            if (at < 0 || at >= p.view.size())
                return p.start + p.view.size();
            if (isItem(finder))
                return p.start + at;
        }
    }

private:
    static bool isItem(const QTextBoundaryFinder &finder)
    {
        return finder.boundaryReasons() &
               (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    }

    QTextBoundaryFinder::BoundaryType m_type;
    const QString &m_text;
};

// The last line break at or before `from`, -1 if none; where the reach ends first, its end
// counts as one.
qsizetype lastLineBreak(const QString &text, qsizetype from)
{
    const Piece p = piece(text, from - QueryReach, from + 1);
    const qsizetype at = p.view.lastIndexOf(u'\n');
    return at >= 0 ? p.start + at : p.start > 0 ? p.start - 1 : -1;
}

// The first line break at or after `from`, -1 if none; where the reach ends first, the
// character before its end counts as one.
qsizetype nextLineBreak(const QString &text, qsizetype from)
{
    const Piece p = piece(text, from, from + QueryReach);
    const qsizetype at = p.view.indexOf(u'\n');
    const qsizetype end = p.start + p.view.size();
    return at >= 0 ? p.start + at : end < text.size() ? end - 1 : -1;
}

QString noItem(int *startOffset, int *endOffset)
{
    *startOffset = *endOffset = -1;
    return QString();
}

QString item(const QString &text, qsizetype start, qsizetype end, int *startOffset, int *endOffset)
{
    *startOffset = int(start);
    *endOffset = int(end);
    // The whole text is shared, not copied.
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

enum class Direction
{
    Before,
    At,
    After
};

// Lines end after a line feed, as in Qt's default.
QString lineQuery(Direction direction, const QString &text, qsizetype offset, int *startOffset,
                  int *endOffset)
{
    const qsizetype length = text.size();
    if (direction == Direction::At) {
        const qsizetype start = offset > 0 ? lastLineBreak(text, offset - 1) + 1 : 0;
        const qsizetype lineBreak = nextLineBreak(text, std::min(offset, length - 1));
        return item(text, start, lineBreak < 0 ? length : lineBreak + 1, startOffset, endOffset);
    }
    if (direction == Direction::Before) {
        const qsizetype lineBreak = lastLineBreak(text, std::max<qsizetype>(offset - 1, 0));
        if (lineBreak < 0)
            return noItem(startOffset, endOffset);
        const qsizetype start = lineBreak > 0 ? lastLineBreak(text, lineBreak - 1) + 1 : 0;
        return item(text, start, lineBreak + 1, startOffset, endOffset);
    }
    const qsizetype lineBreak = nextLineBreak(text, std::min(offset, length - 1));
    if (lineBreak < 0)
        return noItem(startOffset, endOffset);
    // After a line break at the very end comes the empty last line.
    const qsizetype start = lineBreak + 1;
    const qsizetype nextBreak = nextLineBreak(text, std::min(start, length - 1));
    return item(text, start, nextBreak < 0 ? length : nextBreak + 1, startOffset, endOffset);
}

QString textQuery(Direction direction, const QString &text, int cursor, int offset,
                  QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset)
{
    const qsizetype length = text.size();
    if (offset == -1)
        offset = int(length);
    else if (offset == -2)
        offset = cursor;
    const bool outside = direction == Direction::Before  ? offset <= 0 || offset > length
                         : direction == Direction::After ? offset < 0 || offset >= length
                                                         : offset < 0 || offset > length;
    if (text.isEmpty() || outside)
        return noItem(startOffset, endOffset);

    QTextBoundaryFinder::BoundaryType type;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineQuery(direction, text, offset, startOffset, endOffset);
    case QAccessible::NoBoundary:
    default:
        if (direction != Direction::At)
            return noItem(startOffset, endOffset);
        return item(text, 0, length, startOffset, endOffset);
    }

    const ItemBoundaries boundaries(type, text);
    switch (direction) {
    case Direction::At: {
        if (offset == length && type == QTextBoundaryFinder::Grapheme)
            return noItem(startOffset, endOffset);
        if (offset == length && boundaries.isBoundary(length))
            return item(text, boundaries.previous(length), length, startOffset, endOffset);
        const qsizetype start =
            boundaries.isBoundary(offset) ? offset : boundaries.previous(offset);
        return item(text, start, boundaries.next(offset), startOffset, endOffset);
    }
    case Direction::Before: {
        const qsizetype end = boundaries.isBoundary(offset) ? offset : boundaries.previous(offset);
        if (end == 0)
            return noItem(startOffset, endOffset);
        return item(text, boundaries.previous(end), end, startOffset, endOffset);
    }
    case Direction::After: {
        const qsizetype start = boundaries.next(offset);
        if (start >= length)
            return noItem(startOffset, endOffset);
        return item(text, start, boundaries.next(start), startOffset, endOffset);
    }
    }
    return noItem(startOffset, endOffset);
}

// The text has no attributes: one run, all of it, so that a reader splits nothing.
QString wholeRun(int length, int *startOffset, int *endOffset)
{
    *startOffset = 0;
    *endOffset = length;
    return QString();
}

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
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        return textQuery(Direction::Before, editor()->text(), editor()->cursorPosition(), offset,
                         boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        return textQuery(Direction::After, editor()->text(), editor()->cursorPosition(), offset,
                         boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return textQuery(Direction::At, editor()->text(), editor()->cursorPosition(), offset,
                         boundaryType, startOffset, endOffset);
    }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        return wholeRun(characterCount(), startOffset, endOffset);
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

class SpinEditAccessible : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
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
    // toolkitInterfaces()), so its caret and selection are not read as if the focus were there.
    // This interface of it answers for the field and is never registered.
    mutable LineEditorAccessible m_text;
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

    // The name carries the value: a screen reader's review of the window reads a label by its
    // name, and "Число ходов" alone would never tell the count.
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return shown();
        QString name = QAccessibleWidget::text(type);
        if (type != QAccessible::Name)
            return name;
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

QAccessibleInterface *toolkitInterfaces(const QString &className, QObject *object)
{
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("SpinEdit"))
        return new SpinEditAccessible(widget);
    if (className == QLatin1String("LineEditor")) {
        if (qobject_cast<SpinEdit *>(widget->parentWidget()))
            return new QAccessibleWidget(widget, QAccessible::Client);
        return new LineEditorAccessible(widget);
    }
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
    QAccessibleEvent renamed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void makeStringGridAccessible(StringGrid *)
{
    installFactory();
}
