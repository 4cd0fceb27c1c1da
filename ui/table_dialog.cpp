/*
 * Takes a difficulty table through fetching, matching and acting on it. An address or file goes to
 * the TableSource, whose answer replaces m_table. matchAgain then pairs entries with songs by text
 * on the GUI thread and starts a QThread that settles the candidates from chart files; chartsRead
 * stores the outcome in m_matches. That vector runs parallel to m_table.entries, or is empty while
 * no result is in, and its rows are load indexes. Another table, database or folder replacement
 * ends the running reader through stopReadingCharts first, so there is at most one.
 */
#include "ui/table_dialog.h"

#include "songdata/tables/chart_digest.h"
#include "songdata/tables/missing_entries.h"
#include "ui/file_message.h"
#include "ui/fixed_texts.h"
#include "ui/mark_history.h"
#include "ui/song_list_model.h"
#include "ui/table_message.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order is that of the header labels set in the constructor. Entries begins the number
// columns, which the loops run through up to ColumnCount, so a new number column belongs between
// the two.
enum LevelColumn { LevelName, Entries, Found, Ambiguous, Missing, ColumnCount };

const QString tableFilter = QStringLiteral("難易度表 (*.html *.htm *.json)|*.html;*.htm;*.json");
const QString csvFilter = QStringLiteral("CSV (*.csv)|*.csv");

// A document number other than Page and Header counts as data, so several data documents would
// share one name.
QString documentName(int document)
{
    switch (document) {
    case TableSource::Page:
        return QStringLiteral("ページ");
    case TableSource::Header:
        return QStringLiteral("ヘッダー");
    default:
        return QStringLiteral("データ");
    }
}

// Kilobytes are rounded up: 1024 bytes give 1 KB and 1025 give (1025 + 1023) / 1024 = 2 KB.
QString sizeText(qint64 bytes)
{
    return bytes < 1024 ? QStringLiteral("%1 バイト").arg(bytes)
                        : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// No button is ever the default (keyPressEvent presses the focused one).
QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press one that does not have the focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The model, history, dialog services and source are kept as references and must outlive the
// dialog. The widgets are its children, so Qt deletes them with it.
TableDialog::TableDialog(SongListModel& model, MarkHistory& history, DialogServices& dialogs,
                         TableSource& source, QWidget* parent)
    : QDialog(parent), m_model(model), m_history(history), m_dialogs(dialogs), m_source(source),
      m_address(new QLineEdit(this)), m_chooseFile(button(QStringLiteral("ファイル…"), this)),
      m_fetch(button(QStringLiteral("読み込む"), this)),
      m_cancel(button(QStringLiteral("中止"), this)), m_title(new QLabel(this)),
      m_progress(new QProgressBar(this)), m_status(new QLabel(this)), m_charts(new QLineEdit(this)),
      m_chartsProblem(new QLabel(this)), m_levels(new QTreeWidget(this)),
      m_showMatched(button(QStringLiteral("一致を表示"), this)),
      m_showCandidates(button(QStringLiteral("複数候補を表示"), this)),
      m_saveMissing(button(QStringLiteral("ない曲を CSV に保存…"), this)),
      m_mark(button(QStringLiteral("マーク"), this))
{
    setWindowTitle(QStringLiteral("難易度表"));
    m_tableFile.filter = tableFilter;
    m_missingFile.filter = csvFilter;
    m_missingFile.fileName = QStringLiteral("missing.csv");
    m_address->setPlaceholderText(QStringLiteral("難易度表のアドレス (https://…) またはファイル"));
    m_address->setAccessibleName(QStringLiteral("難易度表のアドレスまたはファイル"));
    m_charts->setPlaceholderText(QStringLiteral("譜面の場所の置き換え: D:\\BMS=/home/me/bms"));
    m_charts->setAccessibleName(QStringLiteral("譜面の場所の置き換え"));
    m_charts->setToolTip(QStringLiteral(
        "別のコンピューターから写したライブラリの譜面を、ここに書いたフォルダで読みます。"
        "「元の場所=フォルダ」を ; で区切って書けます。"));
    // The title carries the table's name and symbol, which come from the fetched document: as
    // plain text, any tags in them are shown and not rendered.
    m_title->setTextFormat(Qt::PlainText);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_chartsProblem->setTextFormat(Qt::PlainText);
    m_chartsProblem->hide();
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_cancel->setEnabled(false);

    m_levels->setColumnCount(ColumnCount);
    m_levels->setHeaderLabels({QStringLiteral("レベル"), QStringLiteral("曲数"),
                               QStringLiteral("あり"), QStringLiteral("複数候補"),
                               QStringLiteral("なし")});
    m_levels->setRootIsDecorated(false);
    m_levels->setUniformRowHeights(true);
    // With the last column not stretched, the level column alone takes the spare width and the
    // numbers stay as narrow as their contents.
    m_levels->header()->setStretchLastSection(false);
    m_levels->header()->setSectionResizeMode(LevelName, QHeaderView::Stretch);
    for (int column = Entries; column < ColumnCount; ++column)
        m_levels->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto* source_row = new QHBoxLayout;
    source_row->addWidget(m_address, 1);
    source_row->addWidget(m_chooseFile);
    source_row->addWidget(m_fetch);
    source_row->addWidget(m_cancel);
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_showMatched);
    commands->addWidget(m_showCandidates);
    commands->addWidget(m_saveMissing);
    commands->addStretch(1);
    commands->addWidget(m_mark);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source_row);
    layout->addWidget(m_title);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_charts);
    layout->addWidget(m_chartsProblem);
    layout->addWidget(m_levels, 1);
    layout->addLayout(commands);
    resize(560, 480);

    connect(m_fetch, &QPushButton::clicked, this, &TableDialog::fetchTyped);
    connect(m_address, &QLineEdit::returnPressed, this, &TableDialog::fetchTyped);
    connect(m_chooseFile, &QPushButton::clicked, this, &TableDialog::chooseFile);
    // Cancelling goes straight to the source. The dialog's own buttons and progress bar change
    // back only in fetched.
    connect(m_cancel, &QPushButton::clicked, &m_source, &TableSource::cancel);
    connect(m_charts, &QLineEdit::editingFinished, this, &TableDialog::chartsEdited);
    // This is how a level checked by the user reaches the buttons. showLevels blocks the signal
    // while it refills the list, so its callers update the buttons themselves.
    connect(m_levels, &QTreeWidget::itemChanged, this, &TableDialog::updateButtons);
    connect(m_mark, &QPushButton::clicked, this, &TableDialog::markChecked);
    connect(m_showMatched, &QPushButton::clicked, this,
            [this] { review(EntryStatus::Found, checkedLevels()); });
    connect(m_showCandidates, &QPushButton::clicked, this,
            [this] { review(EntryStatus::Ambiguous, checkedLevels()); });
    // A double click on a level shows what it matched, checked or not.
    connect(m_levels, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // While no matches are in, a double click would otherwise ask for the review of an empty
        // list.
        if (!m_matches.empty())
            review(EntryStatus::Found, {item->data(LevelName, Qt::UserRole).toString()});
    });
    connect(m_saveMissing, &QPushButton::clicked, this, &TableDialog::saveMissing);
    connect(&m_source, &TableSource::progress, this, &TableDialog::showProgress);
    connect(&m_source, &TableSource::fetched, this, &TableDialog::fetched);
    updateButtons();
}

