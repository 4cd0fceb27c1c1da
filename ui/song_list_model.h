#pragma once

#include "songdata/song_list.h"

#include <QAbstractTableModel>

// The song list as eleven columns of text. The rows stay in the SongList;
// cells are built only for what is shown.
class SongListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SongListModel(const SongList& songs, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const QStringList& headers();

    void reload();
    void rowsReordered();

private:
    const SongList& m_songs;
};
