/*
 * Finds and keeps the index of a text's first strong character, from which the paragraph direction
 * follows unless force() set one. rescan() reads the whole text, while update() reads only the
 * inserted and removed strings where it can, relying on the index being right for the text before
 * the change. A text with isolates has no index: its direction is asked of Qt at each query.
 */
#include "toolkit/linedirection.h"

#include <algorithm>

namespace {
// The isolates are U+2066 to U+2069 (LRI, RLI, FSI, PDI).
bool hasIsolate(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
}
} // namespace

qsizetype LineDirection::firstStrong(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80) { // ASCII: only the letters are strong
            // Setting bit 0x20 folds case: 'A' (0x41) becomes 0x61, while '@' gives 0x60 and '['
            // gives 0x7B, both outside the range.
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                return i;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        else if (QChar::isSurrogate(c))
            continue; // a lone half of a pair reads as U+FFFD, of no strong direction
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL)
            return i;
        // Steps over the low half of a pair already judged.
        if (c > 0xFFFF)
            ++i;
    }
    return -1;
}

void LineDirection::rescan(const QString &text)
{
    m_hasIsolates = hasIsolate(text);
    m_firstStrong = m_hasIsolates ? -1 : firstStrong(text, 0);
}

void LineDirection::update(const QString &text, int position, const QString &removed,
                           const QString &inserted)
{
    // A change between the halves of a surrogate pair splits or joins characters around it, the
    // first strong one among them perhaps: only a new scan tells.
    const qsizetype end = position + inserted.size();
    const bool pairsChange = (position > 0 && text.at(position - 1).isHighSurrogate()) ||
                             (end < text.size() && text.at(end).isLowSurrogate());
    if (pairsChange || m_hasIsolates || hasIsolate(removed) || hasIsolate(inserted)) {
        rescan(text);
        return;
    }
    // A strong character before the change stays the first, whatever follows it.
    if (m_firstStrong >= 0 && m_firstStrong < position)
        return;
    // From here on nothing before `position` is strong, so a strong inserted character becomes the
    // first.
    const qsizetype inNew = firstStrong(inserted, 0);
    if (inNew >= 0) {
        m_firstStrong = position + inNew;
    } else if (m_firstStrong >= position + removed.size()) {
        // The first strong character lay behind the removed part and only shifts: at 10, with 3
        // characters replaced by 2 at 4, it moves to 9.
        m_firstStrong += inserted.size() - removed.size();
    } else if (m_firstStrong >= 0) {
        // It was itself removed, and the inserted text has none, so the search resumes behind
        // that.
        m_firstStrong = firstStrong(text, position + inserted.size());
    }
}

bool LineDirection::isRightToLeft(const QString &text) const
{
    if (m_forced != Qt::LayoutDirectionAuto)
        return m_forced == Qt::RightToLeft;
    if (m_hasIsolates)
        return QStringView(text).isRightToLeft();
    if (m_firstStrong < 0)
        return false;
    const QChar::Direction d =
        text.at(m_firstStrong).isHighSurrogate() && m_firstStrong + 1 < text.size()
            ? QChar::direction(
                  QChar::surrogateToUcs4(text.at(m_firstStrong), text.at(m_firstStrong + 1)))
            : text.at(m_firstStrong).direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

bool LineDirection::shownRightToLeft(const QString &text, const QString &preedit,
                                     int preeditAt) const
{
    if (m_forced == Qt::LayoutDirectionAuto && !preedit.isEmpty() && !m_hasIsolates &&
        (m_firstStrong < 0 || preeditAt <= m_firstStrong) && firstStrong(preedit, 0) >= 0)
        return QStringView(preedit).isRightToLeft();
    return isRightToLeft(text);
}
