#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// A line editor's undo history, as a line edit keeps it: one command per character (typed,
// taken back by Backspace, taken forward by Delete, or taken with a selection), with separators
// where the caret moved or a selection went; undo takes back a run of commands of one kind. Runs
// of one kind at consecutive positions share an entry. It only records: the editor applies the
// changes a step hands back.
class LineHistory
{
public:
    // In a line edit's order (the order matters for what one undo takes back).
    enum CommandType
    {
        Separator,
        Insert,
        Remove,          // Backspace
        Delete,          // Delete
        RemoveSelection, // a selection with the caret at its end
        DeleteSelection, // a selection with the caret at its start
        SetSelection
    };
    // Characters of one kind at consecutive positions: `position` is the first one's, the next
    // ones follow at stepOf(type). Separator and SetSelection keep the caret (position) and the
    // selection of their time.
    struct Command
    {
        CommandType type;
        int position;
        QString characters;
        int selectionFrom;
        int selectionTo;
    };

    void clear();
    // The next command starts a new step.
    void separate() { m_separator = true; }
    // Records `characters` of `type` at `position`; `cursor` and the selection are the editor's
    // before the change. Forgets what was undone.
    void add(CommandType type, int position, const QString &characters, int cursor,
             int selectionFrom, int selectionTo);

    // What taking back or making again a command does: `removed` characters at `position` give
    // way to `inserted` (where `editsText`), then the caret goes to `cursor` and the anchor to
    // `anchor`, or, where that is -1, to the caret unless an earlier change of the step set it.
    struct Change
    {
        bool editsText;
        int position;
        int removed;
        QString inserted;
        int cursor;
        int anchor;
    };

    bool canUndo() const { return m_undoState > 0; }
    bool canRedo() const { return m_undoState < m_commands.size(); }
    // The changes of one undo, latest command first; its commands count as undone.
    std::vector<Change> undoStep();
    // The changes of one redo, in their order; its commands count as done.
    std::vector<Change> redoStep();

private:
    static int stepOf(CommandType type);
    static Change undone(const Command &c);
    static Change redone(const Command &c);

    std::vector<Command> m_commands;
    std::size_t m_undoState = 0; // commands in effect
    bool m_separator = false;
};
