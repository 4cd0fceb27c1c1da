#pragma once

#include "songdata/song_list.h"
#include "ui/song_list_model.h"

#include <QTreeView>
#include <cstdint>
#include <vector>

// The report list of the main window: the song list in eleven columns, with
// the list's font, colours and column widths, its sort key and direction,
// and one selected flag per row.
//
// The flags live here rather than in Qt's selection model: the highlight
// selects every marked row ten times a second, and a selection model with
// a hundred thousand scattered ranges costs tens of milliseconds per change
// and per repaint. Selected rows are drawn from the flags; the user's own
// clicks and keys set them directly.
class ListView1 final : public QTreeView
{
    Q_OBJECT

public:
    explicit ListView1(SongList& songs, QWidget* parent = nullptr);

    // Rows, 0-based here.
    void rowsReplaced();
    bool isSelected(std::size_t row) const { return m_selected[row] != 0; }
    void setSelected(std::size_t row, bool selected);
    void markChanged(std::size_t row);
    // Counts every change of marks, order or selection: a tick that finds
    // it unchanged has nothing to do.
    std::uint64_t changeCount() const { return m_changes; }

    // Columns 1 … 11; a width of 0 hides the column.
    double columnWidth1(int column) const;
    bool setColumnWidth1(int column, double pixels);

    int sortKey() const { return m_sortKey; }
    int sortOrder() const { return m_sortOrder; }
    bool setSortKey(int key);
    bool setSortOrder(int order);
    bool setSort(int key, int order);

    QString fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    bool setFontName(const QString& name);
    bool setFontSize(double points);

    std::int32_t backColor() const { return m_backColor; }
    std::int32_t foreColor() const { return m_foreColor; }
    bool setBackColor(std::int32_t colour);
    bool setForeColor(std::int32_t colour);

    static const std::vector<int>& startWidths();

Q_SIGNALS:
    // Raised by the user only, never by the program's own sets.
    void itemClick(int index);   // 1-based row
    void columnClick(int index); // 1-based column
    void mouseDown(int button);  // 1 left, 2 right, 4 middle

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void applySort();
    void applyPalette();
    void applyFont();
    void selectOnly(std::size_t row);
    void selectRange(std::size_t from, std::size_t to);
    void userSelects(std::size_t row, Qt::KeyboardModifiers modifiers, bool toggle);
    void selectionTouched();
    void changed();

    SongList& m_songs;
    SongListModel* m_model;
    std::vector<std::uint8_t> m_selected;
    std::size_t m_anchor = 0;
    std::uint64_t m_changes = 0;
    int m_sortKey = 0;
    int m_sortOrder = 0;
    bool m_sorted = false; // rows follow the sort state once it has been set
    QString m_fontName;
    double m_fontSize = 0;
    std::int32_t m_backColor = std::int32_t(0x80000005u); // the window background
    std::int32_t m_foreColor = std::int32_t(0x80000008u); // the window text
    bool m_updatePending = false;
};