TableDialog::~TableDialog()
{
    // The reader's function uses this dialog to send its answer, so the thread has to end before
    // the members go; destroying a QThread that still runs would also abort the program.
    stopReadingCharts();
}

// Enter presses the command that has the focus and fetches from the
// address box (its returnPressed); elsewhere it does nothing, so that Enter
// on the levels or in the chart folders never fetches the table again and
// throws the checked levels away, nor opens a file dialog.
void TableDialog::keyPressEvent(QKeyEvent* event)
{
    // Other keys keep QDialog's handling, such as Esc closing the dialog. Qt::Key_Enter is the one
    // on the keypad.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled())
        focused->click();
}

void TableDialog::openAddress(const QString& address)
{
    m_address->setText(address);
    fetchTyped();
}

void TableDialog::fetchTyped()
{
    const QString address = m_address->text().trimmed();
    if (address.isEmpty())
        return;
    // The widgets are set before the fetch starts, so that an answer given during the call would
    // find them ready and have the last word.
    m_cancel->setEnabled(true);
    m_fetch->setEnabled(false);
    // An equal minimum and maximum of 0 makes the bar a busy indicator, until showProgress learns
    // a total.
    m_progress->setRange(0, 0);
    m_progress->show();
    setStatus(QStringLiteral("読み込んでいます…"));
    m_source.fetch(address);
}

void TableDialog::chooseFile()
{
    m_dialogs.showOpen(m_tableFile, this);
    // A chosen file takes the same way as a typed address, so the box shows what was loaded and it
    // can be fetched again from there.
    if (!m_tableFile.fileName.isEmpty())
        openAddress(QDir::toNativeSeparators(m_tableFile.fileName));
}

