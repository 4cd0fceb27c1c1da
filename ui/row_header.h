#pragma once

#include <QHeaderView>

// The list's rows as its table sees them: one section per row, all of one
// height and none hidden, never shown. Qt's header keeps an entry per row and
// walks all of them where rows of their own height or hidden rows would have
// to be carried over: before every sort, to note the rows that differ from
// the rest, and on a reset to fewer rows, to move the hidden ones. With a
// million rows those walks were 2 ms of every header click and 2-3 ms of
// every keystroke of the find bar that hides rows, for rows that never
// differ. This header skips them while no row is hidden; the table's rows,
// their positions and everything it shows stay as before.
class RowHeader final : public QHeaderView
{
    Q_OBJECT

public:
    explicit RowHeader(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

public Q_SLOTS:
    void reset() override;
};
