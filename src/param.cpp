/*
 * Builds a dialog of three labelled number fields and an OK button, placed at fixed coordinates
 * without a layout. The constructor makes the controls, chains their tab order and colours them
 * last, since colouring needs the labels to exist. Nothing here passes the numbers on: they stay
 * in the fields when the dialog closes. Hiding stores the focused control and the next showing
 * gives the focus back to it.
 */
#include "param.h"

#include "toolkit/buttonkeys.h"
#include "toolkit/graphics.h"
#include "toolkit/lineeditor.h"
#include "toolkit/spinedit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TForm2 *Form2 = nullptr;

namespace {
const QString LabelFamily = QStringLiteral("Times New Roman");
constexpr int LabelFontHeight = -19;
constexpr int FieldFontHeight = -16;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(FontMetrics::captionFont(LabelFamily, LabelFontHeight));
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// The lower bound doubles as the starting text, so a new dialog holds 10, 10 and 1.
SpinEdit *makeField(QWidget *parent, const char *name, const QRect &geometry, int min, int max,
                    const QString &hint)
{
    auto *field = new SpinEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setFont(FontMetrics::captionFont(LabelFamily, FieldFontHeight));
    field->setRange(min, max);
    field->setText(QString::number(min));
    field->setToolTip(hint);
    return field;
}
} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Параметры"));
    // No icon of its own: a window without one shows the application's.
    move(294, 171);
    resize(251, 122);

    Label1 = makeLabel(this, "Label1", QStringLiteral(" X="), QRect(24, 19, 35, 22));
    Label2 = makeLabel(this, "Label2", QStringLiteral(" Y="), QRect(25, 52, 35, 22));
    Label3 = makeLabel(this, "Label3", QStringLiteral(" Z="), QRect(25, 84, 35, 22));

    // Both sizes count the header line, so 10 leaves columns 1..9 for cells. The upper bound of
    // 100 fits the main window's 8-bit coordinates, which end at 127, and its 100 x 100 snapshot.
    SpinEdit1 = makeField(this, "SpinEdit1", QRect(65, 14, 65, 29), 10, 100,
                          QStringLiteral("Размер по хоризонтали"));
    SpinEdit2 = makeField(this, "SpinEdit2", QRect(66, 48, 65, 29), 10, 100,
                          QStringLiteral("Размер по вертикали"));
    SpinEdit3 = makeField(this, "SpinEdit3", QRect(66, 80, 65, 29), 1, 12,
                          QStringLiteral("Частота мутации"));

    // The labels name their fields, to a screen reader too.
    Label1->setBuddy(SpinEdit1);
    Label2->setBuddy(SpinEdit2);
    Label3->setBuddy(SpinEdit3);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(152, 53, 81, 25);
    Button1->setFont(FontMetrics::captionFont(LabelFamily, FieldFontHeight));
    // Not the default button: Enter in a field must not press it, only Enter on the button.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    takeEnterWhenFocused(Button1);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    // The button comes before the Z field.
    QWidget::setTabOrder(SpinEdit1, SpinEdit2);
    // Each call puts its second widget after its first, so the calls must follow the chain: X, Y,
    // OK, Z.
    QWidget::setTabOrder(SpinEdit2, Button1);
    QWidget::setTabOrder(Button1, SpinEdit3);
    applyColors();
}

void TForm2::applyColors()
{
    const Colors::Scheme colors = Colors::scheme();
    Colors::fillBackground(this, colors.window);
    for (QLabel *label : {Label1, Label2, Label3})
        Colors::fillBackground(label, colors.label);
}

bool TForm2::event(QEvent *event)
{
    const bool result = QDialog::event(event);
    // A new desktop palette reaches the windows only, and not through changeEvent().
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    return result;
}

// Takes the same way out as the close box and never calls accept(), so the dialog's result cannot
// tell OK from a plain close.
void TForm2::Button1Click()
{
    close();
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // There is no cancel button, so Escape closes nothing; the close box still does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning before QDialog sees the key is what keeps the dialog open, as QDialog rejects
        // on Escape; accepting it stops it from travelling on to the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing, and
    // must leave the focus where it is.
    if (event->spontaneous())
        return;
    // The pointer is null at the first opening, and also if the remembered widget has been
    // destroyed; the X field then takes the focus.
    QWidget *target = m_lastFocus ? m_lastFocus.data() : SpinEdit1;
    target->setFocus(Qt::OtherFocusReason);
}

// Minimizing also arrives here, as a spontaneous event, and does not replace the remembered
// control.
void TForm2::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        m_lastFocus = focusWidget();
    QDialog::hideEvent(event);
}
