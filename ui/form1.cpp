/*
 * Runs the main window: it loads a song database into the list, lets rows be sorted, filtered and
 * marked, and writes the marked rows to a list file. The constructor wires list, find bar, mark
 * history and timer together; Form_Load then reads the settings and opens the first database.
 * Marks change through the history's toggle, whose signal refreshes the filtered view.
 * m_currentFile takes the name being opened, while m_shownFile and m_libraryFile keep the names to
 * fall back on. Closing the window asks about unwritten marks, writes the settings and ends the
 * program through End.
 */
#include "ui/form1.h"

#include "fetch/table_fetcher.h"
#include "songdata/files/database_loader.h"
#include "songdata/files/jukebox_export.h"
#include "songdata/files/listed_rows.h"
#include "songdata/files/saved_list.h"
#include "ui/busy_cursor.h"
#include "ui/continued_lists.h"
#include "ui/display_encoding_choice.h"
#include "ui/dropped_files.h"
#include "ui/file_message.h"
#include "ui/find_bar.h"
#include "ui/fixed_texts.h"
#include "ui/flag_check_box.h"
#include "ui/form2.h"
#include "ui/mark_history.h"
#include "ui/outer_geometry.h"
#include "ui/table_dialog.h"
#include "ui/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUndoStack>
#include <optional>