void TableDialog::showProgress(int document, qint64 received, qint64 total)
{
    // Progress is scaled to thousandths in 64 bits before it is narrowed to int, since byte counts
    // need not fit one: 300000 of 1200000 bytes give 250. Without a known total the bar only shows
    // that work goes on.
    if (total > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(received * 1000 / total));
    } else {
        m_progress->setRange(0, 0);
    }
    setStatus(
        QStringLiteral("%1を読み込んでいます… %2").arg(documentName(document), sizeText(received)));
}

void TableDialog::fetched(const FetchedTable& result)
{
    m_cancel->setEnabled(false);
    m_fetch->setEnabled(true);
    m_progress->hide();
    if (!result.problem.ok()) {
        // The table shown before, if any, stays as it was.
        setStatus(tableMessage(result.problem));
        return;
    }
    // The old reader and matches go together with the old table: m_matches is indexed by entry,
    // and its positions would name the wrong entries of the new one.
    stopReadingCharts();
    m_table = result.table;
    m_haveTable = true;
    m_matches.clear();
    // Emptied here so that showLevels, which carries checks over by level name, finds none: a new
    // table starts with no level checked.
    m_levels->clear();
    const QString name = m_table.name.isEmpty() ? QStringLiteral("(名前のない表)") : m_table.name;
    m_title->setText(m_table.symbol.isEmpty()
                         ? QStringLiteral("%1・%2 譜面").arg(name).arg(m_table.entries.size())
                         : QStringLiteral("%1 (%2)・%3 譜面")
                               .arg(name, m_table.symbol)
                               .arg(m_table.entries.size()));
    matchAgain();
}

void TableDialog::databaseChanged()
{
    matchAgain();
}

void TableDialog::chartsEdited()
{
    // Said as the command line says a bad --charts: a part that names no
    // folder is not quietly dropped.
    QStringList unused;
    for (const QString& part : m_charts->text().split(u';', Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty() && !ChartLocations::parseRemapping(part.trimmed()))
            unused << part.trimmed();
    }
    m_chartsProblem->setText(
        unused.isEmpty()
            ? QString()
            : QStringLiteral("「%1」は「元の場所=フォルダ」の形ではないため、使いません。")
                  .arg(unused.join(QStringLiteral("」「"))));
    m_chartsProblem->setVisible(!unused.isEmpty());
    matchAgain();
}

// Splits and parses the box just as chartsEdited does, so the parts left out here are those
// reported there.
ChartLocations TableDialog::chartLocations() const
{
    ChartLocations locations;
    for (const QString& part : m_charts->text().split(u';', Qt::SkipEmptyParts)) {
        if (const auto remapping = ChartLocations::parseRemapping(part.trimmed()))
            locations.add(*remapping);
    }
    return locations;
}

void TableDialog::hideEvent(QHideEvent* event)
{
    // Closed, not minimised: the chart files are no longer read for it.
    if (!event->spontaneous() && m_chartReader != nullptr) {
        stopReadingCharts();
        m_matches.clear();
        m_matchWhenShown = true;
        showLevels();
    }
    QDialog::hideEvent(event);
}

void TableDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog already counts as visible during its show event, so matchAgain does not put the
    // work off once more.
    if (!event->spontaneous() && m_matchWhenShown)
        matchAgain();
}

void TableDialog::matchAgain()
{
    // A database change or an edit of the chart folders can come before any table was fetched.
    if (!m_haveTable)
        return;
    stopReadingCharts();
    // A closed dialog reads no chart files: a table fetched or a database
    // loaded meanwhile is matched when it opens again.
    m_matchWhenShown = !isVisible();
    if (m_matchWhenShown) {
        // The old matches cannot stay until the dialog opens: their load indexes may belong to a
        // list that has been replaced.
        m_matches.clear();
        showLevels();
        updateButtons();
        return;
    }
    // The texts are matched here, at once; the rows are then named by load
    // index, so that a sort or a mark meanwhile changes nothing of them.
    std::vector<EntryCandidates> candidates = findTextCandidates(m_table, m_model.songs());
    // findTextCandidates names list rows, and each is overwritten in place by its load index: a
    // row stored at 41 and sorted to the top changes from 0 to 41. From here on candidate.row must
    // not be used as a list row.
    for (EntryCandidates& entry : candidates) {
        for (ChartCandidate& candidate : entry.rows)
            candidate.row = m_model.loadIndex(ListRow{candidate.row}).value;
    }
    m_matches.clear();
    showLevels();
    setStatus(QStringLiteral("譜面ファイルを確かめています…"));
    const quint64 generation = ++m_matchGeneration;
    // The thread holds its own share of the flag, made anew for each run, so no run begins with
    // the stop of an earlier one.
    m_stopReading = std::make_shared<std::atomic<bool>>(false);
    // The thread gets copies of the table and the folder replacements, and the candidates by move.
    // It touches neither the model nor the widgets, which may change while it reads.
    m_chartReader =
        QThread::create([this, generation, table = m_table, candidates = std::move(candidates),
                         locations = chartLocations(), stop = m_stopReading] {
            std::vector<EntryMatch> matches = settleByCharts(
                table, candidates,
                [&locations](const QString& location, bool withSha256) {
                    return readChartDigest(locations.chartPath(location), withSha256);
                },
                stop.get());
            // A stopped run may have settled only some of the entries, so its result is not sent.
            if (stop->load())
                return;
            // Queued to the dialog's thread, where the generation is compared and m_matches is
            // written, so neither needs a lock. Queuing also keeps the reader from waiting for the
            // GUI thread while that waits for it in stopReadingCharts.
            QMetaObject::invokeMethod(
                this,
                [this, generation, matches = std::move(matches)]() mutable {
                    if (generation == m_matchGeneration)
                        chartsRead(std::move(matches));
                },
                Qt::QueuedConnection);
        });
    m_chartReader->start();
    updateButtons();
}

