#pragma once

#include "settings/settings_file.h"
#include "songdata/list/song_list.h"
#include "ui/dialog_services.h"
#include "ui/list_view.h"
#include "ui/settings_dialog_host.h"

#include <QWidget>

class QAction;
class FindBar;
class TableDialog;
class TableSource;
class FlagCheckBox;
class MarkHistory;
class QMenu;
class QTimer;

// The main window: nothing but the song list; every command is on the popup
// menu of the right mouse button. Finding rows, undoing marks and continuing
// a saved list are reached by keys and drops only, so the window looks as
// it always did until they are asked for.
class Form1 final : public QWidget, public SettingsDialogHost
{
    Q_OBJECT

public:
    explicit Form1(DialogServices& dialogs, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: settings, the database to show, the first load and the
    // window's size. Afterwards ended() tells whether the program is over.
    void Form_Load(const QString& argument);
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    ListView1& listView() { return *m_listView; }
    const SongList& songs() const { return m_listView->songs(); }
    QString currentFile() const { return m_currentFile; }
    QString listFile() const { return m_listFile; }
    const FileDialogState& openDialog() const { return m_cd; }
    const FileDialogState& saveDialog() const { return m_cd2; }
    QMenu& popupMenu() { return *m_pmenu; }
    QTimer& timer() { return *m_timer1; }
    FindBar& findBar() { return *m_findBar; }
    MarkHistory& markHistory() { return *m_history; }
    // Where tables come from: the network and files unless a test puts a
    // script in their place before the dialog first opens.
    void setTableSource(TableSource& source) { m_tableSource = &source; }
    TableDialog* tableDialog() { return m_tableDialog; }
    SettingsValues settingsValues() const;

    // SettingsDialogHost
    int saveSettings() const override;
    int highlightMarked() const override;
    int reopenLast() const override;
    std::int32_t backColor() const override { return m_listView->backColor(); }
    std::int32_t foreColor() const override { return m_listView->foreColor(); }
    QString fontName() const override { return m_listView->fontName(); }
    double fontSize() const override { return m_listView->fontSize(); }
    double columnWidth(int column) const override { return m_listView->columnWidth1(column); }
    DialogServices& dialogServices() override { return m_dialogs; }

    // SettingsTarget
    bool setSaveSettings(int state) override;
    bool setHighlightMarked(int state) override;
    bool setTimerEnabled(bool enabled) override;
    bool setReopenLast(int state) override;
    bool setBackColor(std::int32_t colour) override;
    bool setForeColor(std::int32_t colour) override;
    bool setFontName(const QString& name) override;
    bool setFontSize(double points) override;
    bool setColumnWidth(int column, double pixels) override;
    bool setCurrentFile(const QString& path) override;

public Q_SLOTS:
    void filee_Click();
    void makee_Click();
    void sett_Click();
    void endd_Click();
    void ListView1_MouseDown(int button);
    void ListView1_ColumnClick(int index);
    void ListView1_ItemClick(int index);
    // Shift with a click or Space: every shown row from fromIndex to toIndex
    // (1-based, either first) gets the mark that toIndex's row gets.
    void ListView1_RangeClick(int fromIndex, int toIndex);
    // Every row the list shows, marked or unmarked as one step.
    void markEveryShownRow();
    void unmarkEveryShownRow();
    void Timer1_Timer();
    void openFindBar();
    void closeFindBar();
    void toggleMarkedOnly();
    // The display encoding's keys: the next foreign encoding, and UTF-8
    // recognised or not. The find bar opens to say what is shown.
    void nextForeignEncoding();
    void toggleUtf8Recognition();
    // Marks the rows a jukebox list written earlier holds, as one undo step.
    void continueList(const QString& path);
    // Several lists at once are one undo step and one message.
    void continueLists(const QStringList& paths);
    void continueListFromDialog();
    // The difficulty table dialog (Ctrl+T), empty or fetching address.
    void openTableDialog();
    void openTable(const QString& address);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Form_Resize();
    void Form_Unload();
    void buildMenu();
    void addShortcuts();
    QAction* addShortcut(const QList<QKeySequence>& keys);
    void applyFilter(const RowFilter& filter);
    void setMarksOfShown(ShownRow from, ShownRow to, bool marked);
    void findTyped(const QString& text);
    void enterResults();
    void showInEncoding(DisplayEncoding shown);
    void showCounts();
    void refreshMarkedOnly();
    // Marks a click, Space, a Shift range or every shown row changes: a row
    // they unmark stays in marked-only until the user looks again.
    void markInList(std::vector<LoadIndex> loadIndexes);
    void loadDatabaseFile(const QString& path);
    bool setState(FlagCheckBox* box, int state);
    void sizeWindowToTwips(double width, double height);
    void applyOuterSize();
    void showPopup(QPoint globalPosition);
    void sortFailed(const QString& message);
    FileResult readDatabase(SongList& loaded) const;
    void showDatabase(SongList loaded);
    // Asks first when marks that no jukebox list holds would be lost; true
    // when they may go (written, or given up), false when they stay.
    bool mayDiscardMarks();
    bool writeMarkedRows();
    void End(int exitCode = 0);
    void fatal(const QString& message);

    DialogServices& m_dialogs;
    ListView1* m_listView;
    FlagCheckBox* m_check1; // saveSettings
    FlagCheckBox* m_check2; // highlightMarked
    FlagCheckBox* m_check3; // reopenLast
    QTimer* m_timer1;
    QMenu* m_pmenu;
    FindBar* m_findBar;
    MarkHistory* m_history;
    QAction* m_closeFind = nullptr;
    TableSource* m_tableSource = nullptr;
    TableDialog* m_tableDialog = nullptr;
    FileDialogState m_listOpen; // the saved list to continue
    FileDialogState m_cd;
    FileDialogState m_cd2;
    QString m_currentFile;
    QString m_listFile;
    QString m_storedFile;          // the path the settings file gave
    QString m_shownFile;           // the database the list shows
    QString m_libraryFile;         // the last database shown that is not a jukebox list
    QSizeF m_outerTwips;           // the outer size last asked for; empty: none
    QSize m_frameUsed;             // the frame it was applied with
    bool m_restorePending = false; // asked for while maximized or minimized
    bool m_highlightApplied = false;
    std::uint64_t m_tickedAt = ~std::uint64_t(0);
    bool m_markingInList = false;
    bool m_ended = false;
    int m_exitCode = 0;
};

// All of the argument text as one path, without surrounding double quotes.
QString argumentPath(const QStringList& arguments);
