#pragma once

#include "songdata/list/song_list.h"
#include "ui/song_list_model.h"

#include <QHeaderView>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <vector>

// The report list of the main window: the song list in eleven columns, with
// the list's font, colours and column widths. Its rows, marks, selected
// flags and sort key and direction belong to its model, which announces
// every change; the list draws the sort indicator from the model's sort.
// Selected rows are drawn from the model's flags rather than from Qt's
// selection model (see SongListModel), and the user's own clicks and keys
// set them directly.
//
// It is a table drawn as a report list (no grid, no row headers, one row
// height, the focus around the whole row, Home and End going to the first
// and last rows): a tree view lays out every row again on each sort or
// filter, which at a million rows costs more than the sort's own repaint.
class ListView1 final : public QTableView
{
    Q_OBJECT

public:
    explicit ListView1(QWidget* parent = nullptr);

    SongListModel& songModel() { return *m_model; }
    QHeaderView* header() const { return horizontalHeader(); }
    const SongList& songs() const { return m_model->songs(); }
    using SortOutcome = SongListModel::SortOutcome;

    // Replaces every row and shows them in the list's sort order. When that
    // sort cannot get its memory the new rows stay in load order, with no
    // sort indicator.
    SortOutcome setSongs(SongList songs);
    // Shows only the rows filter lets through; the current row stays current
    // when it is still shown.
    void setFilter(RowFilter filter);
    // Applies the filter afresh: marked-only takes the rows marked now.
    void refreshFilter();
    // Shows the text cells in another encoding, sorted again by the list's
    // sort when one was set; the current row stays current when still shown.
    // A sort without memory leaves the text changed and the order as it was.
    SortOutcome setDisplayEncoding(DisplayEncoding shown);

    // Shown rows, 0-based here.
    bool isSelected(std::size_t row) const { return m_model->isSelected(ShownRow{row}); }
    void setSelected(std::size_t row, bool selected)
    {
        m_model->setSelected(ShownRow{row}, selected);
    }
    // A tick that finds this unchanged has nothing to do.
    std::uint64_t changeCount() const { return m_model->changeCount(); }

    // Columns 1 … 11; a width of 0 hides the column.
    double columnWidth1(int column) const;
    bool setColumnWidth1(int column, double pixels);

    // The list's sort, kept by the model: the key is a column 0 … 10, the
    // order 0 ascending or 1 descending. A sort that cannot get its memory
    // leaves the rows, the key and the direction as they were; a key or
    // order out of range is refused.
    int sortKey() const { return m_model->sortColumn(); }
    int sortOrder() const { return m_model->sortOrder() == SortOrder::Ascending ? 0 : 1; }
    SortOutcome setSortKey(int key);
    SortOutcome setSortOrder(int order);
    SortOutcome setSort(int key, int order);

    QString fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    bool setFontName(const QString& name);
    bool setFontSize(double points);

    std::int32_t backColor() const { return m_backColor; }
    std::int32_t foreColor() const { return m_foreColor; }
    bool setBackColor(std::int32_t colour);
    bool setForeColor(std::int32_t colour);

    static const std::vector<int>& startWidths();

    // Marked rows that are not drawn selected are drawn in a marked style
    // (a tint across the row and a bar at its start), so that marks show in
    // every column width while the highlight does not show them.
    void setMarkedRowsStyled(bool styled);
    bool markedRowsStyled() const { return m_markedRowsStyled; }
    // Typing a letter in the list raises typed() instead of moving to the
    // row that starts with it, and so does text an input method composed
    // (Japanese is typed that way), which the list then takes.
    void setTypingFinds(bool finds);
    bool typingFinds() const { return m_typingFinds; }
    // Takes the focus to the rows, at the current row when it is shown and
    // at the first row otherwise.
    void enterRows();
    // Where the popup opens from the keyboard: under the current row.
    QPoint popupPosition() const;

Q_SIGNALS:
    // Raised by the user only, never by the program's own sets.
    void itemClick(int index); // 1-based row
    // Shift with a click or with Space: the rows from the last row clicked
    // (or marked with Space) to this one, both 1-based, either first.
    void rangeClick(int fromIndex, int toIndex);
    // A letter typed while typingFinds().
    void typed(const QString& text);
    void columnClick(int index); // 1-based column
    void mouseDown(int button);  // 1 left, 2 right, 4 middle, on the rows or the headers
    // The Menu key or Shift+F10: the popup at the current row.
    void popupKey(QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // Runs change, which may show other rows, keeping the current row
    // current when it is still shown.
    template <typename Change> void keepingCurrentRow(const Change& change);
    void showSortIndicator();
    // The focus frame spans the row: the row is drawn again whole.
    void updateWholeRow(const QModelIndex& index);
    void applyPalette();
    void applyFont();
    void fitRowHeight();
    void scrollSideways(int direction);
    void userSelects(std::size_t row, Qt::KeyboardModifiers modifiers, bool toggle);
    // A click on the row, or Space on it: with Shift the range from the
    // last one, without it the row alone.
    void clicked(std::size_t row, Qt::KeyboardModifiers modifiers);

    SongListModel* m_model;
    std::size_t m_anchor = 0;
    std::optional<LoadIndex> m_lastClicked; // named so that a sort or a filter keeps it
    bool m_markedRowsStyled = false;
    bool m_typingFinds = true;
    QString m_fontName;
    double m_fontSize = 0;
    std::int32_t m_backColor = std::int32_t(0x80000005u); // the window background
    std::int32_t m_foreColor = std::int32_t(0x80000008u); // the window text
};
