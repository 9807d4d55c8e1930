#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include <memory>

// A label that keeps a ready image of the text it is told it will show next. The move counter
// changes with every step, and laying out even a short text costs more than the rest of a step's
// paint; with the image ready, showing the new value is one copy.
//
// The image is what QLabel paints for that text, made by a hidden QLabel given this label's look,
// once the event loop has nothing more urgent to do. Any other text, or a look that has changed
// since, is painted by QLabel as usual.
class CounterLabel : public QLabel
{
    Q_OBJECT // the accessibility factory knows the counter by its class name

        public : explicit CounterLabel(QWidget *parent = nullptr);
    ~CounterLabel() override;

    // The text the label will probably show next.
    void setNextText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Everything QLabel's paint of a plain text depends on besides the text.
    struct Look
    {
        QSize size;
        qreal dpr = 0;
        QFont font;
        QPalette palette;
        QPalette::ColorGroup group = QPalette::Active;
        int frameStyle = 0, lineWidth = 0, midLineWidth = 0;
        int alignment = 0, margin = 0, indent = 0;
        QMargins contents;
        bool enabled = true;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    void prepare();

    QString m_next;
    QString m_readyText;
    Look m_readyLook;
    QPixmap m_ready;
    QTimer m_idle;
    const std::unique_ptr<QLabel> m_renderer = std::make_unique<QLabel>();
};
