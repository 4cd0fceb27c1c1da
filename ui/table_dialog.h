#pragma once

#include "fetch/table_source.h"
#include "songdata/tables/chart_locations.h"
#include "songdata/tables/table_matching.h"
#include "ui/dialog_services.h"
#include "ui/row_numbers.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <vector>

class MarkHistory;
class QHideEvent;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;
class SongListModel;

// The difficulty table dialog: an address or file, the table's name, its
// levels with what the library holds of each, and the commands that act on
// the checked levels. It stays open beside the window and never holds it
// up: the fetch runs on the event loop, the chart files are read on a
// thread of their own, and only the texts are matched here, in a moment.
// Nothing is marked but by "マーク", and never an entry with several
// candidates: those are shown for review.
class TableDialog final : public QDialog
{
    Q_OBJECT

public:
    TableDialog(SongListModel& model, MarkHistory& history, DialogServices& dialogs,
                TableSource& source, QWidget* parent);
    ~TableDialog() override;

    // Fetches the table at address, as if typed and asked for.
    void openAddress(const QString& address);
    // The window shows another database: the table is matched again.
    void databaseChanged();

    bool isBusy() const { return m_source.isFetching() || m_chartReader != nullptr; }
    const DifficultyTable& table() const { return m_table; }
    // By entry; rows are load indexes.
    const std::vector<EntryMatch>& matches() const { return m_matches; }
    QStringList checkedLevels() const;

    QLineEdit& addressBox() { return *m_address; }
    QLineEdit& chartsBox() { return *m_charts; }
    QTreeWidget& levelList() { return *m_levels; }
    QPushButton& fetchButton() { return *m_fetch; }
    QPushButton& cancelButton() { return *m_cancel; }
    QPushButton& markButton() { return *m_mark; }
    QPushButton& matchedButton() { return *m_showMatched; }
    QPushButton& candidatesButton() { return *m_showCandidates; }
    QPushButton& missingButton() { return *m_saveMissing; }
    QString titleText() const;
    QString statusText() const;
    // What the chart-folders box holds that is not a folder to read (one
    // line), empty when it holds none.
    QString chartsProblemText() const;

Q_SIGNALS:
    // Rows (by load index) for the find bar to show, and what they are.
    void reviewRequested(const QString& line, std::vector<LoadIndex> rows);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fetchTyped();
    void chooseFile();
    void fetched(const FetchedTable& result);
    void showProgress(int document, qint64 received, qint64 total);
    void matchAgain();
    void chartsEdited();
    void chartsRead(std::vector<EntryMatch> matches);
    void stopReadingCharts();
    void showLevels();
    void updateButtons();
    void markChecked();
    void review(EntryStatus status, const QStringList& levels);
    void saveMissing();
    void setStatus(const QString& text);
    ChartLocations chartLocations() const;
    QString levelNames(const QStringList& levels) const;

    SongListModel& m_model;
    MarkHistory& m_history;
    DialogServices& m_dialogs;
    TableSource& m_source;
    QLineEdit* m_address;
    QPushButton* m_chooseFile;
    QPushButton* m_fetch;
    QPushButton* m_cancel;
    QLabel* m_title;
    QProgressBar* m_progress;
    QLabel* m_status;
    QLineEdit* m_charts;
    QLabel* m_chartsProblem;
    QTreeWidget* m_levels;
    QPushButton* m_showMatched;
    QPushButton* m_showCandidates;
    QPushButton* m_saveMissing;
    QPushButton* m_mark;
    FileDialogState m_tableFile;
    FileDialogState m_missingFile;
    DifficultyTable m_table;
    bool m_haveTable = false;
    std::vector<EntryMatch> m_matches;
    QThread* m_chartReader = nullptr;
    quint64 m_matchGeneration = 0; // a result of an older match is dropped
    bool m_matchWhenShown = false; // closed while its chart files were to be read
    std::shared_ptr<std::atomic<bool>> m_stopReading;
};
