#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The About window. Created once at start-up and only shown and hidden afterwards, so the text
// with the user's edits, the caret and the focused control carry over from one opening to the
// next.
class TForm3 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QPushButton *Button1;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Gives the window's parts their colours under the application's palette.
    void applyColors();
};

extern TForm3 *Form3;
