#include "ui/song_list_model.h"

#include "songdata/list/column_headers.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/text/cp932.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

SongListModel::SongListModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& SongListModel::headers()
{
    return columnHeaders();
}

const QStringList& SongListModel::columnNames()
{
    static const QStringList list = {
        QStringLiteral("曲名"),     QStringLiteral("ｱｰﾃｨｽﾄ"), QStringLiteral("ジャンル"),
        QStringLiteral("場所"),     QStringLiteral("レベル"), QStringLiteral("ランク"),
        QStringLiteral("ＢＰＭ"),   QStringLiteral("ＢＭＰ"), QStringLiteral("ＭＩＤＩ"),
        QStringLiteral("チェック"), QStringLiteral("PLAYER")};
    return list;
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shownCount());
}

int SongListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cell::Count;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= shownCount())
        return {};
    const ShownRow row{std::size_t(index.row())};
    if (role == SelectedRole)
        return isSelected(row);
    if (role != Qt::DisplayRole)
        return {};
    return cp932::displayText(m_songs.cell(listRow(row).value, index.column()));
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= cell::Count)
        return {};
    if (role == Qt::AccessibleTextRole)
        return columnNames()[section];
    return role == Qt::DisplayRole ? QVariant(headers()[section]) : QVariant();
}

struct SongListModel::Reordering
{
    std::vector<std::uint32_t> order; // order[k]: the row that comes k-th
    std::vector<std::uint8_t> selected;
    bool selectionMoves = false; // else every flag is clear and stays
    ShownRows shown;
};

SongListModel::SortOutcome SongListModel::setSongs(SongList songs)
{
    songs.setDisplayEncoding(m_songs.displayEncoding());
    // The new rows are put in the list's sort before the reset, so that
    // views see them once, in their order.
    SortOutcome outcome = SortOutcome::Sorted;
    if (m_sortSet) {
        try {
            songs.reorder(sortedOrder(songs, m_sortColumn, m_sortOrder));
        } catch (const std::bad_alloc&) {
            outcome = SortOutcome::OutOfMemory;
        }
    }
    std::vector<std::uint8_t> cleared(songs.recordCount(), 0);
    // Rows picked for review named rows of the old list.
    m_filter.onlyLoaded.reset();
    ShownRows shown = ShownRows::applied(songs, m_filter, {}, {});
    const std::size_t marked = songs.markedCount();
    beginResetModel();
    m_songs = std::move(songs);
    m_selected.swap(cleared);
    m_shown = std::move(shown);
    m_markedCount = marked;
    m_sorted = m_sortSet && outcome == SortOutcome::Sorted;
    endResetModel();
    ++m_changes;
    Q_EMIT markedCountChanged(m_markedCount);
    return outcome;
}

SongListModel::Reordering SongListModel::reorderingBy(int column, SortOrder order) const
{
    Reordering next;
    next.order = sortedOrder(m_songs, column, order);
    const std::vector<std::uint32_t>& sorted = next.order;
    // Each selected flag goes where its row goes, read from all over (1.4 ms
    // of a click at a million rows on 2 cores). With no row selected, as
    // after a load or while no mark is highlighted, the flags stay as they
    // are, all clear; looking for one set reads them in order.
    next.selectionMoves =
        !m_selected.empty() && std::memchr(m_selected.data(), 1, m_selected.size()) != nullptr;
    if (next.selectionMoves) {
        next.selected.resize(m_selected.size());
        parallelFor(sorted.size(), 65536, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                next.selected[k] = m_selected[sorted[k]];
        });
    }
    // The row each row becomes (4 bytes a row) is needed only to move the
    // rows the find bar shows: taken for nothing, it added to the peak of
    // every header click.
    if (m_shown.isFiltering()) {
        std::vector<std::uint32_t> newRowOf(sorted.size());
        parallelFor(sorted.size(), 65536, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                newRowOf[sorted[k]] = std::uint32_t(k);
        });
        next.shown = m_shown.reordered(newRowOf);
    }
    return next;
}

