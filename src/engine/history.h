#pragma once

#include "engine/cellstore.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// The undo history of a board: steps of changed cells, each with the move counter before and
// after it.
//
// The history keeps a copy of the store as it was at the end of the last step (the dense code
// words, 8 KiB, and the hash of texts, shared until the store writes one). record() compares the
// store with that copy and keeps only what differs, so a step costs memory in proportion to the
// cells it changed, whatever wrote them and however often, and never in proportion to the board:
// each column whose codes changed keeps its code planes' changes (80 bytes, for one cell or for
// all of its rows: a record compares and an undo applies whole column words, which keeps both a
// few instructions a column); a cell whose text before or after is no code keeps both texts. A
// cell written and written back is no change.
//
// The steps together keep at most budget() bytes: a step that takes the history past it drops
// the oldest steps until it fits (the newest step is always kept, however large).
class History
{
public:
    // What the move counter showed: its count and the counter box's text.
    struct Counter
    {
        std::int32_t moves = 0;
        QString text;
        bool operator==(const Counter &) const = default;
    };

    static constexpr qsizetype DefaultBudget = qsizetype(32) * 1024 * 1024;

    explicit History(qsizetype budget = DefaultBudget) : m_budget(budget) {}

    // Drops every step: the store and the counter as they are now are where the history starts.
    void reset(const CellStore &store, const Counter &counter);
    // What changed in the store since the last record, reset, undo or redo becomes one step, and
    // drops every step that could be redone; no changed cell is no step (the counter is taken as
    // it is now either way). Returns whether a step was recorded.
    bool record(const CellStore &store, const Counter &counter);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // Writes the cells of the last step back as they were before it, and returns the counter as
    // it was then. The store must hold no change since the last record (record() first).
    Counter undo(CellStore &store);
    // Writes the cells of the next undone step as they were after it; returns its counter.
    Counter redo(CellStore &store);

    qsizetype undoSteps() const { return qsizetype(m_done); }
    qsizetype redoSteps() const { return qsizetype(m_steps.size() - m_done); }
    // The memory the steps keep, and its bound.
    qsizetype bytes() const { return m_bytes; }
    qsizetype budget() const { return m_budget; }

private:
    // The code planes' changes of a dense column: each row whose code changed has its bit in
    // the plane of its code before and in that of its code after.
    struct ColumnChange
    {
        RowBits live = 0;
        RowBits empty = 0;
        RowBits birth = 0;
        RowBits death = 0;
        quint8 col = 0;
        RowBits rows() const { return live | empty | birth | death; }
    };
    // A cell whose text before or after is no code, with both texts.
    struct TextChange
    {
        int col = 0;
        int row = 0;
        QString before;
        QString after;
    };
    struct Step
    {
        std::vector<ColumnChange> columns;
        std::vector<TextChange> texts;
        Counter before;
        Counter after;
        qsizetype bytes = 0;
    };

    // Dense columns by index, the first `count` of them.
    struct Columns
    {
        std::array<quint8, DenseSize> cols{};
        int count = 0;
    };
    Columns codeChanges(const CellStore &store, Step &step) const;
    void textChanges(const CellStore &store, Step &step) const;
    void push(Step step);
    void snapshot(const CellStore &store);
    QString snapshotText(int col, int row) const;
    void apply(CellStore &store, const Step &step, bool after);
    static qsizetype sizeOf(const Step &step);

    std::vector<CellStore::Column> m_columns; // the copy's dense code words
    CellStore::Texts m_texts;                 // the copy's texts
    quint64 m_writes = 0;                     // the store's count of writes when the copy was taken
    Counter m_counter;
    std::deque<Step> m_steps;
    std::size_t m_done = 0; // the steps before this one are done, the rest undone
    qsizetype m_bytes = 0;
    qsizetype m_budget;
};