namespace {

// Makes a box that serves as storage for one flag. Hiding it explicitly keeps Qt from showing it
// along with the window; the parent owns it.
FlagCheckBox* hiddenFlag(QWidget* parent)
{
    auto* box = new FlagCheckBox(parent);
    box->hide();
    return box;
}

// A difficulty table in a drop: a page or JSON file, or an http or https
// address dragged from a browser.
bool droppedTable(const QMimeData* data, QString& address)
{
    if (data == nullptr)
        return false;
    // An address selected as text (in a browser's address bar, a chat).
    const QString text = data->hasUrls() ? QString() : data->text().trimmed();
    // Text counts as an address only if it is a single unbroken word, so a copied sentence that
    // begins with an address is turned down.
    const bool webText =
        (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) &&
        !text.contains(u'\n') && !text.contains(u' ');
    // Two or more URLs in one drop are not taken as a table, even if one of them is.
    if (!webText && (!data->hasUrls() || data->urls().size() != 1))
        return false;
    const QUrl url = webText ? QUrl(text) : data->urls().front();
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        // A database or a list on the web is no table, nor a file to open.
        address = url.toString();
        // The address is filled in even when the answer is false, so a caller may use it only
        // after true.
        return !isDatabaseName(url.path()) && !isJukeboxListName(url.path());
    }
    if (!url.isLocalFile())
        return false;
    address = url.toLocalFile();
    for (const char* suffix : {".html", ".htm", ".json"}) {
        if (address.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Joins the arguments after the program name with spaces, so that an unquoted path with blanks
// comes back whole: "torvin", "my", "songs.sdb" gives "my songs.sdb".
QString argumentPath(const QStringList& arguments)
{
    QString text = arguments.mid(1).join(u' ');
    // The length check keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Members are initialised in the order the header declares them, so m_listView has to be declared
// before m_history, which takes its model.
Form1::Form1(DialogServices& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_listView(new ListView1(this)),
      m_check1(hiddenFlag(this)), m_check2(hiddenFlag(this)), m_check3(hiddenFlag(this)),
      m_timer1(new QTimer(this)), m_pmenu(new QMenu(QStringLiteral("９"), this)),
      m_findBar(new FindBar(this)), m_history(new MarkHistory(m_listView->songModel(), this))
{
    setWindowTitle(fixedText::programTitle);
    QIcon icon(QStringLiteral(":/torvin-32.png"));
    icon.addFile(QStringLiteral(":/torvin.png"));
    setWindowIcon(icon);
    m_cd.filter = fixedText::databaseFilter;
    m_cd2.filter = fixedText::jukeboxFilter;
    m_cd2.fileName = QStringLiteral("JukeList.zjl");
    m_cd2.defaultSuffix = QStringLiteral("zjl");
    m_listOpen.filter = fixedText::jukeboxFilter;
    buildMenu();
    addShortcuts();
    setAcceptDrops(true);
    m_listView->move(0, 0);
    connect(m_findBar, &FindBar::filterChanged, this, &Form1::applyFilter);
    connect(m_findBar, &FindBar::closeRequested, this, &Form1::closeFindBar);
    // Marks changed any other way than in the list itself (a list, a
    // table, an undo) show in marked-only at once.
    connect(&m_history->stack(), &QUndoStack::indexChanged, this, [this] {
        if (!m_markingInList)
            refreshMarkedOnly();
    });
    const SongListModel* model = &m_listView->songModel();
    connect(model, &SongListModel::markedCountChanged, this, &Form1::showCounts);
    connect(model, &SongListModel::modelReset, this, &Form1::showCounts);
    connect(m_listView, &ListView1::mouseDown, this, &Form1::ListView1_MouseDown);
    connect(m_listView, &ListView1::columnClick, this, &Form1::ListView1_ColumnClick);
    connect(m_listView, &ListView1::itemClick, this, &Form1::ListView1_ItemClick);
    connect(m_listView, &ListView1::popupKey, this, &Form1::showPopup);
    connect(m_listView, &ListView1::rangeClick, this, &Form1::ListView1_RangeClick);
    connect(m_listView, &ListView1::typed, this, &Form1::findTyped);
    connect(m_findBar, &FindBar::markAllRequested, this, &Form1::markEveryShownRow);
    connect(m_findBar, &FindBar::unmarkAllRequested, this, &Form1::unmarkEveryShownRow);
    connect(m_findBar, &FindBar::typingFindsChanged, m_listView, &ListView1::setTypingFinds);
    connect(m_findBar, &FindBar::resultsRequested, this, &Form1::enterResults);
    connect(m_findBar, &FindBar::popupRequested, this,
            [this] { showPopup(m_listView->popupPosition()); });
    // Ten ticks a second; a tick with nothing changed costs one comparison in Timer1_Timer.
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    m_timer1->start();
    resize(twipsToPixels(2805, *this), twipsToPixels(2430, *this));
}

Form1::~Form1()
{
    // The history's stack says it is cleared while the window's children go,
    // when the rest of the window is gone already.
    disconnect(&m_history->stack(), nullptr, this, nullptr);
}

void Form1::buildMenu()
{
    connect(m_pmenu->addAction(QStringLiteral("違うﾌｧｲﾙ読み込み")), &QAction::triggered, this,
            &Form1::filee_Click);
    connect(m_pmenu->addAction(QStringLiteral("ﾘｽﾄﾌｧｲﾙ作成")), &QAction::triggered, this,
            &Form1::makee_Click);
    m_pmenu->addSeparator();
    connect(m_pmenu->addAction(QStringLiteral("設定")), &QAction::triggered, this,
            &Form1::sett_Click);
    m_pmenu->addSeparator();
    connect(m_pmenu->addAction(QStringLiteral("終了")), &QAction::triggered, this,
            &Form1::endd_Click);
}

QAction* Form1::addShortcut(const QList<QKeySequence>& keys)
{
    // Actions of the window itself, not of the popup menu, which stays as
    // it is.
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    // The keys work wherever the focus is inside this window, but not while another top-level
    // window is active.
    action->setShortcutContext(Qt::WindowShortcut);
    // Having the window as parent is not enough: Qt fires a shortcut only for an action that has
    // been added to a widget.
    addAction(action);
    return action;
}

void Form1::addShortcuts()
{
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}),
            &QAction::triggered, this, &Form1::openFindBar);
    m_closeFind = addShortcut({QKeySequence(Qt::Key_Escape)});
    // Escape is taken only while there is a bar to close: openFindBar enables the action and
    // closeFindBar disables it again.
    m_closeFind->setEnabled(false);
    connect(m_closeFind, &QAction::triggered, this, &Form1::closeFindBar);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_M)}), &QAction::triggered, this,
            &Form1::toggleMarkedOnly);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_L)}), &QAction::triggered, this,
            &Form1::continueListFromDialog);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_E)}), &QAction::triggered, this,
            &Form1::nextForeignEncoding);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_T)}), &QAction::triggered, this,
            &Form1::openTableDialog);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_8)}), &QAction::triggered, this,
            &Form1::toggleUtf8Recognition);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)}), &QAction::triggered,
            this, &Form1::markEveryShownRow);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}), &QAction::triggered,
            this, &Form1::unmarkEveryShownRow);
    // Alt and the keys 1 to 9, 0 and - in a row: a click on the header of
    // columns 1 to 11.
    const int sortKeys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,    Qt::Key_6,
                            Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0, Qt::Key_Minus};
    // cell::Count may be at most 11, the length of sortKeys. Column 10 uses sortKeys[9], the 0
    // key.
    for (int column = 1; column <= cell::Count; ++column)
        connect(addShortcut({QKeySequence(Qt::ALT | sortKeys[column - 1])}), &QAction::triggered,
                this, [this, column] { ListView1_ColumnClick(column); });
    // Undo and redo go straight to the history; the view catches up through the stack's
    // indexChanged signal, connected in the constructor.
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Z)}), &QAction::triggered, m_history,
            &MarkHistory::undo);
    connect(addShortcut({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                         QKeySequence(Qt::CTRL | Qt::Key_Y)}),
            &QAction::triggered, m_history, &MarkHistory::redo);
}