SongListModel::SortOutcome SongListModel::sortBy(int column, SortOrder order)
{
    if (column < 0 || column >= cell::Count)
        return SortOutcome::Refused;
    // Everything the sort needs is taken before anything moves, so that a
    // lack of memory leaves the rows as they were.
    Reordering next;
    try {
        next = reorderingBy(column, order);
    } catch (const std::bad_alloc&) {
        return SortOutcome::OutOfMemory;
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The views' indexes follow their rows where they are stored, which no
    // sort changes.
    const QModelIndexList before = persistentIndexList();
    std::vector<SongList::Stored> storedBefore;
    try {
        storedBefore.reserve(std::size_t(before.size()));
        for (const QModelIndex& index : before)
            storedBefore.push_back(m_songs.storedRow(m_shown.listRow(std::size_t(index.row()))));
        m_songs.reorder(std::move(next.order));
    } catch (const std::bad_alloc&) {
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return SortOutcome::OutOfMemory;
    }
    if (next.selectionMoves)
        m_selected.swap(next.selected);
    if (m_shown.isFiltering())
        m_shown = std::move(next.shown);
    m_sortColumn = column;
    m_sortOrder = order;
    m_sortSet = true;
    m_sorted = true;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const std::size_t moved = m_songs.displayRow(storedBefore[std::size_t(i)]);
        after << this->index(int(*m_shown.shownPosition(moved)), before[i].column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    ++m_changes;
    return SortOutcome::Sorted;
}

void SongListModel::sort(int column, Qt::SortOrder order)
{
    // Qt's call returns nothing: a sort that cannot get its memory changes
    // nothing, and a view keeps showing the rows as they are.
    (void)sortBy(column,
                 order == Qt::AscendingOrder ? SortOrder::Ascending : SortOrder::Descending);
}

SongListModel::SortOutcome SongListModel::sortAgain()
{
    return m_sortSet ? sortBy(m_sortColumn, m_sortOrder) : SortOutcome::Sorted;
}

std::optional<ShownRow> SongListModel::shownRow(ListRow row) const
{
    if (const std::optional<std::size_t> shown = m_shown.shownPosition(row.value))
        return ShownRow{*shown};
    return std::nullopt;
}

std::optional<ShownRow> SongListModel::shownRow(ItemNumber item) const
{
    if (item.value < 1 || std::size_t(item.value) > shownCount())
        return std::nullopt;
    return ShownRow{std::size_t(item.value - 1)};
}

void SongListModel::rowsChanged(ListSpan rows, int firstColumn, int lastColumn,
                                const QList<int>& roles)
{
    ++m_changes;
    if (rows.isEmpty())
        return;
    if (const auto shown = m_shown.shownSpan(rows.first, rows.last))
        Q_EMIT dataChanged(index(int(shown->first), firstColumn),
                           index(int(shown->second), lastColumn), roles);
}

void SongListModel::setFilter(RowFilter filter)
{
    ShownRows shown = ShownRows::applied(m_songs, filter, m_shown, m_filter);
    beginResetModel();
    m_shown = std::move(shown);
    m_filter = std::move(filter);
    endResetModel();
    ++m_changes;
}

void SongListModel::refreshFilter()
{
    ShownRows shown = ShownRows::applied(m_songs, m_filter, {}, {});
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
    ++m_changes;
}

void SongListModel::setDisplayEncoding(DisplayEncoding shown)
{
    const DisplayEncoding before = m_songs.displayEncoding();
    m_songs.setDisplayEncoding(shown);
    if (isFiltering() && !SongQuery(m_filter.text).isEmpty()) {
        ShownRows found;
        try {
            found = ShownRows::applied(m_songs, m_filter, {}, {});
        } catch (...) {
            m_songs.setDisplayEncoding(before);
            throw;
        }
        beginResetModel();
        m_shown = std::move(found);
        endResetModel();
        ++m_changes;
        return;
    }
    ListSpan every;
    if (m_songs.recordCount() > 0)
        every = {0, m_songs.recordCount() - 1};
    rowsChanged(every, cell::firstText, cell::lastText, {Qt::DisplayRole});
}

void SongListModel::flipMark(std::size_t listRow, ListSpan& changed)
{
    m_markedCount += m_songs.isMarked(listRow) ? std::size_t(-1) : 1;
    m_songs.toggleMark(listRow);
    changed.add(listRow);
}

void SongListModel::toggleMark(ShownRow row)
{
    if (row.value >= shownCount())
        return;
    ListSpan changed;
    flipMark(listRow(row).value, changed);
    rowsChanged(changed, cell::Mark, cell::Mark, {Qt::DisplayRole});
    Q_EMIT markedCountChanged(m_markedCount);
}

void SongListModel::toggleMarksOfLoaded(const std::vector<LoadIndex>& loadIndexes)
{
    if (loadIndexes.empty())
        return;
    // Each mark flipped where the row is stored: rows given in the order
    // they are stored are then read straight through, even after a sort.
    ListSpan changed;
    for (const LoadIndex load : loadIndexes) {
        if (load.value >= m_songs.recordCount())
            continue;
        const SongList::Stored row{load.value};
        m_markedCount += m_songs.isMarked(row) ? std::size_t(-1) : 1;
        m_songs.toggleMark(row);
        changed.add(m_songs.displayRow(row));
    }
    rowsChanged(changed, cell::Mark, cell::Mark, {Qt::DisplayRole});
    Q_EMIT markedCountChanged(m_markedCount);
}

std::vector<LoadIndex> SongListModel::loadIndexesToMark(ShownRow from, ShownRow to,
                                                        bool marked) const
{
    std::vector<LoadIndex> differing;
    const std::size_t count = shownCount();
    if (count == 0)
        return differing;
    const std::size_t first = std::min(std::min(from.value, to.value), count - 1);
    const std::size_t last = std::min(std::max(from.value, to.value), count - 1);
    for (std::size_t shown = first; shown <= last; ++shown) {
        const std::size_t row = m_shown.listRow(shown);
        if (m_songs.isMarked(row) != marked)
            differing.push_back(loadIndex(ListRow{row}));
    }
    return differing;
}

namespace {

// The first of flags begin … end that is not flag, or end; eight at a time,
// since a million rows are scanned on every selection.
const std::uint8_t* firstDiffering(const std::uint8_t* begin, const std::uint8_t* end,
                                   std::uint8_t flag)
{
    const std::uint64_t all = flag * 0x0101010101010101ULL;
    while (end - begin >= 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, sizeof word);
        if (word != all)
            break;
        begin += 8;
    }
    while (begin != end && *begin == flag)
        ++begin;
    return begin;
}

// The last of flags begin … end that is not flag; there is one.
const std::uint8_t* lastDiffering(const std::uint8_t* begin, const std::uint8_t* end,
                                  std::uint8_t flag)
{
    const std::uint64_t all = flag * 0x0101010101010101ULL;
    while (end - begin >= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - 8, sizeof word);
        if (word != all)
            break;
        end -= 8;
    }
    while (end[-1] == flag)
        --end;
    return end - 1;
}

} // namespace

