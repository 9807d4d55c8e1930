/*
 * Keeps an input method event's composing string, attributes and caret, and turns its text-format
 * attributes into layout ranges on request.
 */
#include "toolkit/linepreedit.h"

#include <QTextCharFormat>

void LinePreedit::take(const QInputMethodEvent &event, int at)
{
    m_text = event.preeditString();
    m_at = at;
    m_attributes = event.attributes();
    // An event without a Cursor attribute puts a visible caret after the string's last character.
    m_cursor = int(m_text.size());
    m_cursorHidden = false;
    for (const QInputMethodEvent::Attribute &a : m_attributes) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_cursor = a.start;
            m_cursorHidden = !a.length;
        }
    }
}

void LinePreedit::clear()
{
    m_text.clear();
    m_attributes.clear();
    m_cursor = 0;
}

QList<QTextLayout::FormatRange> LinePreedit::formats(int offset) const
{
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &a : m_attributes) {
        if (a.type != QInputMethodEvent::TextFormat)
            continue;
        QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        // Attribute starts count from the string's own start: with an offset of 10, a format
        // starting at 2 lands at 12.
        if (format.isValid())
            formats.append({offset + a.start, a.length, format});
    }
    return formats;
}