// Tries one file per round until a database loads, the user picks none or an error is final. The
// argument goes first, then the stored path if there is no argument, then the Open dialog.
void Form1::Form_Load(const QString& argument)
{
    // One error trap: a failed settings read spends it; after a complete
    // read, the first failure of the steps below runs them once more.
    bool trapArmed = SettingsFile::read(*this);
    if (!m_highlightApplied) {
        // No stored flag: the timer was created running, so say so.
        setState(m_check2, 1);
    }
    bool storedFileFailed = false;
    bool chooseInstead = false; // a name that named no file: the Open dialog asks
    for (;;) {
        if (chooseInstead)
            m_currentFile.clear();
        else if (!argument.isEmpty())
            m_currentFile = argument;
        else
            m_currentFile = storedFileFailed ? QString() : m_storedFile;
        // Worked out before the dialog can fill m_currentFile; otherwise a file picked there would
        // count as the stored one.
        const bool fromStore = argument.isEmpty() && !m_currentFile.isEmpty();
        if (m_currentFile.isEmpty()) {
            m_dialogs.showOpen(m_cd, nullptr);
            m_currentFile = m_cd.fileName;
        }
        // Nothing was chosen, and without a database there is no list to show, so the program
        // ends.
        if (m_currentFile.isEmpty()) {
            End();
            return;
        }
        SongList loaded;
        const FileResult result = readDatabase(loaded);
        if (result.ok()) {
            showDatabase(std::move(loaded));
            sizeWindowToTwips(10000, 10000);
            return;
        }
        if (result.kind == FileError::NotFound || result.kind == FileError::FolderNotFound) {
            // A typo, a moved library (its folder often gone with it) or two
            // names in one argument: say so and let the user choose, rather
            // than create an empty database.
            m_dialogs.messageBox(fileMessage(result), messageStyle::warning,
                                 fixedText::programTitle, nullptr);
            // Stays set for the remaining rounds, so neither the argument nor the stored path is
            // tried again after a missing file.
            chooseInstead = true;
            continue;
        }
        // With the trap armed, an argument that names an unreadable file is tried a second time,
        // and that second failure ends the program.
        if (!trapArmed) {
            fatal(fileMessage(result));
            return;
        }
        // A stored path that failed is not tried again: a database on a
        // removed drive must not keep the program from starting.
        trapArmed = false;
        storedFileFailed = fromStore;
    }
}

// Fills the caller's list instead of the shown one, so a failed load leaves the window as it was.
// The busy cursor lasts until the return.
FileResult Form1::readDatabase(SongList& loaded) const
{
    const BusyCursor busy;
    return loadDatabase(m_currentFile, loaded, MissingDatabase::Fail);
}

// Replaces the shown list with the loaded one and drops what referred to the old rows.
// m_currentFile must already name the file the list came from.
void Form1::showDatabase(SongList loaded)
{
    m_shownFile = m_currentFile;
    if (!isJukeboxListName(m_currentFile))
        m_libraryFile = m_currentFile;
    // Steps refer to rows by load index; undone after the change of list, they would hit unrelated
    // songs.
    m_history->clear();
    // Rows picked for review from a table named rows of the old list.
    m_findBar->setReview({}, nullptr);
    // Running out of memory here costs only the sort order: the new songs are shown in load order
    // and the user is told.
    if (underBusyCursor([&] { return m_listView->setSongs(std::move(loaded)); }) ==
        ListView1::SortOutcome::OutOfMemory)
        sortFailed(
            QStringLiteral("並べ替えに必要なメモリが足りないため、読み込んだ順に表示しています。"));
    if (m_tableDialog != nullptr)
        m_tableDialog->databaseChanged();
}

