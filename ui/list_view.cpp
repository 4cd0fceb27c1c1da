#include "ui/list_view.h"

#include "songdata/song_sort.h"
#include "ui/windows_colour.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

// Draws a row as selected exactly when its flag is set; the highlight stays
// visible while the list does not have the focus. Cells are plain text, so
// they are drawn directly: the style's full item drawing costs several times
// as much per cell, and a repaint draws a few hundred of them.
class SelectedRowsDelegate final : public QStyledItemDelegate
{
public:
    SelectedRowsDelegate(const std::vector<std::uint8_t>& flags, QObject* parent)
        : QStyledItemDelegate(parent), m_flags(flags)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const auto row = std::size_t(index.row());
        const bool selected = row < m_flags.size() && m_flags[row];
        const QPalette& palette = option.palette;
        if (selected)
            painter->fillRect(option.rect, palette.brush(QPalette::Active, QPalette::Highlight));
        painter->setPen(
            palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const int margin = 2;
        painter->drawText(option.rect.adjusted(margin, 0, -margin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = palette.color(selected ? QPalette::Highlight : QPalette::Base);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
    }

private:
    const std::vector<std::uint8_t>& m_flags;
};

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

bool isNavigation(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

constexpr int maxColumnWidth = 32767;
constexpr qsizetype maxFontNameLength = 255;

} // namespace

ListView1::ListView1(SongList& songs, QWidget* parent)
    : QTreeView(parent), m_songs(songs), m_model(new SongListModel(songs, this)),
      m_fontName(QStringLiteral("ＭＳ Ｐゴシック")), m_fontSize(12)
{
    setModel(m_model);
    setItemDelegate(new SelectedRowsDelegate(m_selected, this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setMinimumSectionSize(0);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT columnClick(section + 1); });
    for (int column = 1; column <= cell::Count; ++column)
        setColumnWidth1(column, startWidths()[std::size_t(column - 1)]);
    applyFont();
    applyPalette();
    rowsReplaced();
}

const std::vector<int>& ListView1::startWidths()
{
    static const std::vector<int> widths = {130, 100, 100, 50, 20, 21, 25, 12, 12, 12, 0};
    return widths;
}

void ListView1::changed()
{
    ++m_changes;
}

void ListView1::selectionTouched()
{
    changed();
    if (!m_updatePending) {
        m_updatePending = true;
        viewport()->update();
    }
}

bool ListView1::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint)
        m_updatePending = false;
    return QTreeView::viewportEvent(event);
}

void ListView1::rowsReplaced()
{
    m_selected.assign(m_songs.recordCount(), 0);
    m_anchor = 0;
    m_model->reload();
    applySort();
    changed();
}

void ListView1::setSelected(std::size_t row, bool selected)
{
    const std::uint8_t flag = selected ? 1 : 0;
    if (row >= m_selected.size() || m_selected[row] == flag)
        return;
    m_selected[row] = flag;
    selectionTouched();
}

void ListView1::markChanged(std::size_t)
{
    // A repaint of what is shown, not dataChanged: with a million rows the
    // tree view spends a search of its rows on every changed index.
    selectionTouched();
}

double ListView1::columnWidth1(int column) const
{
    if (column < 1 || column > cell::Count || isColumnHidden(column - 1))
        return 0;
    return columnWidth(column - 1);
}

bool ListView1::setColumnWidth1(int column, double pixels)
{
    if (column < 1 || column > cell::Count || !std::isfinite(pixels) || pixels < 0 ||
        pixels > maxColumnWidth)
        return false;
    const int width = int(std::lround(pixels));
    setColumnHidden(column - 1, width == 0);
    if (width > 0)
        setColumnWidth(column - 1, width);
    return true;
}

bool ListView1::setSortKey(int key)
{
    return setSort(key, m_sortOrder);
}

bool ListView1::setSortOrder(int order)
{
    return setSort(m_sortKey, order);
}

