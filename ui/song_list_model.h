#pragma once

#include "songdata/list/load_order.h"
#include "songdata/list/shown_rows.h"
#include "songdata/list/song_list.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

// The song list as eleven columns of text, and the one owner of its rows:
// every change to them (a new list, a sort, a mark) goes through here, so
// that persistent indexes, attached views and proxies stay right. Cells are
// built only for what is shown.
//
// Each row also carries a selected flag. The highlight selects every marked
// row ten times a second, and Qt's selection model with a hundred thousand
// scattered ranges costs tens of milliseconds per change and per repaint, so
// views draw selection from these flags (SelectedRole) instead. Marks and
// flags change the look of rows, not their text or order: they are announced
// by rowStateChanged, one signal per operation, instead of a dataChanged per
// row, which with a million rows costs the tree view a search of its rows
// for every changed index. A new display encoding changes the text of the
// text cells in every row, and is announced the same way.
//
// A filter (the find bar) shows some of the rows. Rows here, and to the
// views, are then the shown rows top to bottom; marks, flags and the order
// belong to the whole list, and hidden rows keep theirs.
class SongListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int SelectedRole = Qt::UserRole + 1;

    explicit SongListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const QStringList& headers();
    // The columns' names in full, for the settings dialog and for assistive
    // technology (the mark column's header shows no text).
    static const QStringList& columnNames();

    const SongList& songs() const { return m_songs; }
    // Replaces every row; every flag is cleared. The filter and the display
    // encoding stay and apply to the new rows.
    void setSongs(SongList songs);
    // A stable sort by one column, flags moving with their rows. Throws
    // std::bad_alloc when it cannot get its memory, and then changes nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // How the text cells show their bytes. Finding follows it, so a filter
    // with text is applied again; marks, flags and the order stay, and a
    // sort by the shown text is the view's to redo.
    void setDisplayEncoding(DisplayEncoding shown);
    DisplayEncoding displayEncoding() const { return m_songs.displayEncoding(); }

    // Shows only the rows filter lets through (all when it lets everything).
    void setFilter(RowFilter filter);
    // The same filter applied afresh, not narrowed from the rows shown:
    // marked-only then shows the rows marked now.
    void refreshFilter();
    const RowFilter& filter() const { return m_filter; }
    bool isFiltering() const { return m_shown.isFiltering(); }
    std::size_t listRow(std::size_t row) const { return m_shown.listRow(row); }
    std::optional<std::size_t> shownRow(std::size_t listRow) const
    {
        return m_shown.shownPosition(listRow);
    }
    std::size_t markedCount() const { return m_markedCount; }

    // A row's name that no sort changes, and the row it names now.
    std::uint32_t loadIndex(std::size_t row) const { return m_load.loadIndex(listRow(row)); }
    std::uint32_t loadIndexOfListRow(std::size_t listRow) const
    {
        return m_load.loadIndex(listRow);
    }
    // Toggles the marks of the rows loaded at these indexes, in one change.
    void toggleMarksOfLoaded(const std::vector<std::uint32_t>& loadIndexes);

    // Shown rows, 0-based here.
    void toggleMark(std::size_t row);
    bool isSelected(std::size_t row) const { return m_selected[listRow(row)] != 0; }
    void setSelected(std::size_t row, bool selected);
    void toggleSelected(std::size_t row);
    void selectOnly(std::size_t row);
    void selectRange(std::size_t from, std::size_t to); // and no other row
    void selectAll();
    // Selects exactly the marked rows.
    void selectMarked();
    std::size_t shownCount() const { return m_shown.count(m_songs); }

    // Counts every change of rows, order, marks or flags: whoever finds it
    // unchanged since last time has nothing to redo.
    std::uint64_t changeCount() const { return m_changes; }

Q_SIGNALS:
    void rowStateChanged();

private:
    void stateChanged();
    void flipMark(std::size_t listRow);

    SongList m_songs;
    LoadOrder m_load;
    RowFilter m_filter;
    ShownRows m_shown;
    std::size_t m_markedCount = 0;
    std::vector<std::uint8_t> m_selected;
    std::uint64_t m_changes = 0;
};
