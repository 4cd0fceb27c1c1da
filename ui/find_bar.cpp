#include "ui/find_bar.h"

#include "ui/elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

FindBar::FindBar(QWidget* parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_markedOnly(new QToolButton(this)),
      m_counts(new ElidedLabel(this)), m_news(new ElidedLabel(this)), m_close(new QToolButton(this))
{
    setAccessibleName(QStringLiteral("検索バー"));
    m_text->setAccessibleName(QStringLiteral("検索する文字"));
    m_text->setPlaceholderText(QStringLiteral("曲名・アーティスト・ジャンル・場所"));
    m_text->setClearButtonEnabled(true);
    m_markedOnly->setText(QStringLiteral("マークのみ"));
    m_markedOnly->setCheckable(true);
    m_markedOnly->setToolTip(QStringLiteral("マークした曲だけを表示 (Ctrl+M)"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAccessibleName(QStringLiteral("検索バーを閉じる"));
    m_close->setToolTip(QStringLiteral("閉じる (Esc)"));
    // The text box keeps room for a few words however long the counts and
    // the news get, or however narrow the window: they are cut instead.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(u'曲') * 12);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_markedOnly);
    layout->addWidget(m_counts);
    layout->addWidget(m_news);
    layout->addWidget(m_close);

    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, [this] { Q_EMIT filterChanged(filter()); });
    connect(m_markedOnly, &QToolButton::toggled, this, [this] { Q_EMIT filterChanged(filter()); });
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeRequested);
    hide();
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
    return QWidget::eventFilter(watched, event);
}

RowFilter FindBar::filter() const
{
    return {m_text->text(), m_markedOnly->isChecked()};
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
}

QString FindBar::countsText() const
{
    return m_counts->text();
}

QString FindBar::announcement() const
{
    return m_news->text();
}
