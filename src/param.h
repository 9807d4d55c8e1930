#pragma once

#include "toolkit/spinedit.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The Parameters dialog: board width X, board height Y (header column and row included) and
// the mutation rate Z. Created once and only shown and hidden afterwards, so the fields keep
// whatever the user left in them; the caller reads their values after the dialog has closed.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    SpinEdit *SpinEdit1 = nullptr;
    SpinEdit *SpinEdit2 = nullptr;
    SpinEdit *SpinEdit3 = nullptr;
    QPushButton *Button1 = nullptr;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Gives the dialog's parts their colours under the application's palette.
    void applyColors();

    // The control that had the focus when the dialog last closed; it gets it back at the next
    // opening.
    QPointer<QWidget> m_lastFocus;
};

extern TForm2 *Form2;
