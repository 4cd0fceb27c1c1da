#include "ui/list_view.h"

#include "ui/fixed_texts.h"
#include "ui/japanese_font.h"
#include "ui/row_header.h"
#include "ui/windows_colour.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

// Draws a row as selected exactly when its model says so; the highlight
// stays visible while the list does not have the focus; the focus is drawn
// around the whole row by the list. Cells are plain text,
// so they are drawn directly: the style's full item drawing costs several
// times as much per cell, and a repaint draws a few hundred of them.
class SelectedRowsDelegate final : public QStyledItemDelegate
{
public:
    explicit SelectedRowsDelegate(ListView1* list) : QStyledItemDelegate(list), m_list(*list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool selected = index.data(SongListModel::SelectedRole).toBool();
        const QPalette& palette = option.palette;
        if (selected)
            painter->fillRect(option.rect, palette.brush(QPalette::Active, QPalette::Highlight));
        else if (m_list.markedRowsStyled() && isMarked(index))
            paintMarked(painter, option, index);
        painter->setPen(
            palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const int margin = 2;
        painter->drawText(option.rect.adjusted(margin, 0, -margin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }

private:
    bool isMarked(const QModelIndex& index) const
    {
        SongListModel& model = m_list.songModel();
        return model.songs().isMarked(model.listRow(ShownRow{std::size_t(index.row())}).value);
    }

    // A quarter of the highlight over the background, and the highlight's
    // bar at the row's start: the first shown column, however narrow.
    void paintMarked(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const
    {
        const QColor base = option.palette.color(QPalette::Base);
        const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
        const auto mix = [](int a, int b) { return (3 * a + b) / 4; };
        painter->fillRect(option.rect, QColor(mix(base.red(), highlight.red()),
                                              mix(base.green(), highlight.green()),
                                              mix(base.blue(), highlight.blue())));
        const int logical = index.column();
        const QHeaderView& header = *m_list.horizontalHeader();
        if (header.visualIndex(logical) == firstShownColumn(header)) {
            const int bar = std::min(3, option.rect.width());
            painter->fillRect(
                QRect(option.rect.left(), option.rect.top(), bar, option.rect.height()), highlight);
        }
    }

    static int firstShownColumn(const QHeaderView& header)
    {
        for (int visual = 0; visual < header.count(); ++visual) {
            if (!header.isSectionHidden(header.logicalIndex(visual)))
                return visual;
        }
        return 0;
    }

    ListView1& m_list;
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

bool isPopupKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Menu ||
           (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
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

// A printable character typed without Ctrl, Alt or Meta; Space marks.
bool isTypedLetter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers other =
        event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event.text();
    return other == Qt::NoModifier && !text.isEmpty() && text.front().isPrint() &&
           !text.front().isSpace();
}

constexpr int maxColumnWidth = 32767;
constexpr qsizetype maxFontNameLength = 255;

} // namespace

ListView1::ListView1(QWidget* parent)
    : QTableView(parent), m_model(new SongListModel(this)), m_fontName(fixedText::listFont),
      m_fontSize(12)
{
    setVerticalHeader(new RowHeader(this));
    setModel(m_model);
    setAccessibleName(QStringLiteral("曲の一覧"));
    setItemDelegate(new SelectedRowsDelegate(this));
    // A mark changes the mark column only, but the marked style covers the
    // whole row.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (m_markedRowsStyled && topLeft.column() <= cell::Mark &&
                    cell::Mark <= bottomRight.column())
                    viewport()->update();
            });
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setTypingFinds(true);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setHighlightSections(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setMinimumSectionSize(0);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->viewport()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT columnClick(section + 1); });
    // Every row is as high as the first, measured as its text is now; the
    // indicator shows the model's sort.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListView1::fitRowHeight);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ListView1::fitRowHeight);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListView1::showSortIndicator);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ListView1::showSortIndicator);
    for (int column = 1; column <= cell::Count; ++column)
        setColumnWidth1(column, startWidths()[std::size_t(column - 1)]);
    applyFont();
    applyPalette();
}

const std::vector<int>& ListView1::startWidths()
{
    static const std::vector<int> widths = {130, 100, 100, 50, 20, 21, 25, 12, 12, 12, 0};
    return widths;
}

bool ListView1::eventFilter(QObject* watched, QEvent* event)
{
    // The headers are part of the list: a button pressed on them is the
    // list's mouse-down too, after the header has seen it.
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress)
        Q_EMIT mouseDown(buttonNumber(static_cast<QMouseEvent*>(event)->button()));
    // So are the scroll bars for the right button, which opens the list's
    // popup there in place of the scroll bar's own menu.
    const bool onScrollBar = watched == verticalScrollBar() || watched == horizontalScrollBar();
    if (onScrollBar && event->type() == QEvent::ContextMenu)
        return true;
    if (onScrollBar && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        Q_EMIT mouseDown(buttonNumber(Qt::RightButton));
    return QTableView::eventFilter(watched, event);
}