// Asks for an outer size, frame included, in twips of 1/1440 inch: 10000 twips are about 667
// pixels at 96 pixels per inch. The size is remembered because event() may have to apply it again.
void Form1::sizeWindowToTwips(double width, double height)
{
    m_outerTwips = QSizeF(width, height);
    if (isMaximized() || isMinimized()) {
        // The window system restores the old size after this returns.
        m_restorePending = true;
        showNormal();
    }
    applyOuterSize();
}

// Turns the remembered outer size into a client size, since resize() does not count the frame. An
// outer width of 667 with 16 pixels of frame gives a client width of 651.
void Form1::applyOuterSize()
{
    // Recorded before the resizing below, whose events come back to event() and are compared with
    // this value.
    m_frameUsed = frameExtra(*this);
    const QRect area = availableArea(*this);
    QSize outer(twipsToPixels(m_outerTwips.width(), *this),
                twipsToPixels(m_outerTwips.height(), *this));
    // An empty area sets no limit; otherwise the window is cut down to what fits on the screen.
    if (!area.isEmpty())
        outer = outer.boundedTo(area.size());
    resize(outer.width() - m_frameUsed.width(), height());
    resize(width(), outer.height() - m_frameUsed.height());
    const QRect kept = keptInside(frameGeometry(), area);
    // For a window, move() places the corner of the frame, not of the client area, which is why
    // the frame's rectangle is used here.
    if (kept.topLeft() != frameGeometry().topLeft())
        move(kept.topLeft());
}

// Applies the remembered size again when the window system has changed the frame or finished
// restoring the window. Until then the frame measured by applyOuterSize may be out of date.
bool Form1::event(QEvent* event)
{
    // The base class goes first, so that the checks below see the state after the event.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange: {
        if (m_outerTwips.isEmpty() || isMaximized() || isMinimized() || isFullScreen())
            break;
        if (m_restorePending || frameExtra(*this) != m_frameUsed) {
            // Cleared before the call, because applyOuterSize causes further move and resize
            // events that arrive here and would otherwise start it again.
            m_restorePending = false;
            applyOuterSize();
        }
        break;
    }
    default:
        break;
    }
    return handled;
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Gives the find bar its preferred height at the bottom and the list the rest: a height of 600
// with a bar of 28 leaves 572 for the list. Opening or closing the bar does not resize the window,
// so those methods call this themselves.
void Form1::Form_Resize()
{
    const int barHeight = m_findBar->isVisible() ? m_findBar->sizeHint().height() : 0;
    m_listView->resize(m_listView->width(), height() - barHeight);
    m_listView->resize(width(), m_listView->height());
    if (barHeight > 0)
        m_findBar->setGeometry(0, height() - barHeight, width(), barHeight);
}

void Form1::openFindBar()
{
    // Has to be read before open() makes the bar visible.
    const bool wasOpen = m_findBar->isVisible();
    m_findBar->open();
    m_closeFind->setEnabled(true);
    Form_Resize();
    // While the bar was hidden the list had no filter, but the bar kept its text, so the text has
    // to take effect now.
    if (!wasOpen)
        applyFilter(m_findBar->filter());
}

void Form1::closeFindBar()
{
    if (!m_findBar->isVisible())
        return;
    // Hidden before the resets below, so that a filterChanged they send is turned into an empty
    // filter by applyFilter.
    m_findBar->hide();
    // Every row shows again, and the bar opens on them next time too.
    m_findBar->setMarkedOnly(false);
    m_findBar->setReview({}, nullptr);
    m_closeFind->setEnabled(false);
    // Needed even after the resets: if only the text was filtering, they change nothing and the
    // list would stay filtered.
    applyFilter({});
    Form_Resize();
    // The focus may have been in the bar that was just hidden; this puts the keyboard back on the
    // rows.
    m_listView->setFocus(Qt::OtherFocusReason);
}

void Form1::toggleMarkedOnly()
{
    if (!m_findBar->isVisible())
        openFindBar();
    m_findBar->setMarkedOnly(!m_findBar->filter().markedOnly);
}

void Form1::nextForeignEncoding()
{
    // The leading :: picks the free function; the plain name would find this method, which takes
    // no argument.
    showInEncoding(::nextForeignEncoding(songs().displayEncoding()));
}

void Form1::toggleUtf8Recognition()
{
    showInEncoding(withUtf8Toggled(songs().displayEncoding()));
}