bool ListView1::setSort(int key, int order)
{
    // Setting the key and then the order re-sorts twice; because the sort is
    // stable, one sort by the new key in the new direction gives the same rows.
    if (key < 0 || key >= cell::Count || (order != 0 && order != 1))
        return false;
    m_sortKey = key;
    m_sortOrder = order;
    m_sorted = true;
    applySort();
    return true;
}

void ListView1::applySort()
{
    if (!m_sorted)
        return;
    const std::vector<std::uint32_t> order = sortRows(
        m_songs, m_sortKey, m_sortOrder == 0 ? SortOrder::Ascending : SortOrder::Descending);
    std::vector<std::uint8_t> selected(m_selected.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        selected[k] = m_selected[order[k]];
    m_selected.swap(selected);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortKey,
                               m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_model->rowsReordered();
    selectionTouched();
}

bool ListView1::setFontName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > maxFontNameLength)
        return false;
    m_fontName = name;
    applyFont();
    return true;
}

bool ListView1::setFontSize(double points)
{
    if (!std::isfinite(points) || points <= 0 || points > 1638)
        return false;
    m_fontSize = std::nearbyint(points * 10000.0) / 10000.0; // four decimal places
    applyFont();
    return true;
}

void ListView1::applyFont()
{
    QFont font(m_fontName);
    font.setPointSizeF(m_fontSize);
    setFont(font);
}

bool ListView1::setBackColor(std::int32_t colour)
{
    if (!isWindowsColour(colour))
        return false;
    m_backColor = colour;
    applyPalette();
    return true;
}

bool ListView1::setForeColor(std::int32_t colour)
{
    if (!isWindowsColour(colour))
        return false;
    m_foreColor = colour;
    applyPalette();
    return true;
}

void ListView1::applyPalette()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, windowsColourToQColor(m_backColor));
    p.setColor(QPalette::Text, windowsColourToQColor(m_foreColor));
    setPalette(p);
}

void ListView1::selectOnly(std::size_t row)
{
    std::fill(m_selected.begin(), m_selected.end(), 0);
    m_selected[row] = 1;
}

void ListView1::selectRange(std::size_t from, std::size_t to)
{
    if (from > to)
        std::swap(from, to);
    std::fill(m_selected.begin(), m_selected.end(), 0);
    std::fill(m_selected.begin() + std::ptrdiff_t(from),
              m_selected.begin() + std::ptrdiff_t(to) + 1, 1);
}

void ListView1::userSelects(std::size_t row, Qt::KeyboardModifiers modifiers, bool toggle)
{
    if (modifiers & Qt::ShiftModifier) {
        selectRange(std::min(m_anchor, m_selected.size() - 1), row);
    } else if ((modifiers & Qt::ControlModifier) && toggle) {
        m_selected[row] = m_selected[row] ? 0 : 1;
        m_anchor = row;
    } else {
        selectOnly(row);
        m_anchor = row;
    }
    selectionTouched();
}

void ListView1::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouseDown(buttonNumber(event->button()));
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const auto row = std::size_t(index.row());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    userSelects(row, event->modifiers(), true);
    Q_EMIT itemClick(int(row) + 1);
}

void ListView1::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a click of its own.
    mousePressEvent(event);
}

void ListView1::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid()) {
        if (!(event->modifiers() & Qt::ControlModifier))
            userSelects(std::size_t(current.row()), event->modifiers(), false);
        Q_EMIT itemClick(current.row() + 1);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && !m_selected.empty()) {
        std::fill(m_selected.begin(), m_selected.end(), 1);
        selectionTouched();
        return;
    }
    QTreeView::keyPressEvent(event);
    const QModelIndex moved = currentIndex();
    if (isNavigation(event->key()) && moved.isValid() && moved != current &&
        !(event->modifiers() & Qt::ControlModifier))
        userSelects(std::size_t(moved.row()), event->modifiers(), false);
}
