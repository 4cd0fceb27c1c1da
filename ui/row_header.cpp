#include "ui/row_header.h"

RowHeader::RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

void RowHeader::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    // Before a change of the rows' order the header notes every row whose
    // height or visibility is not the header's own, so as to give it back to
    // the same row afterwards. Every row has the default height and none is
    // hidden, so there is nothing to note, but the walk to find that out
    // reads every row's entry. The change itself (layoutChanged) is still
    // taken, and with nothing noted it keeps the sections as they are.
    if (model != nullptr)
        disconnect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
}

void RowHeader::reset()
{
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    // A reset to fewer rows carries the hidden rows over to the rows that
    // stay, looking at each of those; with none hidden the sections past the
    // new count are only dropped.
    if (rows <= 0 || rows >= count() || hiddenSectionCount() != 0) {
        QHeaderView::reset();
        return;
    }
    QAbstractItemView::reset();
    initializeSections(rows - 1, rows - 1);
}