// Opens the bar first, so that the line announcing the encoding can be seen.
void Form1::showInEncoding(DisplayEncoding shown)
{
    if (!m_findBar->isVisible())
        openFindBar();
    if (underBusyCursor([&] { return m_listView->setDisplayEncoding(shown); }) ==
        ListView1::SortOutcome::OutOfMemory)
        sortFailed(QStringLiteral("並べ替えに必要なメモリが足りません。並び順はそのままです。"));
    // Reads the encoding back from the list instead of using the argument, so the line names what
    // is really in effect after a failed sort.
    m_findBar->announce(displayEncodingLine(songs().displayEncoding()));
    showCounts();
}

// A hidden bar does not filter, whatever it still holds or sends.
void Form1::applyFilter(const RowFilter& filter)
{
    m_listView->setFilter(m_findBar->isVisible() ? filter : RowFilter());
}

void Form1::showCounts()
{
    if (!m_findBar->isVisible())
        return;
    const SongListModel& model = m_listView->songModel();
    m_findBar->showCounts(model.shownCount(), songs().recordCount(), model.markedCount());
}

// The dialog is built on first use and then kept, so databaseChanged has to tell it of later
// loads. A table source that is already set is used as it stands.
void Form1::openTableDialog()
{
    if (m_tableDialog == nullptr) {
        if (m_tableSource == nullptr)
            m_tableSource = new TableFetcher(this);
        m_tableDialog =
            new TableDialog(m_listView->songModel(), *m_history, m_dialogs, *m_tableSource, this);
        connect(m_tableDialog, &TableDialog::reviewRequested, this,
                [this](const QString& line, const std::vector<LoadIndex>& rows) {
                    // The signal passes its rows by reference, so they are copied into a shared
                    // vector that the bar can hold on to after this handler returns.
                    auto indexes = std::make_shared<std::vector<std::uint32_t>>();
                    indexes->reserve(rows.size());
                    for (const LoadIndex row : rows)
                        indexes->push_back(row.value);
                    // Comes before setReview, because applyFilter ignores the filter of a hidden
                    // bar.
                    openFindBar();
                    m_findBar->setReview(QStringLiteral("%1 (%2 曲)").arg(line).arg(rows.size()),
                                         std::move(indexes));
                });
    }
    m_tableDialog->show();
    // The dialog may already be open behind other windows, where show() alone would not bring it
    // forward.
    m_tableDialog->raise();
    m_tableDialog->activateWindow();
}

void Form1::openTable(const QString& address)
{
    openTableDialog();
    m_tableDialog->openAddress(address);
}

void Form1::continueListFromDialog()
{
    m_dialogs.showOpen(m_listOpen, this);
    if (!m_listOpen.fileName.isEmpty())
        continueList(m_listOpen.fileName);
}

void Form1::continueList(const QString& path)
{
    continueLists({path});
}

// Marks the rows named in the given list files as one undo step. All files are read before a mark
// is touched, so one unreadable file leaves the marks as they were.
void Form1::continueLists(const QStringList& paths)
{
    // Held in an optional so that the busy cursor can be ended before a message box waits for the
    // user.
    std::optional<BusyCursor> busy(std::in_place);
    ContinuedLists done;
    std::vector<SavedList> saved(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const FileResult result = readSavedList(paths[i], saved[std::size_t(i)]);
        if (!result.ok()) {
            busy.reset();
            m_dialogs.messageBox(fileMessage(result), messageStyle::warning,
                                 fixedText::programTitle, this);
            return;
        }
    }
    // Each list marks its rows; a row two lists hold is one mark. Only the
    // marks that change are the step, so that its undo leaves the marks
    // made before as they were. The rows are flagged where they are stored
    // and the flags read back in that order, so that after a sort the marks
    // are still read straight through, not a row from anywhere each time.
    std::vector<std::uint8_t> taken(songs().recordCount(), 0);
    for (const SavedList& list : saved) {
        const ListedRows listed = findListedRows(songs(), list);
        ++done.lists;
        done.records += list.recordCount;
        done.notFound += listed.notFound;
        done.cutBytes += list.cutBytes;
        // Turns a row of the current sort order into its stored position, the order in which the
        // flags are read below.
        for (const std::uint32_t row : listed.rows)
            taken[songs().storedRow(row).index] = 1;
    }
    std::vector<LoadIndex> newlyMarked;
    // For example, lists naming the stored rows 2, 5 and 5, 9, with 5 marked before, give newly
    // marked 2 and 9 and one already marked.
    for (std::size_t stored = 0; stored < taken.size(); ++stored) {
        if (taken[stored] == 0)
            continue;
        if (songs().isMarked(SongList::Stored{stored})) {
            ++done.alreadyMarked;
        } else {
            newlyMarked.push_back(LoadIndex{std::uint32_t(stored)});
            ++done.newlyMarked;
        }
    }
    // Toggling can only add marks here, since rows already marked were left out above.
    m_history->toggle(std::move(newlyMarked));
    busy.reset();
    m_dialogs.messageBox(continuedMessage(done), messageStyle::information, fixedText::programTitle,
                         this);
}

