/*
 * Translates between one-character cell texts and their codes; any other text maps to CellOther,
 * which maps back to the empty text.
 */
#include "engine/cellcode.h"

CellCode cellCode(const QString &text)
{
    if (text.size() != 1)
        return CellOther;
    switch (text.front().unicode()) {
    case 'X':
        return CellLive;
    case ' ':
        return CellEmpty;
    case 'L':
        return CellBirth;
    case 'M':
        return CellDeath;
    default:
        return CellOther;
    }
}

const QString &cellText(CellCode code)
{
    // Indexed by code, so in the enum's order.
    static const QString texts[] = {QString(), QStringLiteral("X"), QStringLiteral(" "),
                                    QStringLiteral("L"), QStringLiteral("M")};
    return texts[code];
}
