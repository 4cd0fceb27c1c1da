#include "ui/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text); // the whole line, as a label would say it
    updateGeometry();
    updateToolTip();
    update();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    // The text's advance in whole pixels is rounded down from its exact
    // width, and elidedText() cuts a text that is wider than the room by a
    // fraction: ask for the pixel the fraction needs.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone, or nothing when there is no text.
    const QSize whole = sizeHint();
    if (m_text.isEmpty())
        return {0, whole.height()};
    return {std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2),
            whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(shownText() == m_text ? QString() : m_text);
}