void Form1::refreshMarkedOnly()
{
    // Marked-only keeps a row unmarked there in view until the user looks
    // again; marks changed another way are shown at once.
    if (m_findBar->isVisible() && m_findBar->filter().markedOnly)
        m_listView->refreshFilter();
}

// Uses the same tests as dropEvent, so the cursor shows beforehand what a drop would take. Qt
// delivers no drop unless the drag was accepted.
void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    QString address;
    if (droppedTable(event->mimeData(), address) || !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    if (QString address; droppedTable(event->mimeData(), address)) {
        event->acceptProposedAction();
        openTable(address);
        return;
    }
    const DroppedFiles files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // A refusal stops the whole drop. Otherwise lists win over databases, and of several databases
    // the first is the one loaded.
    if (const QString refused = refusedDropMessage(files); !refused.isEmpty())
        m_dialogs.messageBox(refused, messageStyle::warning, fixedText::programTitle, this);
    else if (!files.lists.isEmpty())
        continueLists(files.lists);
    else
        loadDatabaseFile(files.databases.front());
}

void Form1::ListView1_MouseDown(int button)
{
    if (button == 2)
        showPopup(QCursor::pos());
}

void Form1::showPopup(QPoint globalPosition)
{
    m_dialogs.popup(*m_pmenu, globalPosition);
}

void Form1::filee_Click()
{
    m_dialogs.showOpen(m_cd, this);
    loadDatabaseFile(m_cd.fileName);
}

// Loads a database in place of the shown one. The new list is filled beside the old, which stays
// in use until showDatabase, so both are in memory for a while.
void Form1::loadDatabaseFile(const QString& path)
{
    m_currentFile = path;
    if (m_currentFile.isEmpty())
        return;
    SongList loaded;
    const FileResult result = readDatabase(loaded);
    if (!result.ok()) {
        // The list keeps the database it showed, and so does currentFile.
        m_dialogs.messageBox(fileMessage(result), messageStyle::warning, fixedText::programTitle,
                             this);
        m_currentFile = m_shownFile;
        return;
    }
    // Asked only now, so that a file that does not load costs no marks and
    // no question.
    if (!mayDiscardMarks()) {
        m_currentFile = m_shownFile;
        return;
    }
    // The old list must live until here: mayDiscardMarks may have just written its marked rows
    // through songs().
    showDatabase(std::move(loaded));
    sizeWindowToTwips(10000, 10000);
}

void Form1::makee_Click()
{
    writeMarkedRows();
}

// Asks for a file name and writes the marked rows there. True means the file was written;
// mayDiscardMarks relies on this to keep the marks after an empty name or a failed write.
bool Form1::writeMarkedRows()
{
    m_dialogs.showSave(m_cd2, this);
    m_listFile = m_cd2.fileName;
    if (m_listFile.isEmpty()) {
        m_dialogs.messageBox(QStringLiteral("ファイルネームが空です"), messageStyle::information,
                             QStringLiteral("警告"), this);
        return false;
    }
    const FileResult result =
        underBusyCursor([&] { return exportMarkedRows(songs(), m_listFile); });
    if (!result.ok()) {
        m_dialogs.messageBox(fileMessage(result), messageStyle::warning, fixedText::programTitle,
                             this);
        return false;
    }
    // Reached only after a successful write: from here the history counts the marks as saved, and
    // mayDiscardMarks does not ask about them.
    m_history->setClean();
    return true;
}

