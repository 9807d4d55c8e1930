#pragma once

#include <QString>
#include <QStringView>
#include <Qt>

// A text's paragraph direction: that of its first character with a strong direction outside
// isolates, as QString::isRightToLeft() finds it. Kept up to date at each change, so that a key
// in a text of millions of digits does not scan them all again.
class LineDirection
{
public:
    // Scans `text` afresh.
    void rescan(const QString &text);
    // `text` is the text after `removed` at `position` gave way to `inserted`.
    void update(const QString &text, int position, const QString &removed, const QString &inserted);
    // The one set by the direction keys, where one was set (Qt::Key_Direction_L, _R), and for
    // good: a new text keeps it, as in a line edit.
    bool isRightToLeft(const QString &text) const;
    // The direction of `text` as shown with `preedit` at `preeditAt`: the preedit string counts
    // where it comes before the text's first strong character, as in a line edit's layout of
    // both.
    bool shownRightToLeft(const QString &text, const QString &preedit, int preeditAt) const;

    // The first character of `text` from `from` with a strong direction, or -1; `text` holds no
    // isolates.
    static qsizetype firstStrong(QStringView text, qsizetype from);

    // Qt::LayoutDirectionAuto: the text's own.
    Qt::LayoutDirection forced() const { return m_forced; }
    void force(Qt::LayoutDirection direction) { m_forced = direction; }

private:
    qsizetype m_firstStrong = -1; // the first character of strong direction, -1: none
    bool m_hasIsolates = false;   // then the direction is found afresh each time
    Qt::LayoutDirection m_forced = Qt::LayoutDirectionAuto;
};
