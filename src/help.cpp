#include "help.h"

#include "toolkit/buttonkeys.h"
#include "toolkit/graphics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TForm3 *Form3 = nullptr;

namespace {
// Spaces, the ASCII quotation marks, the Latin X and the typo in the fourth line are all part of
// the text.
constexpr const char16_t *aboutLines[] = {
    u"",
    u"     Игра \"Жизнь\" , придуманная Джоном Конвеем,",
    u" позволяет проследить увлекательную картину \"эволюции\" ",
    u" фигур на игровом поле, происходяшую по законам, подобным ",
    u" законам эволюции  в настоящих экологических системах.",
    u"",
    u"     Фигуры набираются из знаков X (латинская).",
    u"",
    u"     Разработчик  -  Сорвенин",
};

QString aboutText()
{
    QStringList lines;
    for (const char16_t *line : aboutLines)
        lines << QString::fromUtf16(line);
    return lines.join(QLatin1Char('\n'));
}

// The About text. A font set while it is hidden reaches its document, which lays every line out
// anew in it, only when it is shown: the window stays hidden from start-up until the About
// command, and loading a font for it would be start-up work that nobody sees. font() is the
// font set all along.
class AboutMemo : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange && !isVisible()) {
            m_fontPending = true;
            // Past QPlainTextEdit on purpose: it would lay the document out in the new font.
            QAbstractScrollArea::changeEvent(event); // NOLINT(bugprone-parent-virtual-call)
            return;
        }
        QPlainTextEdit::changeEvent(event);
    }

    void showEvent(QShowEvent *event) override
    {
        if (m_fontPending) {
            m_fontPending = false;
            QEvent fontChange(QEvent::FontChange);
            QPlainTextEdit::changeEvent(&fontChange);
        }
        QPlainTextEdit::showEvent(event);
    }

private:
    bool m_fontPending = false;
};
} // namespace

TForm3::TForm3(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowIcon(QApplication::windowIcon());
    setFont(FontMetrics::captionFont(QStringLiteral("MS Sans Serif"), -11));
    // Made once the window has its font, so that the memo's first layouts (of its empty document,
    // then of its text) use that font, which the main window's buttons need anyway.
    Memo1 = new AboutMemo(this);
    Button1 = new QPushButton(this);
    // Outer 459 x 269 at 200, 112: a 4-pixel frame and a 23-pixel caption around this.
    move(200, 112);
    resize(451, 242);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(5, 5, 441, 199);
    Memo1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    // The text goes in while the memo still has the window's font, which the main window has
    // loaded already: a hidden QPlainTextEdit measures a line of its own font for its scroll
    // range at every change of the text. Its font then waits for the first show.
    Memo1->setPlainText(aboutText());
    Memo1->setFont(FontMetrics::makeFont(QStringLiteral("Times New Roman"), -16));

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("Закрыть"));
    Button1->setGeometry(176, 210, 97, 25);
    // Not a default button: Enter in the memo must start a new line, never close the window;
    // Enter on the button itself does.
    Button1->setAutoDefault(false);
    takeEnterWhenFocused(Button1);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    // Qt keeps a hidden window's focus widget, so each opening returns to the control that had
    // the focus at the last closing; the first one starts at the head of the tab order.
    setTabOrder(Memo1, Button1);
    applyColors();
}

void TForm3::applyColors()
{
    const Colors::Scheme colors = Colors::scheme();
    Colors::fillBackground(this, colors.window);
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Base, colors.memo.background);
    memo.setColor(QPalette::Text, colors.memo.text);
    Memo1->setPalette(memo);
}

bool TForm3::event(QEvent *event)
{
    const bool result = QDialog::event(event);
    // A new desktop palette reaches the windows only, and not through changeEvent().
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    return result;
}

void TForm3::Button1Click()
{
    close();
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: only the button, the close box and the system menu
    // close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
