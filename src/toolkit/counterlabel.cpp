#include "toolkit/counterlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace {
const QEvent::Type PrepareEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

CounterLabel::CounterLabel(QWidget *parent) : QLabel(parent) {}

CounterLabel::~CounterLabel() = default;

void CounterLabel::setNextText(const QString &text)
{
    m_next = text;
}

CounterLabel::Look CounterLabel::look() const
{
    Look l;
    l.size = size();
    l.dpr = devicePixelRatioF();
    l.font = font();
    l.palette = palette();
    l.group = palette().currentColorGroup();
    l.frameStyle = frameStyle();
    l.lineWidth = lineWidth();
    l.midLineWidth = midLineWidth();
    l.alignment = static_cast<int>(alignment());
    l.margin = margin();
    l.indent = indent();
    l.contents = contentsMargins();
    l.enabled = isEnabled();
    l.direction = layoutDirection();
    return l;
}

void CounterLabel::paintEvent(QPaintEvent *event)
{
    if (!m_ready.isNull() && text() == m_readyText && look() == m_readyLook) {
        QPainter p(this);
        p.drawPixmap(0, 0, m_ready);
    } else {
        QLabel::paintEvent(event);
    }
    // Low priority: after whatever is waiting, the frame that this paint is part of included.
    if (!m_preparing && !m_next.isEmpty() && m_next != m_readyText) {
        m_preparing = true;
        QCoreApplication::postEvent(this, new QEvent(PrepareEvent), Qt::LowEventPriority);
    }
}

void CounterLabel::customEvent(QEvent *event)
{
    if (event->type() == PrepareEvent)
        prepare();
    else
        QLabel::customEvent(event);
}

void CounterLabel::prepare()
{
    m_preparing = false;
    if (m_next.isEmpty() || m_next == text())
        return;
    if (!m_renderer)
        m_renderer = std::make_unique<QLabel>();
    QLabel &r = *m_renderer;
    const Look l = look();
    // Every colour group of the renderer's palette gets this label's current colours: the
    // renderer is never shown, so it would paint in its active colours in an inactive window.
    QPalette pal = l.palette;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        pal.setBrush(QPalette::All, colorRole, l.palette.brush(l.group, colorRole));
    }
    r.setPalette(pal);
    r.setAutoFillBackground(autoFillBackground());
    r.setFont(l.font);
    r.setFrameStyle(l.frameStyle);
    r.setLineWidth(l.lineWidth);
    r.setMidLineWidth(l.midLineWidth);
    r.setAlignment(alignment());
    r.setMargin(l.margin);
    r.setIndent(l.indent);
    r.setContentsMargins(l.contents);
    r.setEnabled(l.enabled);
    r.setLayoutDirection(l.direction);
    r.setTextFormat(textFormat());
    r.resize(l.size);
    r.setText(m_next);
    QPixmap image(l.size * l.dpr);
    image.setDevicePixelRatio(l.dpr);
    image.fill(Qt::transparent);
    r.render(&image);
    m_ready = image;
    m_readyText = m_next;
    m_readyLook = l;
}