ListView1::SortOutcome ListView1::setSongs(SongList songs)
{
    const SortOutcome outcome = m_model->setSongs(std::move(songs));
    m_anchor = 0;
    m_lastClicked.reset();
    return outcome;
}

template <typename Change> void ListView1::keepingCurrentRow(const Change& change)
{
    const QModelIndex current = currentIndex();
    const std::optional<ListRow> currentRow =
        current.isValid() ? std::optional(m_model->listRow(ShownRow{std::size_t(current.row())}))
                          : std::nullopt;
    const int column = current.isValid() ? current.column() : 0;
    change();
    m_anchor = 0;
    if (!currentRow)
        return;
    if (const std::optional<ShownRow> shown = m_model->shownRow(*currentRow)) {
        const QModelIndex index = m_model->index(int(shown->value), column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_anchor = shown->value;
        scrollTo(index);
    }
}

void ListView1::setFilter(RowFilter filter)
{
    keepingCurrentRow([&] { m_model->setFilter(std::move(filter)); });
}

void ListView1::refreshFilter()
{
    keepingCurrentRow([&] { m_model->refreshFilter(); });
}

ListView1::SortOutcome ListView1::setDisplayEncoding(DisplayEncoding shown)
{
    keepingCurrentRow([&] { m_model->setDisplayEncoding(shown); });
    return m_model->sortAgain();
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
    fitRowHeight();
    return true;
}

ListView1::SortOutcome ListView1::setSortKey(int key)
{
    return setSort(key, sortOrder());
}

ListView1::SortOutcome ListView1::setSortOrder(int order)
{
    return setSort(sortKey(), order);
}

ListView1::SortOutcome ListView1::setSort(int key, int order)
{
    // Setting the key and then the order re-sorts twice; because the sort is
    // stable, one sort by the new key in the new direction gives the same rows.
    if (order != 0 && order != 1)
        return SortOutcome::Refused;
    return m_model->sortBy(key, order == 0 ? SortOrder::Ascending : SortOrder::Descending);
}

void ListView1::showSortIndicator()
{
    // A list that could not be put in its sort shows none.
    header()->setSortIndicatorShown(m_model->isSorted());
    if (m_model->isSorted())
        header()->setSortIndicator(m_model->sortColumn(),
                                   m_model->sortOrder() == SortOrder::Ascending
                                       ? Qt::AscendingOrder
                                       : Qt::DescendingOrder);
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
    setFont(japaneseFont(m_fontName, m_fontSize));
    fitRowHeight();
}

void ListView1::fitRowHeight()
{
    if (m_model->rowCount() == 0)
        return;
    int height = 1;
    for (int column = 0; column < cell::Count; ++column) {
        if (!isColumnHidden(column))
            height = std::max(height, sizeHintForIndex(m_model->index(0, column)).height());
    }
    if (height == verticalHeader()->defaultSectionSize())
        return;
    // Every row takes the new height: the header would tell the table of
    // each row's resize, a million signals, where the new geometry and one
    // repaint say it all.
    {
        const QSignalBlocker quiet(verticalHeader());
        verticalHeader()->setDefaultSectionSize(height);
    }
    updateGeometries();
    viewport()->update();
}

void ListView1::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // The focus goes around the whole row, across every column.
    const QRect cellRect = visualRect(current);
    if (!cellRect.isValid() || !viewport()->rect().intersects(cellRect))
        return;
    // Drawn by hand in the colour of the row's text, so that it shows on a
    // highlighted row as well as on a plain one; the style's own frame
    // vanishes into the highlight.
    const QRect row(-header()->offset(), cellRect.top(), header()->length(), cellRect.height());
    const bool selected = m_model->isSelected(ShownRow{std::size_t(current.row())});
    QPainter painter(viewport());
    QPen pen(
        palette().color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QStyle::visualRect(layoutDirection(), viewport()->rect(), row).adjusted(0, 0, -1, -1));
}

void ListView1::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The view draws again only the cells that were and are current; the
    // frame around the rest of the row it left would stay on the screen.
    QTableView::currentChanged(current, previous);
    setAttribute(Qt::WA_InputMethodEnabled, m_typingFinds);
    updateWholeRow(previous);
    updateWholeRow(current);
}

void ListView1::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    updateWholeRow(currentIndex());
}

void ListView1::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    updateWholeRow(currentIndex());
}