// Blocks until the thread has ended, which can take as long as the step it is in. An answer may
// already be queued by then: sent as generation 5, it finds 6 and is dropped. Otherwise chartsRead
// would run with m_chartReader null.
void TableDialog::stopReadingCharts()
{
    if (m_chartReader == nullptr)
        return;
    m_stopReading->store(true);
    m_chartReader->wait();
    delete m_chartReader;
    m_chartReader = nullptr;
    ++m_matchGeneration; // an answer it sent before it stopped is dropped
}

void TableDialog::chartsRead(std::vector<EntryMatch> matches)
{
    // The answer is queued from inside the thread's function, so the thread may not quite have
    // finished when it arrives, and a QThread must not be deleted while it runs.
    m_chartReader->wait();
    delete m_chartReader;
    // Cleared before updateButtons, which keeps the commands disabled as long as there is a
    // reader.
    m_chartReader = nullptr;
    m_matches = std::move(matches);
    showLevels();
    int found = 0;
    int ambiguous = 0;
    int missing = 0;
    for (const EntryMatch& match : m_matches) {
        found += match.status == EntryStatus::Found ? 1 : 0;
        ambiguous += match.status == EntryStatus::Ambiguous ? 1 : 0;
        missing += match.status == EntryStatus::Missing ? 1 : 0;
    }
    setStatus(QStringLiteral("%1 譜面のうち あり %2・複数候補 %3・なし %4")
                  .arg(m_matches.size())
                  .arg(found)
                  .arg(ambiguous)
                  .arg(missing));
    updateButtons();
}

