#pragma once

#include "songdata/list/shown_rows.h"

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
    // the next one. A term of the text that is not understood is news too,
    // until it is mended.
    void announce(const QString& line);
    // Shows only these rows (by load index) besides what the text finds,
    // announcing what they are; none ends the review.
    void setReview(const QString& line, std::shared_ptr<const std::vector<std::uint32_t>> rows);
    bool isReviewing() const { return m_review != nullptr; }

    QLineEdit& textBox() { return *m_text; }
    QToolButton& markedOnlyButton() { return *m_markedOnly; }
    QToolButton& markAllButton() { return *m_markAll; }
    QToolButton& unmarkAllButton() { return *m_unmarkAll; }
    // On: a letter typed in the list opens the bar with that letter.
    QToolButton& typingFindsButton() { return *m_typingFinds; }
    QToolButton& closeButton() { return *m_close; }
    QString countsText() const;
    QString announcement() const;
    ElidedLabel& countsLabel() { return *m_counts; }
    ElidedLabel& announcementLabel() { return *m_news; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    void filterChanged(const RowFilter& filter);
    void closeRequested();
    void markAllRequested();
    void unmarkAllRequested();
    void typingFindsChanged(bool on);
    // Down or Enter in the text box: on to the rows found.
    void resultsRequested();
    // The Menu key or Shift+F10 in the bar: the list's popup.
    void popupRequested();

private:
    static constexpr int barMargin = 2;
    static constexpr int barSpacing = 6;

    void explainTerms();
    // Shows the buttons that fit whole beside the text box, in one order.
    void fitToWidth();

    QLineEdit* m_text;
    QToolButton* m_markedOnly;
    QToolButton* m_markAll;
    QToolButton* m_unmarkAll;
    QToolButton* m_typingFinds;
    ElidedLabel* m_counts;
    ElidedLabel* m_news;
    QToolButton* m_close;
    std::shared_ptr<const std::vector<std::uint32_t>> m_review;
    bool m_explainsTerm = false;
    int m_textRoom = 0; // a dozen characters
};
