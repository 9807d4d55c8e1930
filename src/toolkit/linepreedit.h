#pragma once

#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <QTextLayout>

// What an input method composes and has not committed: shown at the caret of its event, not in
// the text.
class LinePreedit
{
public:
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<QInputMethodEvent::Attribute> &attributes() const { return m_attributes; }
    // The caret in the string.
    int cursor() const { return m_cursor; }
    // Whether the input method hides the caret.
    bool cursorHidden() const { return m_cursorHidden; }
    // Where the string is shown: the caret of the last event, kept when the string goes.
    int at() const { return m_at; }

    // An event's string, shown at `at`.
    void take(const QInputMethodEvent &event, int at);
    void clear();
    // The string's formats in a layout where it starts at `offset`: only those the input method
    // gives, so that a string without any is drawn as plain text.
    QList<QTextLayout::FormatRange> formats(int offset) const;

private:
    QString m_text;
    QList<QInputMethodEvent::Attribute> m_attributes;
    int m_cursor = 0;
    int m_at = 0;
    bool m_cursorHidden = false;
};