// Tells whether the caller may go on to drop the marks. It asks only if there are marks and they
// changed since the last written list.
bool Form1::mayDiscardMarks()
{
    const std::size_t marked = m_listView->songModel().markedCount();
    if (m_history->isClean() || marked == 0)
        return true;
    const QString prompt =
        QStringLiteral("マークした %1 曲はまだリストファイルに書き出していません。"
                       "書き出しますか？")
            .arg(marked);
    switch (m_dialogs.askUnsavedMarks(prompt, isVisible() ? this : nullptr)) {
    case UnsavedMarks::Write:
        // Choosing to write is not enough: if the save is abandoned or fails, the answer is false
        // and the marks stay.
        return writeMarkedRows();
    case UnsavedMarks::Discard:
        return true;
    case UnsavedMarks::Cancel:
        break;
    }
    return false;
}

void Form1::sett_Click()
{
    form2 dialog(*this, this);
    dialog.exec();
}

// Goes straight to End, so unlike closing the window this does not write the settings.
void Form1::endd_Click()
{
    if (mayDiscardMarks())
        End();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // After End has run, a further close event passes without the question and without writing the
    // settings again.
    if (!m_ended && !mayDiscardMarks()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_ended)
        Form_Unload();
}

void Form1::Form_Unload()
{
    const FileResult written = SettingsFile::write(settingsValues());
    if (!written.ok()) {
        fatal(fileMessage(written) + QStringLiteral("設定は保存されませんでした。"));
        // fatal has already ended the program with exit code 1; going on to End below would set
        // the code again.
        return;
    }
    End();
}

// Shared last step of every way out in this class.
void Form1::End(int exitCode)
{
    // Set before hide() and endProgram(), so that a close event they bring about finds the program
    // already ended.
    m_ended = true;
    m_exitCode = exitCode;
    m_timer1->stop();
    hide();
    m_dialogs.endProgram();
}

void Form1::fatal(const QString& message)
{
    m_dialogs.errorReport(message, isVisible() ? this : nullptr);
    End(1);
}

// Sorts by the clicked column, counted from 1 here and from 0 in setSort. The order flips on each
// click, also on a new column: with order 0, a click on column 3 calls setSort(2, 1).
void Form1::ListView1_ColumnClick(int index)
{
    const int order = m_listView->sortOrder() == 0 ? 1 : 0;
    if (underBusyCursor([&] { return m_listView->setSort(index - 1, order); }) ==
        ListView1::SortOutcome::OutOfMemory)
        sortFailed(QStringLiteral("並べ替えに必要なメモリが足りません。並び順はそのままです。"));
}

void Form1::sortFailed(const QString& message)
{
    // A sort can fail during Form_Load, before the window is shown; the message then gets no
    // parent.
    m_dialogs.messageBox(message, messageStyle::warning, fixedText::programTitle,
                         isVisible() ? this : nullptr);
}

void Form1::ListView1_ItemClick(int index)
{
    const SongListModel& model = m_listView->songModel();
    // The mark is recorded by load index, which still names the same song after a sort or a filter
    // moves the row. An item with no shown row is ignored.
    if (const std::optional<ShownRow> row = model.shownRow(ItemNumber{index}))
        markInList({model.loadIndex(*row)});
}

// Toggles marks on behalf of the list. The flag is up while the history signals its change, so the
// constructor's handler skips the refresh and a row unmarked in marked-only view does not vanish
// under the pointer.
void Form1::markInList(std::vector<LoadIndex> loadIndexes)
{
    const QScopedValueRollback<bool> inList(m_markingInList, true);
    m_history->toggle(std::move(loadIndexes));
}

void Form1::ListView1_RangeClick(int fromIndex, int toIndex)
{
    const SongListModel& model = m_listView->songModel();
    const std::optional<ShownRow> from = model.shownRow(ItemNumber{fromIndex});
    const std::optional<ShownRow> to = model.shownRow(ItemNumber{toIndex});
    // The row at the end of the range decides for the whole range: if it is unmarked, the rows
    // become marked, otherwise unmarked.
    if (from && to)
        setMarksOfShown(*from, *to, !songs().isMarked(model.listRow(*to).value));
}

void Form1::markEveryShownRow()
{
    if (!m_findBar->isVisible())
        openFindBar();
    // Counted after the bar opens, since opening applies the kept text and may leave fewer rows.
    const std::size_t shown = m_listView->songModel().shownCount();
    // With no rows shown, shown - 1 would wrap round to a huge unsigned number.
    if (shown > 0)
        setMarksOfShown(ShownRow{0}, ShownRow{shown - 1}, true);
}

