#include "ui/find_bar.h"

#include "ui/elided_label.h"
#include "ui/query_problem_text.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <array>

FindBar::FindBar(QWidget* parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_markedOnly(new QToolButton(this)),
      m_markAll(new QToolButton(this)), m_unmarkAll(new QToolButton(this)),
      m_typingFinds(new QToolButton(this)), m_counts(new ElidedLabel(this)),
      m_news(new ElidedLabel(this)), m_close(new QToolButton(this))
{
    setAccessibleName(QStringLiteral("検索バー"));
    m_text->setAccessibleName(QStringLiteral("検索する文字"));
    m_text->setPlaceholderText(QStringLiteral("曲名・アーティスト・ジャンル・場所"));
    m_text->setClearButtonEnabled(true);
    m_text->setToolTip(QStringLiteral(
        "語はスペースで区切ります。項目: title: artist: genre: location: lv: rank: bpm: player:"
        "（lv:10-12、bpm:>=170、genre:trance）、除外: -語 -genre:…、語句: \"…\""));
    m_markedOnly->setText(QStringLiteral("マークのみ"));
    m_markedOnly->setCheckable(true);
    m_markedOnly->setToolTip(QStringLiteral("マークした曲だけを表示 (Ctrl+M)"));
    m_markAll->setText(QStringLiteral("全マーク"));
    m_markAll->setToolTip(QStringLiteral("表示中の曲をすべてマーク (Ctrl+Shift+M)"));
    m_unmarkAll->setText(QStringLiteral("全解除"));
    m_unmarkAll->setToolTip(QStringLiteral("表示中の曲のマークをすべて外す (Ctrl+Shift+O)"));
    m_typingFinds->setText(QStringLiteral("入力検索"));
    m_typingFinds->setCheckable(true);
    m_typingFinds->setChecked(true);
    m_typingFinds->setToolTip(QStringLiteral("一覧で文字を打つと検索バーで探す"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAccessibleName(QStringLiteral("検索バーを閉じる"));
    m_close->setToolTip(QStringLiteral("閉じる (Esc)"));
    // The text box keeps room for a few words however long the counts and
    // the news get, or however narrow the window: they are cut instead.
    m_textRoom = m_text->fontMetrics().horizontalAdvance(u'曲') * 12;
    m_text->setMinimumWidth(m_textRoom);
    // A button is shown with its whole name or not at all (fitToWidth): one
    // squeezed to a part of its name, or drawn over its neighbour, is a
    // button pressed by mistake.
    for (QToolButton* button : {m_markedOnly, m_markAll, m_unmarkAll, m_typingFinds, m_close})
        button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(barMargin, barMargin, barMargin, barMargin);
    layout->setSpacing(barSpacing);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_markedOnly);
    layout->addWidget(m_markAll);
    layout->addWidget(m_unmarkAll);
    layout->addWidget(m_typingFinds);
    layout->addWidget(m_counts);
    layout->addWidget(m_news);
    layout->addWidget(m_close);

    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, [this] {
        explainTerms();
        Q_EMIT filterChanged(filter());
    });
    connect(m_markedOnly, &QToolButton::toggled, this, [this] { Q_EMIT filterChanged(filter()); });
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeRequested);
    connect(m_markAll, &QToolButton::clicked, this, &FindBar::markAllRequested);
    connect(m_unmarkAll, &QToolButton::clicked, this, &FindBar::unmarkAllRequested);
    connect(m_typingFinds, &QToolButton::toggled, this, &FindBar::typingFindsChanged);
    hide();
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // Keys that a button of the bar does not take come here: the keyboard's
    // popup opens on any part of the bar as it does in the text box.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((modifiers == Qt::NoModifier && event->key() == Qt::Key_Menu) ||
        (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_F10)) {
        Q_EMIT popupRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's request stays with the part clicked (no menu on a button);
    // the keyboard's is the list's popup.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        Q_EMIT popupRequested();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void FindBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

void FindBar::fitToWidth()
{
    // The window can be made narrower than the whole bar, and a layout given
    // less than its least width lays its parts over one another. Buttons
    // give way instead, first those whose work a key also does (全解除,
    // 全マーク, then マークのみ, whose state the counts still tell), 入力検索
    // last, having no key; the lines keep room for their "…". Narrower
    // still, the text box gives up room down to a few characters, then the
    // lines give way (the news, then the counts), then the text box gets
    // what is left beside the close button.
    const int character = m_text->fontMetrics().horizontalAdvance(u'曲');
    const int lineReserve = fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2;
    const std::array<QToolButton*, 4> givingWay{m_unmarkAll, m_markAll, m_markedOnly,
                                                m_typingFinds};
    int excess = 2 * barMargin + m_textRoom + barSpacing + m_close->sizeHint().width() +
                 2 * (lineReserve + barSpacing) - width();
    for (QToolButton* button : givingWay)
        excess += button->sizeHint().width() + barSpacing;
    for (QToolButton* button : givingWay) {
        button->setVisible(excess <= 0);
        if (excess > 0)
            excess -= button->sizeHint().width() + barSpacing;
    }
    const int textFloor = std::min(m_textRoom, character * 3);
    int textCut = std::clamp(excess, 0, m_textRoom - textFloor);
    excess -= textCut;
    for (ElidedLabel* line : {m_news, m_counts}) {
        line->setVisible(excess <= 0);
        if (excess > 0)
            excess -= lineReserve + barSpacing;
    }
    textCut += std::max(0, excess);
    m_text->setMinimumWidth(std::max(1, m_textRoom - textCut));
    layout()->invalidate();
    layout()->setGeometry(rect());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    // The bar has the focus while the user finds and marks rows, so the undo
    // keys undo marks, not the typing: the text box does not claim them. Nor
    // the display encoding's key, which is also the end of the line here.
    if (watched == m_text && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() == Qt::ControlModifier;
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            (control && (key->key() == Qt::Key_Y || key->key() == Qt::Key_E)))
            return true;
    }
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = modifiers == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                      key->key() == Qt::Key_Enter)) {
            Q_EMIT resultsRequested();
            return true;
        }
        if ((plain && key->key() == Qt::Key_Menu) ||
            (modifiers == Qt::ShiftModifier && key->key() == Qt::Key_F10)) {
            Q_EMIT popupRequested();
            return true;
        }
    }
    // The keyboard's request for a menu, where the platform sends one
    // instead of the keys: the list's popup, not the text box's own menu.
    if (watched == m_text && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        Q_EMIT popupRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

RowFilter FindBar::filter() const
{
    return {m_text->text(), m_markedOnly->isChecked(), m_review};
}

void FindBar::open()
{
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::setMarkedOnly(bool on)
{
    m_markedOnly->setChecked(on);
}

void FindBar::showCounts(std::size_t shown, std::size_t all, std::size_t marked)
{
    m_counts->setText(
        QStringLiteral("表示 %1 / %2 曲・マーク %3 曲").arg(shown).arg(all).arg(marked));
}

void FindBar::announce(const QString& line)
{
    m_news->setText(line);
    m_explainsTerm = false;
}

void FindBar::explainTerms()
{
    const query::Parsed parsed = query::parse(m_text->text());
    if (!parsed.problems.empty()) {
        m_news->setText(queryProblemText(parsed.problems.front()));
        m_explainsTerm = true;
    } else if (m_explainsTerm) {
        m_news->setText(QString());
        m_explainsTerm = false;
    }
}

void FindBar::setReview(const QString& line, std::shared_ptr<const std::vector<std::uint32_t>> rows)
{
    if (rows == nullptr && m_review == nullptr)
        return;
    m_review = std::move(rows);
    announce(line);
    Q_EMIT filterChanged(filter());
}

QString FindBar::countsText() const
{
    return m_counts->text();
}

QString FindBar::announcement() const
{
    return m_news->text();
}
