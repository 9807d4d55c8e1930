#include "toolkit/linehistory.h"

#include <algorithm>
#include <climits>

namespace {
int sizeOf(const QString &characters)
{
    return int(std::min<qsizetype>(characters.size(), INT_MAX));
}

QString reversed(QString characters)
{
    std::reverse(characters.begin(), characters.end());
    return characters;
}
} // namespace

void LineHistory::clear()
{
    m_commands.clear();
    m_undoState = 0;
    m_separator = false;
}

// Commands of one kind follow each other at these steps: typing goes right, Backspace and a
// removed selection go left, Delete stays.
int LineHistory::stepOf(CommandType type)
{
    switch (type) {
    case Insert:
        return 1;
    case Delete:
        return 0;
    default:
        return -1;
    }
}

void LineHistory::add(CommandType type, int position, const QString &characters, int cursor,
                      int selectionFrom, int selectionTo)
{
    m_commands.resize(m_undoState);
    // A line edit records the caret of a separator as it stands once the first command is
    // made, past the first character when that command types it; redo puts the caret there.
    if (m_separator && m_undoState > 0 && m_commands.back().type != Separator)
        m_commands.push_back(
            {Separator, type == Insert ? cursor + 1 : cursor, {}, selectionFrom, selectionTo});
    m_separator = false;
    Command *last = m_commands.empty() ? nullptr : &m_commands.back();
    const int step = stepOf(type);
    if (last && last->type == type && type != Separator && type != SetSelection &&
        qint64(last->position) + qint64(step) * last->characters.size() == position) {
        last->characters += characters;
    } else {
        m_commands.push_back({type, position, characters, selectionFrom, selectionTo});
    }
    m_undoState = m_commands.size();
}

// A step ends where the next command to take back is of another kind, by a line edit's rule:
// removals of a selection go with the commands around them, a separator ends a step of them.
std::vector<LineHistory::Change> LineHistory::undoStep()
{
    std::vector<Change> step;
    while (m_undoState > 0) {
        const Command &c = m_commands[--m_undoState];
        if (c.type == Separator)
            continue;
        step.push_back(undone(c));
        if (m_undoState > 0) {
            const CommandType next = m_commands[m_undoState - 1].type;
            if (next != c.type && next < RemoveSelection &&
                (c.type < RemoveSelection || next == Separator))
                break;
        }
    }
    return step;
}

std::vector<LineHistory::Change> LineHistory::redoStep()
{
    std::vector<Change> step;
    while (m_undoState < m_commands.size()) {
        const Command &c = m_commands[m_undoState++];
        step.push_back(redone(c));
        if (m_undoState < m_commands.size()) {
            const CommandType next = m_commands[m_undoState].type;
            if (next != c.type && c.type < RemoveSelection && next != Separator &&
                (next < RemoveSelection || c.type == Separator))
                break;
        }
    }
    return step;
}

// Removed characters are recorded in the order they went (Backspace's from the caret back), so
// they come back reversed; a selection's removal restores the selection of its time.
LineHistory::Change LineHistory::undone(const Command &c)
{
    const int n = sizeOf(c.characters);
    switch (c.type) {
    case Insert:
        return {true, c.position, n, {}, c.position, -1};
    case SetSelection:
        return {false, 0,          0,
                {},    c.position, c.selectionFrom == c.position ? c.selectionTo : c.selectionFrom};
    case Remove:
    case RemoveSelection:
        return {true, c.position - n + 1, 0, reversed(c.characters), c.position + 1, -1};
    case DeleteSelection:
        return {true, c.position - n + 1, 0, reversed(c.characters), c.position, -1};
    case Delete:
        return {true, c.position, 0, c.characters, c.position, -1};
    case Separator:
        break;
    }
    return {false, 0, 0, {}, c.position, -1};
}

LineHistory::Change LineHistory::redone(const Command &c)
{
    const int n = sizeOf(c.characters);
    switch (c.type) {
    case Insert:
        return {true, c.position, 0, c.characters, c.position + n, c.position + n};
    case SetSelection:
    case Separator: {
        const int anchor = c.selectionFrom >= c.selectionTo ? c.position
                           : c.selectionFrom == c.position  ? c.selectionTo
                                                            : c.selectionFrom;
        return {false, 0, 0, {}, c.position, anchor};
    }
    case Remove:
    case RemoveSelection:
    case DeleteSelection:
        return {true, c.position - n + 1, n, {}, c.position - n + 1, c.position - n + 1};
    case Delete:
        return {true, c.position, n, {}, c.position, c.position};
    }
    return {false, 0, 0, {}, c.position, c.position};
}