void Form1::unmarkEveryShownRow()
{
    if (!m_findBar->isVisible())
        openFindBar();
    // Rows the filter hides are outside the range and keep their marks.
    const std::size_t shown = m_listView->songModel().shownCount();
    if (shown > 0)
        setMarksOfShown(ShownRow{0}, ShownRow{shown - 1}, false);
}

// The history only toggles, so loadIndexesToMark has to return just the rows whose mark differs
// from the wanted one. The whole range becomes one undo step.
void Form1::setMarksOfShown(ShownRow from, ShownRow to, bool marked)
{
    markInList(m_listView->songModel().loadIndexesToMark(from, to, marked));
}

void Form1::findTyped(const QString& text)
{
    openFindBar();
    // Set after opening, so it replaces the old text; QLineEdit leaves the cursor at the end, and
    // the next letters typed follow on.
    m_findBar->textBox().setText(text);
}

void Form1::enterResults()
{
    m_listView->enterRows();
}

void Form1::Timer1_Timer()
{
    // Every row's selection follows its mark; when nothing changed since
    // the last tick they already agree.
    if (m_listView->changeCount() == m_tickedAt)
        return;
    m_listView->songModel().selectMarked();
    // Read again after selectMarked, so that a change counted by the selecting itself does not
    // cause another pass at the next tick.
    m_tickedAt = m_listView->changeCount();
}

// A value outside 0 to 2 is refused and leaves the box as it was; the result lets the caller
// notice.
bool Form1::setState(FlagCheckBox* box, int state)
{
    if (state < 0 || state > 2)
        return false;
    box->setState(state);
    return true;
}

int Form1::saveSettings() const
{
    return m_check1->state();
}

int Form1::highlightMarked() const
{
    return m_check2->state();
}

int Form1::reopenLast() const
{
    return m_check3->state();
}

bool Form1::setSaveSettings(int state)
{
    return setState(m_check1, state);
}

// A refused value leaves m_highlightApplied unset, so Form_Load falls back to 1. The timer itself
// is switched by setTimerEnabled.
bool Form1::setHighlightMarked(int state)
{
    if (!setState(m_check2, state))
        return false;
    m_highlightApplied = true;
    return true;
}

// Switches between two ways of showing marks: the timer keeps marked rows selected, or the list
// draws them in their own style.
bool Form1::setTimerEnabled(bool enabled)
{
    if (enabled)
        m_timer1->start();
    else
        m_timer1->stop();
    // Without the highlight, marked rows are drawn in their own style.
    m_listView->setMarkedRowsStyled(!enabled);
    return true;
}

bool Form1::setReopenLast(int state)
{
    return setState(m_check3, state);
}
bool Form1::setBackColor(std::int32_t colour)
{
    return m_listView->setBackColor(colour);
}
bool Form1::setForeColor(std::int32_t colour)
{
    return m_listView->setForeColor(colour);
}
bool Form1::setFontName(const QString& name)
{
    return m_listView->setFontName(name);
}
bool Form1::setFontSize(double points)
{
    return m_listView->setFontSize(points);
}

bool Form1::setColumnWidth(int column, double pixels)
{
    // The range is checked first, so a column outside 1 to 10 does not reach the list.
    return column >= 1 && column <= 10 && m_listView->setColumnWidth1(column, pixels);
}

// Takes a path as both the stored file and the library. Form_Load opens m_storedFile if there is
// no argument; if a jukebox list is opened instead, m_libraryFile still holds this path for
// settingsValues.
bool Form1::setCurrentFile(const QString& path)
{
    m_currentFile = path;
    m_storedFile = path;
    m_libraryFile = path;
    return true;
}

// Gathers the current state for SettingsFile::write; Form_Unload calls it while the list and the
// flag boxes still exist.
SettingsValues Form1::settingsValues() const
{
    SettingsValues v;
    v.saveSettings = saveSettings();
    v.highlightMarked = highlightMarked();
    v.reopenLast = reopenLast();
    v.backColor = backColor();
    v.foreColor = foreColor();
    v.fontName = fontName();
    v.fontSize = fontSize();
    // Columns count from 1 and the array from 0, so column 10 goes to slot 9.
    for (int column = 1; column <= 10; ++column)
        v.columnWidths[std::size_t(column - 1)] = float(columnWidth(column));
    // A jukebox list opened as the database is a short visit: the next
    // start opens the library again.
    v.currentFile = isJukeboxListName(m_currentFile) ? m_libraryFile : m_currentFile;
    return v;
}
