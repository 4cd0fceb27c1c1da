#include "ui/song_list_model.h"

#include "songdata/column_headers.h"
#include "songdata/cp932.h"

SongListModel::SongListModel(const SongList& songs, QObject* parent)
    : QAbstractTableModel(parent), m_songs(songs)
{}

const QStringList& SongListModel::headers()
{
    return columnHeaders();
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_songs.recordCount());
}

int SongListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cell::Count;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() ||
        std::size_t(index.row()) >= m_songs.recordCount())
        return {};
    return cp932::displayText(m_songs.cell(std::size_t(index.row()), index.column()));
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= cell::Count)
        return {};
    return headers()[section];
}

void SongListModel::reload()
{
    beginResetModel();
    endResetModel();
}

void SongListModel::rowsReordered()
{
    // Nothing keeps persistent indexes into the list but the view's current
    // row, which stays at its position: the order changed, not the rows.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
