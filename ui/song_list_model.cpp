#include "ui/song_list_model.h"

#include "songdata/list/column_headers.h"
#include "songdata/list/song_sort.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/text/cp932.h"

#include <algorithm>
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
    const auto row = std::size_t(index.row());
    if (role == SelectedRole)
        return isSelected(row);
    if (role != Qt::DisplayRole)
        return {};
    return cp932::displayText(m_songs.cell(listRow(row), index.column()));
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= cell::Count)
        return {};
    if (role == Qt::AccessibleTextRole)
        return columnNames()[section];
    return role == Qt::DisplayRole ? QVariant(headers()[section]) : QVariant();
}

void SongListModel::setSongs(SongList songs)
{
    songs.setDisplayEncoding(m_songs.displayEncoding());
    std::vector<std::uint8_t> cleared(songs.recordCount(), 0);
    ShownRows shown = ShownRows::applied(songs, m_filter, {}, {});
    const std::size_t marked = songs.markedCount();
    beginResetModel();
    m_songs = std::move(songs);
    m_selected.swap(cleared);
    m_load = LoadOrder();
    m_shown = std::move(shown);
    m_markedCount = marked;
    endResetModel();
    ++m_changes;
}

void SongListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= cell::Count)
        return;
    // Everything the sort needs is taken before anything moves, so that a
    // lack of memory leaves the rows as they were.
    const std::vector<std::uint32_t> sorted =
        sortedOrder(m_songs, column,
                    order == Qt::AscendingOrder ? SortOrder::Ascending : SortOrder::Descending);
    std::vector<std::uint8_t> selected(m_selected.size());
    std::vector<std::uint32_t> newRowOf(sorted.size());
    parallelFor(sorted.size(), 65536, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            selected[k] = m_selected[sorted[k]];
            newRowOf[sorted[k]] = std::uint32_t(k);
        }
    });
    LoadOrder load = m_load.reordered(sorted);
    ShownRows shown = m_shown.reordered(newRowOf);

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    try {
        m_songs.reorder(sorted);
    } catch (...) {
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        throw;
    }
    m_selected.swap(selected);
    m_load = std::move(load);
    const ShownRows old = std::exchange(m_shown, std::move(shown));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const std::size_t moved = newRowOf[old.listRow(std::size_t(index.row()))];
        after << this->index(int(*m_shown.shownPosition(moved)), index.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    ++m_changes;
}

void SongListModel::stateChanged()
{
    ++m_changes;
    Q_EMIT rowStateChanged();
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
    // As for marks: one dataChanged over a million rows costs the tree view
    // a look at every cell's rectangle.
    stateChanged();
}

void SongListModel::flipMark(std::size_t listRow)
{
    m_markedCount += m_songs.isMarked(listRow) ? std::size_t(-1) : 1;
    m_songs.toggleMark(listRow);
}

void SongListModel::toggleMark(std::size_t row)
{
    if (row >= shownCount())
        return;
    flipMark(listRow(row));
    stateChanged();
}

void SongListModel::toggleMarksOfLoaded(const std::vector<std::uint32_t>& loadIndexes)
{
    for (const std::uint32_t load : loadIndexes) {
        if (load < m_songs.recordCount())
            flipMark(m_load.rowOf(load));
    }
    if (!loadIndexes.empty())
        stateChanged();
}

void SongListModel::setSelected(std::size_t row, bool selected)
{
    const std::uint8_t flag = selected ? 1 : 0;
    if (row >= shownCount() || m_selected[listRow(row)] == flag)
        return;
    m_selected[listRow(row)] = flag;
    stateChanged();
}

void SongListModel::toggleSelected(std::size_t row)
{
    if (row < shownCount())
        setSelected(row, !isSelected(row));
}

void SongListModel::selectOnly(std::size_t row)
{
    selectRange(row, row);
}

void SongListModel::selectRange(std::size_t from, std::size_t to)
{
    if (from > to)
        std::swap(from, to);
    if (to >= shownCount())
        return;
    std::fill(m_selected.begin(), m_selected.end(), 0);
    if (!isFiltering()) {
        std::fill(m_selected.begin() + std::ptrdiff_t(from),
                  m_selected.begin() + std::ptrdiff_t(to) + 1, 1);
    } else {
        for (std::size_t row = from; row <= to; ++row)
            m_selected[listRow(row)] = 1;
    }
    stateChanged();
}

void SongListModel::selectAll()
{
    if (shownCount() == 0)
        return;
    if (!isFiltering()) {
        std::fill(m_selected.begin(), m_selected.end(), 1);
    } else {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        for (const std::uint32_t row : m_shown.rows())
            m_selected[row] = 1;
    }
    stateChanged();
}

void SongListModel::selectMarked()
{
    bool changed = false;
    for (std::size_t i = 0; i < m_selected.size(); ++i) {
        const std::uint8_t flag = m_songs.isMarked(i) ? 1 : 0;
        changed = changed || m_selected[i] != flag;
        m_selected[i] = flag;
    }
    if (changed)
        stateChanged();
}
