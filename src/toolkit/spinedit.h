#pragma once

#include "toolkit/lineeditor.h"

#include <QString>
#include <QWidget>

#include <optional>

class QToolButton;

// An integer field: a one-line text box with a pair of arrow buttons at its right edge.
//
// The field holds text, not a number: whatever the user types or pastes stays as it is, and
// value() derives the number from it on demand (a text that spells no whole number gives the
// minimum, a number outside the range the nearest bound). Only three things rewrite the text:
// setText(), a step (arrow key or button), and the focus moving on to another control of the
// same window while the text is a whole number outside the range.
class SpinEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int value READ value)
    Q_PROPERTY(int minValue READ minValue)
    Q_PROPERTY(int maxValue READ maxValue)
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    int value() const;

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    // max below min is taken as min.
    void setRange(int min, int max);

    LineEditor *lineEdit() const;
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

    // The whole number that text spells, if any: optional leading spaces, then either an optional
    // sign and decimal digits within the signed 32-bit range, or "$" and hexadecimal digits within
    // 32 bits, read as a two's complement pattern ("$FFFFFFFF" is -1). Nothing may follow.
    static std::optional<qint32> parseWholeNumber(const QString &text);

    // Whether typing ch is accepted: the ten digits, the signs, the locale's decimal separator
    // and control characters other than carriage return and line feed.
    static bool isAcceptedChar(QChar ch);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void stepUp() { stepBy(1); }
    void stepDown() { stepBy(-1); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SpinLineEdit;

    void stepBy(int delta);
    void clampText();
    void layoutButtons();

    LineEditor *m_edit = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    int m_min = 0;
    int m_max = 100;
};
