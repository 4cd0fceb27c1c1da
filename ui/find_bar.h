#pragma once

#include "songdata/list/shown_rows.h"

#include <QWidget>
#include <cstddef>

class ElidedLabel;
class QLineEdit;
class QToolButton;

// The one-line bar under the list that finds rows: the text to look for, a
// marked-only toggle, the counts, a line for short announcements and a close
// button. It only says what the user asked for; the window applies it.
class FindBar final : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    RowFilter filter() const;
    // Shows the bar with the text ready to be typed over.
    void open();
    void setMarkedOnly(bool on);
    void showCounts(std::size_t shown, std::size_t all, std::size_t marked);
    // One line of news about the list (a changed setting, say), shown until
    // the next one.
    void announce(const QString& line);

    QLineEdit& textBox() { return *m_text; }
    QToolButton& markedOnlyButton() { return *m_markedOnly; }
    QToolButton& closeButton() { return *m_close; }
    QString countsText() const;
    QString announcement() const;
    ElidedLabel& countsLabel() { return *m_counts; }
    ElidedLabel& announcementLabel() { return *m_news; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void filterChanged(const RowFilter& filter);
    void closeRequested();

private:
    QLineEdit* m_text;
    QToolButton* m_markedOnly;
    ElidedLabel* m_counts;
    ElidedLabel* m_news;
    QToolButton* m_close;
};
