#pragma once

#include <QString>
#include <QWidget>

// One line of text that asks for its whole width but takes what is left:
// cut with "…" where it does not fit, the whole text then in its tooltip.
// A QLabel would insist on its whole width and crush its neighbours.
class ElidedLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The text as drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
};
