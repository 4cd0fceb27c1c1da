#pragma once

#include "songdata/list/shown_rows.h"
#include "songdata/list/song_list.h"
#include "songdata/list/sort_order.h"
#include "ui/row_numbers.h"

#include <QAbstractTableModel>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The song list as eleven columns of text, and the one owner of its rows:
// every change to them (a new list, a sort, a mark) goes through here and is
// announced the Qt way, so that persistent indexes, attached views, proxies
// and assistive technology stay right. Cells are built only for what is
// shown.
//
// Each row also carries a selected flag. The highlight selects every marked
// row ten times a second, and Qt's selection model with a hundred thousand
// scattered ranges costs tens of milliseconds per change and per repaint, so
// views draw selection from these flags (SelectedRole) instead. Marks, flags
// and a new display encoding are announced by one dataChanged per operation,
// with the roles that changed (the mark column's text, SelectedRole, the
// text cells' text): the shown rows from the first list row that changed to
// the last, none when all of them are hidden. One range costs a view one
// repaint of what it shows, where a range per row would cost a million.
//
// A filter (the find bar) shows some of the rows. Rows here, and to the
// views, are then the shown rows top to bottom; marks, flags and the order
// belong to the whole list, and hidden rows keep theirs.
//
// The list's sort (a column and a direction) lives here too: a new list and
// a new display encoding are put in it again.
class SongListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int SelectedRole = Qt::UserRole + 1;

    // What became of a sort: when it cannot get its memory it changes
    // nothing; Refused is a column that does not exist.
    enum class SortOutcome { Sorted, OutOfMemory, Refused };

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
    // Replaces every row, in one reset; every flag is cleared. The filter
    // and the display encoding stay and apply to the new rows, and so does
    // the list's sort when one was set. When that sort cannot get its
    // memory the rows stay in load order and isSorted() turns false.
    SortOutcome setSongs(SongList songs);

    // A stable sort by one column, flags moving with their rows, which
    // becomes the list's sort.
    [[nodiscard]] SortOutcome sortBy(int column, SortOrder order);
    // The same as Qt calls it (a sorting view or proxy). It never throws:
    // Qt has no way to carry a failure, and a sort that cannot get its
    // memory leaves the rows, and the list's sort, as they were.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The list's sort: column 0 ascending until one is set.
    int sortColumn() const { return m_sortColumn; }
    SortOrder sortOrder() const { return m_sortOrder; }
    // Whether the rows were put in the list's sort: false before any sort
    // and after a new list that could not be sorted.
    bool isSorted() const { return m_sorted; }

    // How the text cells show their bytes. Finding follows it, so a filter
    // with text is applied again; marks, flags and the order stay.
    void setDisplayEncoding(DisplayEncoding shown);
    DisplayEncoding displayEncoding() const { return m_songs.displayEncoding(); }
    // Sorts again by the list's sort, when one was set (after a new display
    // encoding, by the text now shown); Sorted when there is none.
    [[nodiscard]] SortOutcome sortAgain();

    // Shows only the rows filter lets through (all when it lets everything).
    void setFilter(RowFilter filter);
    // The same filter applied afresh, not narrowed from the rows shown:
    // marked-only then shows the rows marked now.
    void refreshFilter();
    const RowFilter& filter() const { return m_filter; }
    bool isFiltering() const { return m_shown.isFiltering(); }
    std::size_t shownCount() const { return m_shown.count(m_songs); }
    ListRow listRow(ShownRow row) const { return ListRow{m_shown.listRow(row.value)}; }
    // None when the row is hidden.
    std::optional<ShownRow> shownRow(ListRow row) const;
    // The row an event's item number names; none past the rows shown.
    std::optional<ShownRow> shownRow(ItemNumber item) const;
    std::size_t markedCount() const { return m_markedCount; }

    // A row's name that no sort changes: where it is stored, as loaded.
    LoadIndex loadIndex(ShownRow row) const { return loadIndex(listRow(row)); }
    LoadIndex loadIndex(ListRow row) const
    {
        return LoadIndex{std::uint32_t(m_songs.storedRow(row.value).index)};
    }
    // Where the row loaded at load is now; none past the rows there are.
    std::optional<ListRow> listRow(LoadIndex load) const
    {
        if (load.value >= m_songs.recordCount())
            return std::nullopt;
        return ListRow{m_songs.displayRow(SongList::Stored{load.value})};
    }
    // Toggles the marks of the rows loaded at these indexes, in one change.
    void toggleMarksOfLoaded(const std::vector<LoadIndex>& loadIndexes);
    // The shown rows from one to the other (either first, both included)
    // whose mark is not yet marked: toggling them, as one change, gives every
    // row of the range that mark and leaves the others as they are.
    std::vector<LoadIndex> loadIndexesToMark(ShownRow from, ShownRow to, bool marked) const;

    void toggleMark(ShownRow row);
    bool isSelected(ShownRow row) const { return m_selected[listRow(row).value] != 0; }
    void setSelected(ShownRow row, bool selected);
    void toggleSelected(ShownRow row);
    void selectOnly(ShownRow row);
    void selectRange(ShownRow from, ShownRow to); // and no other row
    void selectAll();
    // Selects exactly the marked rows.
    void selectMarked();

    // Counts every change of rows, order, marks or flags: whoever finds it
    // unchanged since last time has nothing to redo.
    std::uint64_t changeCount() const { return m_changes; }

Q_SIGNALS:
    // The number of marked rows, which a mark of a hidden row changes too.
    void markedCountChanged(std::size_t marked);

private:
    // List rows first … last, inclusive; empty when first > last.
    struct ListSpan
    {
        std::size_t first = std::size_t(-1);
        std::size_t last = 0;

        void add(std::size_t row)
        {
            first = std::min(first, row);
            last = std::max(last, row);
        }
        bool isEmpty() const { return first > last; }
    };

    struct Reordering;
    Reordering reorderingBy(int column, SortOrder order) const;
    // Announces a change of these list rows' columns first … last.
    void rowsChanged(ListSpan rows, int firstColumn, int lastColumn, const QList<int>& roles);
    void flipMark(std::size_t listRow, ListSpan& changed);
    void setFlags(std::size_t begin, std::size_t end, std::uint8_t flag, ListSpan& changed);
    void setFlagsOfShown(std::size_t from, std::size_t to, ListSpan& changed);
    // selectMarked() while the rows show as stored, and after a sort.
    void selectMarkedInOrder();
    void selectMarkedAsStored();

    SongList m_songs; // a row's load index is where it is stored
    RowFilter m_filter;
    ShownRows m_shown;
    std::size_t m_markedCount = 0;
    std::vector<std::uint8_t> m_selected;
    std::uint64_t m_changes = 0;
    int m_sortColumn = 0;
    SortOrder m_sortOrder = SortOrder::Ascending;
    bool m_sortSet = false; // new lists follow the list's sort once it was set
    bool m_sorted = false;
};
