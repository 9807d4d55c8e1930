#include "engine/history.h"

#include <algorithm>
#include <array>

namespace {
qsizetype textBytes(const QString &text)
{
    // A shared code literal or the empty text allocates nothing.
    return text.isDetached() ? qsizetype(sizeof(char16_t)) * text.capacity() + 16 : 0;
}
} // namespace

void History::reset(const CellStore &store, const Counter &counter)
{
    m_steps.clear();
    m_done = 0;
    m_bytes = 0;
    snapshot(store);
    m_counter = counter;
}

void History::snapshot(const CellStore &store)
{
    m_columns.resize(DenseSize);
    for (int c = 0; c < DenseSize; ++c)
        m_columns[std::size_t(c)] = store.column(c);
    m_texts = store.texts();
    m_writes = store.writes();
}

QString History::snapshotText(int col, int row) const
{
    if (CellStore::inDense(col, row)) {
        const CellCode c = m_columns[std::size_t(col)].code(row);
        if (c != CellOther)
            return cellText(c);
    }
    return m_texts.value(CellStore::key(col, row));
}

bool History::record(const CellStore &store, const Counter &counter)
{
    // No write since the copy: nothing to compare (most records before a command).
    if (store.writes() == m_writes && !m_columns.empty()) {
        m_counter = counter;
        return false;
    }
    Step step;
    const Columns differing = codeChanges(store, step);
    textChanges(store, step);
    const bool changed = !step.columns.empty() || !step.texts.empty();
    if (changed) {
        step.before = m_counter;
        step.after = counter;
        push(std::move(step));
        // The copy differs from the store in those columns and its texts alone.
        for (int i = 0; i < differing.count; ++i) {
            const int c = differing.cols[std::size_t(i)];
            m_columns[std::size_t(c)] = store.column(c);
        }
        m_texts = store.texts();
        m_writes = store.writes();
    }
    m_counter = counter;
    return changed;
}

// The columns whose code words differ from the copy's; their planes' changes go into the step.
History::Columns History::codeChanges(const CellStore &store, Step &step) const
{
    Columns differing;
    for (int c = 0; c < DenseSize; ++c) {
        const CellStore::Column &was = m_columns[std::size_t(c)];
        const CellStore::Column &now = store.column(c);
        if ((was.live ^ now.live) | (was.empty ^ now.empty) | (was.birth ^ now.birth) |
            (was.death ^ now.death))
            differing.cols[std::size_t(differing.count++)] = quint8(c);
    }
    step.columns.reserve(std::size_t(differing.count));
    for (int i = 0; i < differing.count; ++i) {
        const int c = differing.cols[std::size_t(i)];
        const CellStore::Column &was = m_columns[std::size_t(c)];
        const CellStore::Column &now = store.column(c);
        step.columns.push_back({was.live ^ now.live, was.empty ^ now.empty, was.birth ^ now.birth,
                                was.death ^ now.death, quint8(c)});
    }
    return differing;
}

// The cells whose text before or after is no code, with both texts. Such a cell is written back
// by its text, which sets its code too: its planes leave the step.
void History::textChanges(const CellStore &store, Step &step) const
{
    const CellStore::Texts &texts = store.texts();
    if (texts.isSharedWith(m_texts))
        return;
    const auto textChange = [&](quint64 key) {
        const int col = CellStore::keyCol(key);
        const int row = CellStore::keyRow(key);
        QString before = snapshotText(col, row);
        QString after = store.text(col, row);
        if (before != after)
            step.texts.push_back({col, row, std::move(before), std::move(after)});
    };
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        textChange(it.key());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!m_texts.contains(it.key()))
            textChange(it.key());
    }
    step.texts.shrink_to_fit();
    for (const TextChange &t : step.texts) {
        if (!CellStore::inDense(t.col, t.row))
            continue;
        const auto k = std::find_if(step.columns.begin(), step.columns.end(),
                                    [&t](const ColumnChange &k) { return k.col == t.col; });
        if (k == step.columns.end())
            continue;
        const RowBits keep = ~(RowBits(1) << t.row);
        k->live &= keep;
        k->empty &= keep;
        k->birth &= keep;
        k->death &= keep;
    }
    step.columns.erase(std::remove_if(step.columns.begin(), step.columns.end(),
                                      [](const ColumnChange &k) { return !k.rows(); }),
                       step.columns.end());
}

// The step becomes the last done one: what could be redone goes, and the oldest steps go while
// the history is past its budget.
void History::push(Step step)
{
    step.bytes = sizeOf(step);
    while (m_steps.size() > m_done) {
        m_bytes -= m_steps.back().bytes;
        m_steps.pop_back();
    }
    m_bytes += step.bytes;
    m_steps.push_back(std::move(step));
    ++m_done;
    while (m_bytes > m_budget && m_steps.size() > 1) {
        m_bytes -= m_steps.front().bytes;
        m_steps.pop_front();
        --m_done;
    }
}

History::Counter History::undo(CellStore &store)
{
    Q_ASSERT(canUndo());
    const Step &step = m_steps[--m_done];
    apply(store, step, false);
    m_counter = step.before;
    return m_counter;
}

History::Counter History::redo(CellStore &store)
{
    Q_ASSERT(canRedo());
    const Step &step = m_steps[m_done++];
    apply(store, step, true);
    m_counter = step.after;
    return m_counter;
}

// The texts go first, as single writes, and the codes in one pass after them: the pass reports
// all the step's cells at once, so the grid shows and announces the step as one change.
void History::apply(CellStore &store, const Step &step, bool after)
{
    for (const TextChange &t : step.texts)
        store.setText(t.col, t.row, after ? t.after : t.before);
    // The store is as the copy (record() first), so the planes' changes turn it into the other
    // side of the step, either way.
    if (!step.columns.empty()) {
        std::size_t next = 0;
        store.updateColumns(step.columns.front().col, step.columns.back().col,
                            [&](int c, CellStore::Column &k) -> RowBits {
                                if (next == step.columns.size() || step.columns[next].col != c)
                                    return 0;
                                const ColumnChange &change = step.columns[next++];
                                k.live ^= change.live;
                                k.empty ^= change.empty;
                                k.birth ^= change.birth;
                                k.death ^= change.death;
                                return change.rows();
                            });
    }
    snapshot(store);
}

qsizetype History::sizeOf(const Step &step)
{
    qsizetype bytes = qsizetype(sizeof(Step)) +
                      qsizetype(step.columns.capacity() * sizeof(ColumnChange)) +
                      qsizetype(step.texts.capacity() * sizeof(TextChange));
    for (const TextChange &t : step.texts)
        bytes += textBytes(t.before) + textBytes(t.after);
    return bytes;
}