void SongListModel::setFlags(std::size_t begin, std::size_t end, std::uint8_t flag,
                             ListSpan& changed)
{
    std::uint8_t* const flags = m_selected.data();
    const std::uint8_t* first = firstDiffering(flags + begin, flags + end, flag);
    if (first == flags + end)
        return;
    const std::uint8_t* last = lastDiffering(first, flags + end, flag);
    changed.add(std::size_t(first - flags));
    changed.add(std::size_t(last - flags));
    std::fill(flags + (first - flags), flags + (last - flags) + 1, flag);
}

void SongListModel::setFlagsOfShown(std::size_t from, std::size_t to, ListSpan& changed)
{
    const std::size_t n = m_selected.size();
    if (!isFiltering()) {
        setFlags(0, from, 0, changed);
        setFlags(from, to + 1, 1, changed);
        setFlags(to + 1, n, 0, changed);
        return;
    }
    std::size_t next = 0;
    for (std::size_t shown = from; shown <= to; ++shown) {
        const std::size_t row = m_shown.rows()[shown];
        setFlags(next, row, 0, changed);
        setFlags(row, row + 1, 1, changed);
        next = row + 1;
    }
    setFlags(next, n, 0, changed);
}

void SongListModel::setSelected(ShownRow row, bool selected)
{
    if (row.value >= shownCount())
        return;
    const std::size_t at = listRow(row).value;
    ListSpan changed;
    setFlags(at, at + 1, selected ? 1 : 0, changed);
    if (!changed.isEmpty())
        rowsChanged(changed, 0, cell::Count - 1, {SelectedRole});
}

