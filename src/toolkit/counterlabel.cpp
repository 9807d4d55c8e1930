#include "toolkit/counterlabel.h"

#include <QPainter>

#include <algorithm>

CounterLabel::CounterLabel(QWidget *parent) : QLabel(parent)
{
    // A zero timer fires once the event loop has nothing else to do: after the frame that the
    // paint asking for it is part of, and after whatever waits behind it.
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &CounterLabel::prepare);
    // The renderer is never shown. A name of its own keeps QLabel from telling screen readers of
    // every text it prepares; naming it tells them once, so it is named here, at start-up.
    m_renderer->setAccessibleName(QStringLiteral("next count"));
}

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
    const QString shown = text();
    if (!m_ready.isNull() && shown == m_readyText && look() == m_readyLook) {
        QPainter p(this);
        p.drawPixmap(0, 0, m_ready);
    } else if (std::all_of(shown.begin(), shown.end(), [](QChar c) { return c == u' '; })) {
        // Spaces leave no ink: the frame alone looks the same, and the first frame after start
        // (the box holds one space then) needs neither the font nor a text layout. Past QLabel
        // on purpose, for that.
        QFrame::paintEvent(event); // NOLINT(bugprone-parent-virtual-call)
    } else {
        QLabel::paintEvent(event);
    }
    if (!m_next.isEmpty() && m_next != m_readyText)
        m_idle.start();
}

void CounterLabel::prepare()
{
    if (m_next.isEmpty() || m_next == text())
        return;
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