void ListView1::updateWholeRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QRect cell = visualRect(index);
    if (cell.isValid())
        viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
}

void ListView1::enterRows()
{
    setFocus(Qt::OtherFocusReason);
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void ListView1::setMarkedRowsStyled(bool styled)
{
    if (styled == m_markedRowsStyled)
        return;
    m_markedRowsStyled = styled;
    viewport()->update();
}

QModelIndex ListView1::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Keys move between rows only: Home and End go to the first and last
    // row, the arrows sideways scroll the columns.
    const QModelIndex current = currentIndex();
    const int rows = m_model->rowCount();
    if (!current.isValid() || rows == 0)
        return QTableView::moveCursor(action, modifiers);
    switch (action) {
    case MoveHome:
        return m_model->index(0, current.column());
    case MoveEnd:
        return m_model->index(rows - 1, current.column());
    case MoveLeft:
        scrollSideways(-1);
        return current;
    case MoveRight:
        scrollSideways(1);
        return current;
    case MoveNext:
    case MovePrevious:
        return current;
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

void ListView1::scrollSideways(int direction)
{
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + direction * bar->singleStep());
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

void ListView1::userSelects(std::size_t row, Qt::KeyboardModifiers modifiers, bool toggle)
{
    if (modifiers & Qt::ShiftModifier) {
        m_model->selectRange(ShownRow{std::min(m_anchor, std::size_t(m_model->rowCount()) - 1)},
                             ShownRow{row});
    } else if ((modifiers & Qt::ControlModifier) && toggle) {
        m_model->toggleSelected(ShownRow{row});
        m_anchor = row;
    } else {
        m_model->selectOnly(ShownRow{row});
        m_anchor = row;
    }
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
    clicked(row, event->modifiers());
}

void ListView1::clicked(std::size_t row, Qt::KeyboardModifiers modifiers)
{
    std::optional<ShownRow> from;
    if ((modifiers & Qt::ShiftModifier) && m_lastClicked) {
        if (const std::optional<ListRow> last = m_model->listRow(*m_lastClicked))
            from = m_model->shownRow(*last);
    }
    m_lastClicked = m_model->loadIndex(ShownRow{row});
    // A last row that a filter hides, or none yet, makes no range.
    if (from)
        Q_EMIT rangeClick(int(from->value) + 1, int(row) + 1);
    else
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
        clicked(std::size_t(current.row()), event->modifiers());
        return;
    }
    if (m_typingFinds && isTypedLetter(*event)) {
        Q_EMIT typed(event->text());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_model->selectAll();
        return;
    }
    if (isPopupKey(*event)) {
        Q_EMIT popupKey(popupPosition());
        return;
    }
    QTableView::keyPressEvent(event);
    const QModelIndex moved = currentIndex();
    if (isNavigation(event->key()) && moved.isValid() && moved != current &&
        !(event->modifiers() & Qt::ControlModifier))
        userSelects(std::size_t(moved.row()), event->modifiers(), false);
}

void ListView1::setTypingFinds(bool finds)
{
    m_typingFinds = finds;
    // Without it an input method never sees the keys typed in the list: the
    // first letter of a Japanese word reached the bar unconverted ("s"
    // before "あくら") and the input method took only the rest.
    setAttribute(Qt::WA_InputMethodEnabled, finds);
}

QVariant ListView1::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The view takes the input method away from a row that cannot be
    // edited, each time the current row changes.
    if (query == Qt::ImEnabled)
        return m_typingFinds;
    return QTableView::inputMethodQuery(query);
}

void ListView1::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_typingFinds) {
        QTableView::inputMethodEvent(event);
        return;
    }
    // What is being composed is the input method's to show; only the text
    // it hands over counts.
    event->accept();
    const QString text = event->commitString();
    if (text.isEmpty())
        return;
    // An input method in Japanese mode hands over Space, with nothing
    // composed, as a space of its own: Space marks the current row.
    if (text.trimmed().isEmpty()) {
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
            if (!(modifiers & Qt::ControlModifier))
                userSelects(std::size_t(current.row()), modifiers, false);
            clicked(std::size_t(current.row()), modifiers);
        }
        return;
    }
    Q_EMIT typed(text);
}

void ListView1::contextMenuEvent(QContextMenuEvent* event)
{
    // The popup opens on the mouse-down and the keys above; the platform's
    // own context-menu request would open it a second time.
    event->accept();
}

QPoint ListView1::popupPosition() const
{
    const QRect row = visualRect(currentIndex());
    const QRect shown = viewport()->rect();
    const QPoint at = row.isValid() && shown.intersects(row) ? QPoint(shown.left(), row.bottom())
                                                             : shown.topLeft();
    return viewport()->mapToGlobal(at);
}