void SongListModel::toggleSelected(ShownRow row)
{
    if (row.value < shownCount())
        setSelected(row, !isSelected(row));
}

void SongListModel::selectOnly(ShownRow row)
{
    selectRange(row, row);
}

void SongListModel::selectRange(ShownRow from, ShownRow to)
{
    if (to < from)
        std::swap(from, to);
    if (to.value >= shownCount())
        return;
    ListSpan changed;
    setFlagsOfShown(from.value, to.value, changed);
    if (!changed.isEmpty())
        rowsChanged(changed, 0, cell::Count - 1, {SelectedRole});
}

void SongListModel::selectAll()
{
    if (shownCount() == 0)
        return;
    ListSpan changed;
    setFlagsOfShown(0, shownCount() - 1, changed);
    if (!changed.isEmpty())
        rowsChanged(changed, 0, cell::Count - 1, {SelectedRole});
}

void SongListModel::selectMarked()
{
    if (m_songs.inStorageOrder())
        selectMarkedInOrder();
    else
        selectMarkedAsStored();
}

void SongListModel::selectMarkedInOrder()
{
    // The first and the last row that differ are found from either end, and
    // the rows between them set without a test each: every row is read once.
    const std::size_t n = m_selected.size();
    const auto flagOf = [this](std::size_t row) -> std::uint8_t {
        return m_songs.isMarked(SongList::Stored{row}) ? 1 : 0;
    };
    std::size_t first = 0;
    while (first < n && m_selected[first] == flagOf(first))
        ++first;
    if (first == n)
        return;
    std::size_t last = n - 1;
    while (m_selected[last] == flagOf(last))
        --last;
    for (std::size_t row = first; row <= last; ++row)
        m_selected[row] = flagOf(row);
    rowsChanged({first, last}, 0, cell::Count - 1, {SelectedRole});
}

void SongListModel::selectMarkedAsStored()
{
    // After a sort the marks are read where the rows are stored, straight
    // through, and each one's flag is set where its row shows: the flags (a
    // byte a row) stay in the cache where the rows (24 bytes each) would
    // not. Read in display order, every row was a wait on memory: 5-11 ms
    // of the tick after every change at a million rows on 2 cores, against
    // 2-4 ms now. The change announced spans the first to the last row
    // shown whose flag changed, as a walk from either end finds them.
    ListSpan changed;
    const std::size_t n = m_selected.size();
    std::uint8_t* const flags = m_selected.data();
    for (std::size_t stored = 0; stored < n; ++stored) {
        const SongList::Stored row{stored};
        const std::uint8_t flag = m_songs.isMarked(row) ? 1 : 0;
        const std::size_t shown = m_songs.displayRow(row);
        if (flags[shown] != flag) {
            flags[shown] = flag;
            changed.add(shown);
        }
    }
    if (!changed.isEmpty())
        rowsChanged(changed, 0, cell::Count - 1, {SelectedRole});
}