void TableDialog::showLevels()
{
    // Read before the list is cleared, so that checks survive a new match of the same table.
    const QStringList checked = checkedLevels();
    // Without this every text and check state set below would emit itemChanged and run
    // updateButtons.
    const QSignalBlocker quiet(m_levels);
    m_levels->clear();
    const std::vector<LevelCounts> counts = countByLevel(m_table, m_matches);
    // No matches normally means that they are still to come, and the counts show "…". For a table
    // without entries an empty result is complete.
    const bool matched = !m_matches.empty() || m_table.entries.empty();
    for (const LevelCounts& level : counts) {
        auto* item = new QTreeWidgetItem(m_levels);
        item->setText(LevelName, m_table.symbol + level.level);
        // The bare level is kept beside the shown text, because entries are compared by level
        // without the table's symbol.
        item->setData(LevelName, Qt::UserRole, level.level);
        item->setCheckState(LevelName, checked.contains(level.level) ? Qt::Checked : Qt::Unchecked);
        item->setText(Entries, QString::number(level.entries));
        const auto shown = [matched](int n) {
            return matched ? QString::number(n) : QStringLiteral("…");
        };
        item->setText(Found, shown(level.found));
        item->setText(Ambiguous, shown(level.ambiguous));
        item->setText(Missing, shown(level.missing));
        for (int column = Entries; column < ColumnCount; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

QStringList TableDialog::checkedLevels() const
{
    QStringList levels;
    for (int i = 0; i < m_levels->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_levels->topLevelItem(i);
        if (item->checkState(LevelName) == Qt::Checked)
            levels << item->data(LevelName, Qt::UserRole).toString();
    }
    return levels;
}

// With the symbol "★", the levels 1 and 2 become "★1, ★2".
QString TableDialog::levelNames(const QStringList& levels) const
{
    QStringList names;
    for (const QString& level : levels)
        names << m_table.symbol + level;
    return names.join(QStringLiteral(", "));
}

void TableDialog::updateButtons()
{
    // All four commands need a finished match and at least one checked level.
    const bool ready = m_chartReader == nullptr && !m_matches.empty() && !checkedLevels().isEmpty();
    for (QPushButton* command : {m_mark, m_showMatched, m_showCandidates, m_saveMissing})
        command->setEnabled(ready);
}

void TableDialog::markChecked()
{
    const QStringList levels = checkedLevels();
    const SongList& songs = m_model.songs();
    // Whether each row, by load index, is marked now: only the marks that
    // change are the step, so that its undo leaves earlier marks alone.
    std::vector<std::uint8_t> marked(songs.recordCount(), 0);
    // isMarked takes a list row, while the matches name load indexes, so the marks are first put
    // in load order.
    for (std::size_t row = 0; row < songs.recordCount(); ++row)
        marked[m_model.loadIndex(ListRow{row}).value] = songs.isMarked(row) ? 1 : 0;
    std::vector<LoadIndex> newlyMarked;
    int ambiguous = 0;
    int found = 0;
    for (std::size_t e = 0; e < m_matches.size(); ++e) {
        if (!levels.contains(m_table.entries[e].level))
            continue;
        const EntryMatch& match = m_matches[e];
        ambiguous += match.status == EntryStatus::Ambiguous ? 1 : 0;
        if (match.status != EntryStatus::Found)
            continue;
        ++found;
        for (const std::uint32_t index : match.rows) {
            // Setting the flag also catches a row that two entries share: listed twice, it would
            // be toggled twice. An index past the list is passed over.
            if (index < marked.size() && marked[index] == 0) {
                marked[index] = 1;
                newlyMarked.push_back(LoadIndex{index});
            }
        }
    }
    // Taken before the vector is moved away. It counts rows while found counts entries: one entry
    // matching three rows, one of them already marked, gives 1 and 2.
    const std::size_t count = newlyMarked.size();
    m_history.toggle(std::move(newlyMarked));
    QString text = QStringLiteral("%1: ライブラリにある %2 譜面をマークしました "
                                  "(新たにマークした行 %3)。")
                       .arg(levelNames(levels))
                       .arg(found)
                       .arg(count);
    if (ambiguous > 0)
        text += QStringLiteral("候補が複数ある %1 譜面はマークしていません (「複数候補を表示」で"
                               "確かめられます)。")
                    .arg(ambiguous);
    setStatus(text);
}

// Only collects rows and hands them on; no mark changes. The levels are a parameter because a
// double click passes the clicked level and the buttons pass the checked ones. A row matched by
// two entries is listed twice.
void TableDialog::review(EntryStatus status, const QStringList& levels)
{
    std::vector<LoadIndex> rows;
    for (std::size_t e = 0; e < m_matches.size(); ++e) {
        if (m_matches[e].status == status && levels.contains(m_table.entries[e].level)) {
            for (const std::uint32_t index : m_matches[e].rows)
                rows.push_back(LoadIndex{index});
        }
    }
    const QString what =
        status == EntryStatus::Found ? QStringLiteral("一致") : QStringLiteral("複数候補");
    Q_EMIT reviewRequested(QStringLiteral("難易度表 %1 の%2").arg(levelNames(levels), what),
                           std::move(rows));
}

void TableDialog::saveMissing()
{
    m_dialogs.showSave(m_missingFile, this);
    const QString path = m_missingFile.fileName;
    // An empty name after the dialog is taken as no file chosen, and the status stays as it was.
    if (path.isEmpty())
        return;
    const QStringList levels = checkedLevels();
    const FileResult written = writeMissingEntries(path, m_table, m_matches, levels);
    if (!written.ok()) {
        m_dialogs.messageBox(fileMessage(written), messageStyle::warning, fixedText::programTitle,
                             this);
        return;
    }
    // Counts entries, not rows, over the same levels that were given to the writer, and only once
    // the writing has succeeded.
    int missing = 0;
    for (std::size_t e = 0; e < m_matches.size(); ++e)
        missing +=
            m_matches[e].status == EntryStatus::Missing && levels.contains(m_table.entries[e].level)
                ? 1
                : 0;
    setStatus(QStringLiteral("ない %1 譜面を「%2」に書き出しました。")
                  .arg(missing)
                  .arg(QDir::toNativeSeparators(path)));
}

void TableDialog::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString TableDialog::titleText() const
{
    return m_title->text();
}

QString TableDialog::statusText() const
{
    return m_status->text();
}

QString TableDialog::chartsProblemText() const
{
    return m_chartsProblem->text();
}
