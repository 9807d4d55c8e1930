#include "engine/history.h"

#include <array>

namespace {
CellCode codeIn(const CellStore::Column &k, int row)
{
    if (hasRow(k.live, row))
        return CellLive;
    if (hasRow(k.empty, row))
        return CellEmpty;
    if (hasRow(k.birth, row))
        return CellBirth;
    if (hasRow(k.death, row))
        return CellDeath;
    return CellOther;
}

qsizetype textBytes(const QString &text)
{
    // A shared code literal or the empty text allocates nothing.
    return text.isDetached() ? qsizetype(sizeof(char16_t)) * text.capacity() + 16 : 0;
}
// The codes of the rows `rows` of a column, in row order, before (low nibble) and after (high
// nibble) into `out`: live 1, empty 2, birth 3, death 4, none 0. Half a column at a time, in
// 64-bit words: a 128-bit shift per word and row would cost most of a record.
quint8 *packCodes(const CellStore::Column &was, const CellStore::Column &now, RowBits rows,
                  quint8 *out)
{
    for (int half = 0; half < 2; ++half) {
        const int shift = half * 64;
        const auto word = [shift](RowBits w) { return quint64(w >> shift); };
        quint64 m = word(rows);
        const quint64 wl = word(was.live), we = word(was.empty), wb = word(was.birth),
                      wd = word(was.death);
        const quint64 nl = word(now.live), ne = word(now.empty), nb = word(now.birth),
                      nd = word(now.death);
        while (m) {
            const int r = __builtin_ctzll(m);
            m &= m - 1;
            const auto code = [r](quint64 l, quint64 e, quint64 b, quint64 d) {
                return unsigned(((l >> r) & 1) | (((e >> r) & 1) << 1) | (((b >> r) & 1) * 3) |
                                (((d >> r) & 1) << 2));
            };
            *out++ = quint8(code(wl, we, wb, wd) | (code(nl, ne, nb, nd) << 4));
        }
    }
    return out;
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
        const CellCode c = codeIn(m_columns[std::size_t(col)], row);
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
    // Two passes: the changed rows of every column and their number first, so that the step's
    // vectors are allocated once, at their size.
    std::array<RowBits, DenseSize> changedRows;
    int changedColumns = 0;
    std::size_t changedCells = 0;
    for (int c = 0; c < DenseSize; ++c) {
        const CellStore::Column &was = m_columns[std::size_t(c)];
        const CellStore::Column &now = store.column(c);
        const RowBits rows = (was.live ^ now.live) | (was.empty ^ now.empty) |
                             (was.birth ^ now.birth) | (was.death ^ now.death);
        changedRows[std::size_t(c)] = rows;
        if (rows) {
            ++changedColumns;
            changedCells += std::size_t(__builtin_popcountll(quint64(rows)) +
                                        __builtin_popcountll(quint64(rows >> 64)));
        }
    }
    if (changedColumns) {
        step.columns.reserve(std::size_t(changedColumns));
        step.codes.resize(changedCells);
        quint8 *code = step.codes.data();
        for (int c = 0; c < DenseSize; ++c) {
            const RowBits rows = changedRows[std::size_t(c)];
            if (!rows)
                continue;
            step.columns.push_back({rows, quint32(code - step.codes.data()), quint8(c)});
            code = packCodes(m_columns[std::size_t(c)], store.column(c), rows, code);
        }
    }
    const CellStore::Texts &texts = store.texts();
    if (!texts.isSharedWith(m_texts)) {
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
    }
    const bool changed = !step.columns.empty() || !step.texts.empty();
    if (changed) {
        step.before = m_counter;
        step.after = counter;
        step.texts.shrink_to_fit();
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
        snapshot(store);
    }
    m_counter = counter;
    return changed;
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
    if (!step.columns.empty()) {
        std::size_t next = 0;
        const int shift = after ? 4 : 0;
        store.updateColumns(step.columns.front().col, step.columns.back().col,
                            [&](int c, CellStore::Column &k) -> RowBits {
                                if (next == step.columns.size() || step.columns[next].col != c)
                                    return 0;
                                const ColumnChange &change = step.columns[next++];
                                CellStore::Column target;
                                std::size_t i = change.offset;
                                forEachRow(change.rows, [&](int r) {
                                    const RowBits bit = RowBits(1) << r;
                                    switch (CellCode((step.codes[i++] >> shift) & 0xf)) {
                                    case CellLive:
                                        target.live |= bit;
                                        break;
                                    case CellEmpty:
                                        target.empty |= bit;
                                        break;
                                    case CellBirth:
                                        target.birth |= bit;
                                        break;
                                    case CellDeath:
                                        target.death |= bit;
                                        break;
                                    case CellOther:
                                        break;
                                    }
                                });
                                const CellStore::Column was = k;
                                const RowBits keep = ~change.rows;
                                k.live = (k.live & keep) | target.live;
                                k.empty = (k.empty & keep) | target.empty;
                                k.birth = (k.birth & keep) | target.birth;
                                k.death = (k.death & keep) | target.death;
                                return (was.live ^ k.live) | (was.empty ^ k.empty) |
                                       (was.birth ^ k.birth) | (was.death ^ k.death);
                            });
    }
    snapshot(store);
}

qsizetype History::sizeOf(const Step &step)
{
    qsizetype bytes =
        qsizetype(sizeof(Step)) + qsizetype(step.columns.capacity() * sizeof(ColumnChange)) +
        qsizetype(step.codes.capacity()) + qsizetype(step.texts.capacity() * sizeof(TextChange));
    for (const TextChange &t : step.texts)
        bytes += textBytes(t.before) + textBytes(t.after);
    return bytes;
}
