/*
 * Drives Form1 through start-up, loading, marking, sorting, exporting and closing, then compares
 * what is left: rows, marks, selection, window size, bytes on disk and the log of dialogs. init
 * gives a test its own temporary folder as the current directory, so the relative settings name
 * and the folder listings concern that test alone. ScriptedDialogs stands in for the user: answers
 * must be queued before the command that asks, and what was shown is read from its log. The usual
 * order is settings first, then the window, Form_Load, the action and the comparison. A few tests
 * run the real Qt dialogs or the program itself.
 */
#include "settings/settings_file.h"
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "tests/settings_fixture.h"
#include "ui/form1.h"
#include "ui/input_given_while_busy.h"
#include "ui/japanese_font.h"
#include "ui/list_view.h"
#include "ui/mark_history.h"
#include "ui/outer_geometry.h"
#include "ui/qt_dialog_services.h"
#include "ui/qt_translations.h"
#include "ui/twips.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Gathers the regions a widget paints.
class PaintRecorder final : public QObject
{
public:
    // The recorder holds a reference, so the region must be declared before it and live as long as
    // the filter is installed.
    explicit PaintRecorder(QRegion& painted) : m_painted(painted) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Regions are united, so several small repaints that together cover a row count the same
        // as one large one. The event is then passed on, so the widget still paints.
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }

private:
    QRegion& m_painted;
};

class TestForm1 : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Read before init changes directory, so that cleanup can go back to it.
    QString m_startDir;
    QString m_db;    // three songs
    QString m_other; // five songs

    // Gives an absolute name inside the test's folder and creates nothing, so it also serves for
    // files that must not exist.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Titles count up while levels count down: songs(3, "main") gives main1 with level 3, main2
    // with level 2 and main3 with level 1. An ascending sort by title and one by level therefore
    // give opposite orders, which shows a sort that used the wrong column. A record takes 219
    // bytes, the number the export tests count with.
    static QByteArray songs(int n, const QString& prefix)
    {
        QByteArray all;
        for (int i = 1; i <= n; ++i)
            all += song(QStringLiteral("%1%2").arg(prefix).arg(i), n - i + 1, 100.0f + i).bytes;
        return all;
    }

    // Writes to the current directory, so init must have run, and it has to come before Form_Load,
    // which reads the file. QVERIFY returns from this helper alone: after a failed write the
    // calling test is marked as failed but runs on.
    void storeSettings(int save, int highlight, int reopen, const QString& file = QString())
    {
        QVERIFY(writeFile(SettingsFile::fileName,
                          SettingsFile::contents(savedSettings(save, highlight, reopen, file))));
    }

    // The row is a position in the present order, from 0. After a sort the same row gives another
    // song, which is what the sort tests rely on.
    static QString title(Form1& w, int row)
    {
        return w.songs().cell(std::size_t(row), cell::Title).trimmed();
    }

    // Sends a real mouse click to the viewport, so it passes through the view's own handling,
    // unlike a direct call of ListView1_ItemClick. Rows count from 0 here and from 1 there: row 1
    // is item 2. The row has to be laid out and in view, because the click goes to the centre of
    // its first cell.
    static void clickRow(Form1& w, int row, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = {})
    {
        ListView1& list = w.listView();
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), button, modifiers, rect.center());
    }

    // Asks row by row from the top, so the result is in ascending order whatever the order of
    // selecting, and can be compared with a plain list.
    static QList<int> selectedRows(Form1& w)
    {
        QList<int> rows;
        for (std::size_t i = 0; i < w.songs().recordCount(); ++i) {
            if (w.listView().isSelected(i))
                rows << int(i);
        }
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the folder of the test before, after cleanup has already
        // left it. The start directory must be read before setCurrent, or cleanup would return to
        // the temporary folder.
        m_dir = std::make_unique<QTemporaryDir>();
        m_startDir = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        m_db = path(QStringLiteral("main.sdb"));
        m_other = path(QStringLiteral("other.sdb"));
        QVERIFY(writeFile(m_db, songs(3, QStringLiteral("main"))));
        QVERIFY(writeFile(m_other, songs(5, QStringLiteral("other"))));
    }

    // Leaves the temporary folder, so that the next init reads the true start directory and the
    // old folder is no longer the current one when it is removed.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void theWindowAndItsList()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        // Attached before Form_Load, so the model's signals during the load are checked too. In
        // QtTest mode a broken model rule is a failure of the running test.
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        QCOMPARE(w.windowTitle(), QStringLiteral("ＴＯＲＶＩＮ"));
        QCOMPARE(w.listView().model()->rowCount(), 3);
        QStringList headers;
        for (int c = 0; c < 11; ++c)
            headers << w.listView().model()->headerData(c, Qt::Horizontal).toString();
        // The empty caption at index 9 belongs to the mark column. Model sections count from 0,
        // while columnWidth1 below counts from 1, so its last column, 11, is section 10.
        QCOMPARE(headers, QStringList({"曲", "ｱｰﾃｨｽﾄ", "ジャンル", "場所", "LV", "ﾗﾝｸ", "BPM", "絵",
                                       "MIDI", "", "PLAYER"}));
        QList<double> widths;
        for (int c = 1; c <= 11; ++c)
            widths << w.listView().columnWidth1(c);
        QCOMPARE(widths, QList<double>({130, 100, 100, 50, 20, 21, 25, 12, 12, 12, 0}));
        // Column 11 has width 0, and a width of 0 means a hidden column.
        QVERIFY(w.listView().isColumnHidden(10));
        QCOMPARE(w.listView().fontName(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(w.listView().fontSize(), 12.0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The list fills the whole client area, both when first shown and after a resize.
        QCOMPARE(w.listView().geometry(), w.rect());
        w.resize(300, 200);
        QCOMPARE(w.listView().geometry(), QRect(0, 0, 300, 200));
        w.hide();
    }

    void listRefusesWhatItCannotShow_data()
    {
        QTest::addColumn<QString>("what");
        // Widths, font sizes and colours share this one column. A double holds every 32-bit
        // integer exactly, so a colour survives the way through it: 0x80000005 becomes -2147483643
        // as a signed number and comes back unchanged.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("width 0") << "width" << 0.0 << true;
        QTest::newRow("width 80") << "width" << 80.0 << true;
        QTest::newRow("negative width") << "width" << -1.0 << false;
        QTest::newRow("huge width") << "width" << 1e9 << false;
        QTest::newRow("font size 9.75") << "size" << 9.75 << true;
        QTest::newRow("font size 0") << "size" << 0.0 << false;
        QTest::newRow("colour") << "colour" << double(0x00FF8000) << true;
        QTest::newRow("system colour") << "colour" << double(std::int32_t(0x80000005u)) << true;
        // One above the largest plain colour, 0x00FFFFFF. The row below has the high bit of a
        // system colour but an index that is refused.
        QTest::newRow("no colour") << "colour" << double(0x01000000) << false;
        QTest::newRow("no system colour") << "colour" << double(std::int32_t(0x800000FFu)) << false;
    }

    void listRefusesWhatItCannotShow()
    {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(bool, taken);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        ListView1& list = w.listView();
        if (what == QLatin1String("width")) {
            // Column 4 counted from 1 is section 3 of the view, and starts 50 wide. A refused
            // value must leave the old width in place, and only the accepted 0 hides the column.
            QCOMPARE(list.setColumnWidth1(4, value), taken);
            QCOMPARE(list.columnWidth1(4), taken ? value : 50.0);
            QCOMPARE(list.isColumnHidden(3), taken && value == 0);
        } else if (what == QLatin1String("size")) {
            QCOMPARE(list.setFontSize(value), taken);
            QCOMPARE(list.fontSize(), taken ? value : 12.0);
        } else {
            // The starting colour is read, not assumed, so a refused value is compared with
            // whatever the list had before.
            const std::int32_t before = list.backColor();
            QCOMPARE(list.setBackColor(std::int32_t(qint64(value))), taken);
            QCOMPARE(list.backColor(), taken ? std::int32_t(qint64(value)) : before);
        }
    }

    void startWithADatabase()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        QVERIFY(!w.ended());
        QVERIFY(dialogs.log.isEmpty());
        QCOMPARE(w.songs().recordCount(), std::size_t(3));
        QCOMPARE(w.songs().markedCount(), std::size_t(0));
        QCOMPARE(w.currentFile(), m_db);
        // A twip is 1/1440 inch, so at 96 pixels per inch 10000 twips are 10000 × 96 / 1440, about
        // 667 pixels. The expected value goes through the same conversion as the window, so the
        // test holds at other resolutions.
        QCOMPARE(w.width(), twipsToPixels(10000, w));
        QCOMPARE(w.height(), twipsToPixels(10000, w));
        // No settings file: the highlight runs, and its flag says so.
        QVERIFY(w.timer().isActive());
        QCOMPARE(w.highlightMarked(), 1);
        // Loading alone must not create a settings file.
        QVERIFY(!QFileInfo::exists(SettingsFile::fileName));
    }

    void startWithoutADatabaseEndsOnCancel()
    {
        // Saving is switched on here, and still the file must keep its bytes: a start that ends
        // without a database writes no settings.
        storeSettings(1, 0, 0);
        const QByteArray before = readFile(SettingsFile::fileName);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(QString());
        // No answer was queued, which the window sees as a cancelled dialog. The start then ends
        // with exit code 0, in contrast to the code 1 of a file that fails to load.
        QCOMPARE(dialogs.log, QStringList({"open:", "end"}));
        QVERIFY(w.ended());
        QCOMPARE(w.exitCode(), 0);
        QVERIFY(!w.isVisible());
        QCOMPARE(readFile(SettingsFile::fileName), before);
        QVERIFY(!w.timer().isActive());
    }

    void startUpTrap_data()
    {
        QTest::addColumn<bool>("settings");  // a complete "option.ini"
        QTest::addColumn<QString>("stored"); // its path, reopenLast 1
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("answers"); // of the Open dialog
        QTest::addColumn<QString>("shown");       // empty: fatal
        QTest::addColumn<int>("opens");
        // Rows with a bad name differ in how many chances they give. Without settings the first
        // failure is fatal, as an argument (no dialog) or as a choice (one dialog). With settings,
        // a bad choice is asked for again once, and the second failure ends the program.
        QTest::newRow("first run, not loadable: fatal at once")
            << false << QString() << "@missing" << QStringList{} << QString() << 0;
        QTest::newRow("no path stored, bad choice, then a good one")
            << true << QString() << QString() << QStringList{"@missing", "@db"} << "@db" << 2;
        QTest::newRow("no path stored, two bad choices: fatal")
            << true << QString() << QString() << QStringList{"@missing", "@missing"} << QString()
            << 2;
        // A stored path that fails does not use up the chance: the dialog opens once and its
        // choice is loaded without an error.
        QTest::newRow("stored path gone: asked instead")
            << true << "@missing" << QString() << QStringList{"@other"} << "@other" << 1;
        QTest::newRow("stored path loads")
            << true << "@other" << QString() << QStringList{} << "@other" << 0;
        QTest::newRow("argument wins over the stored path") << true << "@other"
                                                            << "@db" << QStringList{} << "@db" << 0;
        // An argument that fails is not replaced by a dialog even with settings present: zero
        // dialogs and one error.
        QTest::newRow("bad argument is taken again: fatal")
            << true << QString() << "@missing" << QStringList{} << QString() << 0;
        QTest::newRow("no settings, chosen database loads")
            << false << QString() << QString() << QStringList{"@db"} << "@db" << 1;
        QTest::newRow("no settings, chosen database fails: fatal")
            << false << QString() << QString() << QStringList{"@missing"} << QString() << 1;
    }

    void startUpTrap()
    {
        QFETCH(bool, settings);
        QFETCH(QString, stored);
        QFETCH(QString, argument);
        QFETCH(QStringList, answers);
        QFETCH(QString, shown);
        QFETCH(int, opens);
        // QTest calls the data function before init, when this test's folder does not exist yet.
        // The rows therefore hold marks such as "@db", and the real paths are put in here.
        const auto resolve = [this](const QString& name) {
            if (name == QLatin1String("@db"))
                return m_db;
            if (name == QLatin1String("@other"))
                return m_other;
            if (name == QLatin1String("@missing")) {
                // A name that cannot be loaded: a folder.
                const QString folder = path(QStringLiteral("x.sdb"));
                // The folder bears a database's name and exists, so the start goes past the check
                // for a missing file and fails at loading. It is made only in rows that use
                // "@missing".
                QDir().mkpath(folder);
                return folder;
            }
            return name;
        };
        if (settings)
            storeSettings(0, 1, 1, resolve(stored));
        ScriptedDialogs dialogs;
        // Answers are taken in the order they are queued: with "@missing", "@db" the first dialog
        // returns the folder and the second the good database.
        for (const QString& a : answers)
            dialogs.openAnswers.push_back(resolve(a));
        Form1 w(dialogs);
        w.Form_Load(resolve(argument));
        QCOMPARE(dialogs.count(QStringLiteral("open:")), opens);
        if (shown.isEmpty()) {
            QVERIFY(w.ended());
            QCOMPARE(w.exitCode(), 1);
            QCOMPARE(dialogs.count(QStringLiteral("error:")), 1);
            // The fatal message has to name the file that failed, whether it came from the
            // argument or from the dialog.
            QVERIFY(dialogs.log.filter(QStringLiteral("error:"))
                        .first()
                        .contains(QStringLiteral("x.sdb")));
            return;
        }
        QVERIFY(!w.ended());
        QCOMPARE(w.currentFile(), resolve(shown));
        QCOMPARE(dialogs.count(QStringLiteral("error:")), 0);
    }

    // A name that names no file is said to be missing and the Open dialog
    // chooses instead; no empty database is made of it.
    void aNameThatNamesNoFile_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("answers"); // of the Open dialog
        QTest::addColumn<QString>("shown");       // empty: ended without a window
        QTest::addColumn<int>("missing");         // messages that a file is not found
        // The difference from startUpTrap is that nothing exists under the name. That is a message
        // and a dialog, not an error, and it holds on the first run without settings as well.
        QTest::newRow("argument, another chosen")
            << true << QString() << "@typo" << QStringList{"@db"} << "@db" << 1;
        QTest::newRow("argument, first run")
            << false << QString() << "@typo" << QStringList{"@db"} << "@db" << 1;
        // The name is reported as missing first, then the cancelled dialog ends the program with
        // exit code 0.
        QTest::newRow("argument, dialog cancelled")
            << true << QString() << "@typo" << QStringList{} << QString() << 1;
        // Both files exist in the current folder, but the argument is taken as one name, "main.sdb
        // other.sdb", and no file is called that. So one message appears, not two, and neither
        // file is opened by itself.
        QTest::newRow("two names in one argument")
            << true << QString() << "main.sdb other.sdb" << QStringList{"@other"} << "@other" << 1;
        QTest::newRow("stored path, library moved")
            << true << "@typo" << QString() << QStringList{"@other"} << "@other" << 1;
        QTest::newRow("argument in a folder that does not exist")
            << false << QString() << "@gone" << QStringList{"@db"} << "@db" << 1;
        QTest::newRow("two absolute names in one argument")
            << false << QString() << "@db @other" << QStringList{"@other"} << "@other" << 1;
        QTest::newRow("stored path, library folder moved")
            << true << "@gone" << QString() << QStringList{"@other"} << "@other" << 1;
        // Neither an argument nor a stored path: the first choice in the dialog is the missing
        // name, which brings one message and the dialog again.
        QTest::newRow("chosen twice, the second exists")
            << false << QString() << QString() << QStringList{"@typo", "@db"} << "@db" << 1;
    }

    void aNameThatNamesNoFile()
    {
        QFETCH(bool, settings);
        QFETCH(QString, stored);
        QFETCH(QString, argument);
        QFETCH(QStringList, answers);
        QFETCH(QString, shown);
        QFETCH(int, missing);
        // Takes a copy because replace changes the string in place. It replaces inside the text
        // instead of comparing the whole, so "@db @other" becomes two absolute paths joined by a
        // space.
        const auto resolve = [this](QString name) {
            return name.replace(QLatin1String("@db"), m_db)
                .replace(QLatin1String("@other"), m_other)
                .replace(QLatin1String("@typo"), path(QStringLiteral("typo.sdb")))
                .replace(QLatin1String("@gone"), path(QStringLiteral("gone/x.sdb")));
        };
        if (settings)
            storeSettings(0, 1, 1, resolve(stored));
        // Listed after the settings file is written, so that file is part of the starting state.
        // The same listing after Form_Load shows that no empty database or folder was made for the
        // missing name.
        const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ScriptedDialogs dialogs;
        for (const QString& a : answers)
            dialogs.openAnswers.push_back(resolve(a));
        Form1 w(dialogs);
        w.Form_Load(resolve(argument));
        QCOMPARE(dialogs.log.filter(QStringLiteral("が見つかりません。")).size(), missing);
        QCOMPARE(dialogs.count(QStringLiteral("error:")), 0);
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (shown.isEmpty()) {
            // Exit code 0: giving up after a missing name is the user's decision and not a
            // failure.
            QVERIFY(w.ended());
            QCOMPARE(w.exitCode(), 0);
            return;
        }
        QVERIFY(!w.ended());
        QCOMPARE(w.currentFile(), resolve(shown));
    }

    // The remembered path is the library: a jukebox list opened as the
    // database (the desktop entry opens both) does not take its place.
    void aJukeboxListIsNotRemembered_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("reloads");
        QTest::addColumn<QString>("remembered");
        // The stored library stays, although the list is the file the window has open when it
        // closes. The next row shows that the suffix is recognised in capitals too.
        QTest::newRow("a list from the desktop") << "@db"
                                                 << "@list" << QStringList{} << "@db";
        QTest::newRow("a list named in capitals") << "@db"
                                                  << "@LIST" << QStringList{} << "@db";
        // Once a real database is opened after the list, that one is remembered. In the reverse
        // order, one row further down, the list leaves the database in place.
        QTest::newRow("a list, then another database")
            << "@db"
            << "@list" << QStringList{"@other"} << "@other";
        QTest::newRow("a database, then a list") << "@db"
                                                 << "@other" << QStringList{"@list"} << "@other";
        QTest::newRow("a database from the desktop") << "@db"
                                                     << "@other" << QStringList{} << "@other";
        QTest::newRow("a list, no library yet") << ""
                                                << "@list" << QStringList{} << "";
        // An empty answer is a cancelled dialog. Cancelling a reload clears the current file, as
        // the reload test shows, and the settings then store an empty path, even though "@db" was
        // stored at the start.
        QTest::newRow("a list, then a cancelled reload") << "@db"
                                                         << "@list" << QStringList{""} << "";
    }

    void aJukeboxListIsNotRemembered()
    {
        QFETCH(QString, stored);
        QFETCH(QString, argument);
        QFETCH(QStringList, reloads);
        QFETCH(QString, remembered);
        // The contents are ordinary song records, so the lists load like a database; the suffix
        // alone tells them apart.
        QVERIFY(writeFile(path(QStringLiteral("picks.zjl")), songs(2, QStringLiteral("p"))));
        QVERIFY(writeFile(path(QStringLiteral("PICKS.ZJL")), songs(2, QStringLiteral("p"))));
        const auto resolve = [this](const QString& name) {
            if (name == QLatin1String("@db"))
                return m_db;
            if (name == QLatin1String("@other"))
                return m_other;
            if (name == QLatin1String("@list"))
                return path(QStringLiteral("picks.zjl"));
            if (name == QLatin1String("@LIST"))
                return path(QStringLiteral("PICKS.ZJL"));
            return name;
        };
        storeSettings(1, 1, 1, resolve(stored));
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(resolve(argument));
        for (const QString& reload : reloads) {
            // The queue is set anew for each reload, so each one gets exactly one answer.
            dialogs.openAnswers = {resolve(reload)};
            w.filee_Click();
        }
        w.close();
        QVERIFY(w.ended());
        // The whole file is compared with one built from the same flags and the expected path. A
        // change to another setting fails as well as a wrong path does.
        QCOMPARE(readFile(SettingsFile::fileName),
                 SettingsFile::contents(savedSettings(1, 1, 1, resolve(remembered))));
    }

    void storedFlagsDriveTheTimer_data()
    {
        QTest::addColumn<int>("highlight");
        QTest::addColumn<bool>("running");
        QTest::newRow("off") << 0 << false;
        QTest::newRow("on") << 1 << true;
        // The grayed state counts as on for the highlight, and the flag must stay 2 instead of
        // being turned into 1. For saving it is the other way round: exitAndClose expects nothing
        // to be written at 2.
        QTest::newRow("grayed") << 2 << true;
    }

    void storedFlagsDriveTheTimer()
    {
        QFETCH(int, highlight);
        QFETCH(bool, running);
        storeSettings(1, highlight, 0);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        QCOMPARE(w.timer().isActive(), running);
        QCOMPARE(w.highlightMarked(), highlight);
        QCOMPARE(w.saveSettings(), 1);
    }

    void popupOnTheRightButtonOnly()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickRow(w, 0, Qt::LeftButton);
        clickRow(w, 1, Qt::MiddleButton);
        QCOMPARE(dialogs.count(QStringLiteral("popup")), 0);
        // The right click opens the menu and must not mark the row: row 2 still reads "off" below.
        // No choice is queued at this point, so the menu closes without a command.
        clickRow(w, 2, Qt::RightButton);
        QCOMPARE(dialogs.count(QStringLiteral("popup")), 1);
        QCOMPARE(dialogs.lastPopupItems,
                 QStringList({"違うﾌｧｲﾙ読み込み", "ﾘｽﾄﾌｧｲﾙ作成", "-", "設定", "-", "終了"}));
        QCOMPARE(w.songs().cell(2, cell::Mark), QStringLiteral("off"));
        // The scripted menu picks an entry by its caption. The exit command then asks about the
        // mark on row 0, so an answer has to be queued as well; without it the window would stay
        // open.
        dialogs.popupChoices.push_back(QStringLiteral("終了"));
        dialogs.unsavedAnswers = {UnsavedMarks::Discard}; // the left click marked row 0
        QTest::mouseClick(w.listView().viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(w.ended());
    }

    void popupFromTheHeadersAndTheKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("atTheRow"); // else at the pointer
        QTest::newRow("right click on a header") << "header right" << true << false;
        QTest::newRow("right click on the mark header") << "mark header right" << true << false;
        QTest::newRow("left click on a header") << "header left" << false << false;
        QTest::newRow("middle click on a header") << "header middle" << false << false;
        QTest::newRow("Menu key") << "Menu" << true << true;
        QTest::newRow("Shift+F10") << "Shift+F10" << true << true;
        QTest::newRow("F10") << "F10" << false << false;
        QTest::newRow("Ctrl+F10") << "Ctrl+F10" << false << false;
    }

    void popupFromTheHeadersAndTheKeys()
    {
        QFETCH(QString, action);
        QFETCH(bool, opens);
        QFETCH(bool, atTheRow);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListView1& list = w.listView();
        list.setCurrentIndex(list.model()->index(2, 0));
        list.setFocus();
        QHeaderView* header = list.header();
        // Section 9 is the mark column and section 1 an ordinary one. Both must open the same
        // menu.
        const int section = action.startsWith(QLatin1String("mark")) ? 9 : 1;
        const QPoint onHeader(header->sectionViewportPosition(section) + 3, 5);
        const std::uint64_t marksBefore = w.songs().markedCount();
        // Tested by its ending, so that "header right" and "mark header right" share this branch.
        // Actions that match none of the three are key texts such as "Shift+F10" and go to the
        // list as a key sequence.
        if (action.endsWith(QLatin1String("right")))
            QTest::mouseClick(header->viewport(), Qt::RightButton, {}, onHeader);
        else if (action == QLatin1String("header left"))
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onHeader);
        else if (action == QLatin1String("header middle"))
            QTest::mouseClick(header->viewport(), Qt::MiddleButton, {}, onHeader);
        else
            QTest::keySequence(&list, QKeySequence(action));
        QCOMPARE(dialogs.count(QStringLiteral("popup")), opens ? 1 : 0);
        // No way of asking for the menu may change a mark, not even one on the header of the mark
        // column.
        QCOMPARE(w.songs().markedCount(), marksBefore);
        if (atTheRow) {
            const QRect row = list.visualRect(list.model()->index(2, 0));
            // From the keyboard the menu opens at the lower left corner of the current row, here
            // row 2, in screen coordinates, because the pointer may be anywhere.
            QCOMPARE(dialogs.lastPopupAt, list.viewport()->mapToGlobal(QPoint(0, row.bottom())));
        }
    }

    void popupFromTheScrollBars_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right on the vertical bar") << true << Qt::RightButton << true;
        QTest::newRow("right on the horizontal bar") << false << Qt::RightButton << true;
        QTest::newRow("left on the vertical bar") << true << Qt::LeftButton << false;
        QTest::newRow("middle on the horizontal bar") << false << Qt::MiddleButton << false;
    }

    // The scroll bar's own menu would wait in its loop: a timer closes it
    // and says it was there.
    void popupFromTheScrollBars()
    {
        QFETCH(bool, vertical);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, opens);
        QByteArray records;
        // 200 rows do not fit into a height of 200 pixels, and the columns, 482 pixels wide in
        // all, do not fit into 120. Both scroll bars are therefore needed.
        for (int i = 0; i < 200; ++i)
            records += song(QStringLiteral("曲 %1").arg(i)).bytes;
        const QString db = path(QStringLiteral("long.sdb"));
        QVERIFY(writeFile(db, records));
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(120, 200);
        ListView1& list = w.listView();
        QScrollBar* bar = vertical ? list.verticalScrollBar() : list.horizontalScrollBar();
        // The bars appear when the view has been laid out again after the resize, so this waits
        // for them.
        QTRY_VERIFY(bar->isVisible());
        const int valueBefore = bar->value();
        const QPoint at = bar->rect().center();
        QTest::mouseClick(bar, button, {}, at);
        QCOMPARE(dialogs.count(QStringLiteral("popup")), opens ? 1 : 0);

        // QTest's click sends only the press and the release. The context menu request that a
        // window system adds to a right click is sent by hand further down, and this flag notes
        // whether the scroll bar answered it with its own menu.
        bool ownMenu = false;
        QTimer closer;
        // A menu opened by the request runs its own event loop inside sendEvent. This timer fires
        // in that loop, closes the menu and lets the test go on, where it would otherwise hang.
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                ownMenu = true;
                menu->close();
            }
        });
        closer.start(50);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &request);
        QVERIFY(!ownMenu);
        // Still the count from before the request: the click already opened the program's menu,
        // and the request that follows it must not open a second one.
        QCOMPARE(dialogs.count(QStringLiteral("popup")), opens ? 1 : 0);
        // Compared for the right button alone, since the other buttons may move the bar as part of
        // their normal work.
        if (button == Qt::RightButton)
            QCOMPARE(bar->value(), valueBefore);
    }

    void sizedByTheOuterEdge()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize outer(twipsToPixels(10000, w), twipsToPixels(10000, w));
        // The frame is known only once the window is shown; the size follows it.
        QTRY_COMPARE(w.frameGeometry().size(), outer);
        // Shows that the frame has a thickness here; without one, the comparison above would pass
        // for a window sized by its inner area too.
        QVERIFY(w.size() != outer);
        QCOMPARE(w.listView().geometry(), w.rect());

        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        // A reload brings a maximized window back to its starting size. Nothing is marked, so the
        // reload goes through without a question.
        dialogs.openAnswers = {m_other};
        w.filee_Click();
        QTRY_VERIFY(!w.isMaximized());
        QTRY_COMPARE(w.frameGeometry().size(), outer);
        QVERIFY(availableArea(w).contains(w.frameGeometry()));
    }

    void outerEdgeKeptInside_data()
    {
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("kept");
        // Usable heights run from 30 up to 730. An oversized rectangle is cut to the area first
        // and then moved, so "too tall" goes from 1334 high at 40 to 700 high at 30.
        const QRect area(0, 30, 1000, 700); // a task bar above
        QTest::newRow("inside") << QRect(10, 40, 667, 667) << QRect(10, 40, 667, 667);
        QTest::newRow("too tall") << QRect(10, 40, 667, 1334) << QRect(10, 30, 667, 700);
        QTest::newRow("too wide and tall") << QRect(0, 0, 1334, 1334) << QRect(0, 30, 1000, 700);
        QTest::newRow("under the task bar") << QRect(5, 0, 200, 100) << QRect(5, 30, 200, 100);
        // The right edge would be at 900 + 200 = 1100, which is 100 beyond the area, so the left
        // edge moves from 900 to 800. In the next row the bottom would be at 800 against 730, so
        // the top moves from 700 to 630. The size stays in both.
        QTest::newRow("off the right") << QRect(900, 100, 200, 100) << QRect(800, 100, 200, 100);
        QTest::newRow("off the bottom") << QRect(0, 700, 200, 100) << QRect(0, 630, 200, 100);
        QTest::newRow("off the left") << QRect(-50, 100, 200, 100) << QRect(0, 100, 200, 100);
    }

    void outerEdgeKeptInside()
    {
        QFETCH(QRect, outer);
        QFETCH(QRect, kept);
        QCOMPARE(keptInside(outer, QRect(0, 30, 1000, 700)), kept);
    }

    void reload()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        // Item 2 is marked so that the reload has something to lose. The answer Discard is queued
        // for the question this raises.
        w.ListView1_ItemClick(2);
        w.resize(200, 150);

        dialogs.openAnswers = {m_other};
        dialogs.unsavedAnswers = {UnsavedMarks::Discard};
        w.filee_Click();
        QCOMPARE(w.songs().recordCount(), std::size_t(5));
        QCOMPARE(w.songs().markedCount(), std::size_t(0));
        QCOMPARE(w.width(), twipsToPixels(10000, w));
        QCOMPARE(w.currentFile(), m_other);

        w.ListView1_ItemClick(1);
        // The folder does not exist, so the reload fails. Rows, the new mark and the current file
        // must be what they were, and the program goes on: after the start a failed load is not
        // fatal.
        dialogs.openAnswers = {path(QStringLiteral("gone/x.sdb"))};
        w.filee_Click();
        QCOMPARE(w.songs().recordCount(), std::size_t(5));
        QCOMPARE(w.songs().markedCount(), std::size_t(1));
        QCOMPARE(w.currentFile(), m_other);
        QVERIFY(dialogs.log.last().contains(QStringLiteral("x.sdb")));
        QVERIFY(!w.ended());

        // The queue is empty, so the dialog counts as cancelled. The songs stay in the list, but
        // the current file becomes empty.
        w.filee_Click(); // cancelled
        QCOMPARE(w.songs().recordCount(), std::size_t(5));
        QCOMPARE(w.currentFile(), QString());
    }

    void exportCommand()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        // Marked in the order 3, 1 on purpose: the file below holds main1 first and main3 second,
        // so the export follows the order of the list and not that of marking.
        w.ListView1_ItemClick(3);
        w.ListView1_ItemClick(1);
        const QString out = path(QStringLiteral("list.zjl"));
        dialogs.saveAnswers = {out};
        w.makee_Click();
        QCOMPARE(dialogs.log.last(), QStringLiteral("save:JukeList.zjl"));
        QCOMPARE(w.listFile(), out);
        const QByteArray written = readFile(out);
        // Two records of 219 bytes with nothing before or between them, so the second title starts
        // at byte 219.
        QCOMPARE(written.size(), 2 * 219);
        QVERIFY(written.startsWith("main1"));
        QCOMPARE(written.mid(219, 5), QByteArray("main3"));

        w.makee_Click(); // cancelled
        // The dialog proposes the name used last. Cancelling clears the remembered name and gives
        // a message; the file already written keeps its 438 bytes.
        QCOMPARE(dialogs.log.mid(dialogs.log.size() - 2),
                 QStringList({QStringLiteral("save:") + out,
                              QStringLiteral("message:64:警告:ファイルネームが空です")}));
        QCOMPARE(w.listFile(), QString());
        QCOMPARE(readFile(out).size(), 2 * 219);

        dialogs.saveAnswers = {path(QStringLiteral("gone/list.zjl"))};
        w.makee_Click();
        // The proposed name is empty now, because the cancelled export before it cleared it.
        QCOMPARE(dialogs.log.at(dialogs.log.size() - 2), QStringLiteral("save:"));
        QVERIFY(dialogs.log.last().contains(QStringLiteral("list.zjl")));
        QVERIFY(!w.ended());
    }

    // Marks that no jukebox list holds are not lost without a question:
    // write them (the Save dialog of ﾘｽﾄﾌｧｲﾙ作成), discard them or cancel.
    void unsavedMarksAreAskedFor_data()
    {
        QTest::addColumn<QString>("action"); // reload, drop, exit, close
        QTest::addColumn<QString>("before"); // what changed the marks
        QTest::addColumn<QString>("answer"); // write, write-cancel, discard, cancel
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("goesOn");
        const QStringList actions{"reload", "drop", "exit", "close"};
        // The 11 cases below are repeated for all four ways of losing the marks, which makes 44
        // rows. An answer of "cancel" in a row that is not asked is a check too: a question that
        // came up by mistake would stop the action.
        for (const QString& a : actions) {
            // Puts the action before the case name, so that row names stay distinct. It returns
            // the row's address, and the uses below dereference it to stream the values in.
            const auto row = [&a](const char* name) {
                return &QTest::newRow(qPrintable(a + QStringLiteral(", ") + QLatin1String(name)));
            };
            *row("nothing marked") << a << ""
                                   << "cancel" << false << true;
            *row("marked, discard") << a << "click"
                                    << "discard" << true << true;
            *row("marked, cancel") << a << "click"
                                   << "cancel" << true << false;
            *row("marked, written") << a << "click"
                                    << "write" << true << true;
            *row("marked, Save dialog cancelled") << a << "click"
                                                  << "write-cancel" << true << false;
            *row("marked and undone") << a << "click undo"
                                      << "cancel" << false << true;
            *row("marked, then exported") << a << "click export"
                                          << "cancel" << false << true;
            *row("marked, exported, marked again") << a << "click export click"
                                                   << "cancel" << true << false;
            // Marks put back as they were written are not asked for,
            // whichever way they went there.
            *row("marked, exported, another marked and unmarked")
                << a << "click export click unclick"
                << "cancel" << false << true;
            *row("marked, exported, unmarked and marked again") << a << "click export unclick click"
                                                                << "cancel" << false << true;
            *row("marked by a saved list") << a << "continue"
                                           << "cancel" << true << false;
        }
        // The chosen file is checked before the marks are asked about: nobody has to decide about
        // marks for a reload that cannot happen.
        QTest::newRow("reload of a missing folder: nothing to ask") << "reload-bad"
                                                                    << "click"
                                                                    << "cancel" << false << false;
    }

    void unsavedMarksAreAskedFor()
    {
        QFETCH(QString, action);
        QFETCH(QString, before);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, goesOn);
        // Saving and the highlight are both off, so closing writes no settings and no tick changes
        // the selection meanwhile.
        storeSettings(0, 0, 0);
        const QString written = path(QStringLiteral("picked.zjl"));
        const QString saved = path(QStringLiteral("saved.zjl"));
        // A list with one record, main1, which the "continue" step uses to mark that song.
        QVERIFY(writeFile(saved, songs(3, QStringLiteral("main")).left(219)));
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString& step : before.split(u' ', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("click")) {
                // Clicks the item after those marked so far, so the marked items are 1 up to the
                // count. "unclick" clicks the last of them again. Traced for "click export click
                // unclick": item 1 is marked and written, item 2 is marked and unmarked, and the
                // marks equal the written ones.
                w.ListView1_ItemClick(int(w.songs().markedCount()) + 1);
            } else if (step == QLatin1String("unclick")) {
                w.ListView1_ItemClick(int(w.songs().markedCount()));
            } else if (step == QLatin1String("undo")) {
                w.markHistory().undo();
            } else if (step == QLatin1String("continue")) {
                w.continueList(saved);
            } else {
                // The remaining step, "export". It writes to a file of its own, so that picked.zjl
                // exists later only if the question itself led to a write.
                dialogs.saveAnswers = {path(QStringLiteral("before.zjl"))};
                w.makee_Click();
            }
        }
        // Taken before the action, since a reload clears the marks. The log is emptied next, so
        // the counts below leave out what the steps showed.
        const std::size_t marked = w.songs().markedCount();
        dialogs.log.clear();
        if (answer == QLatin1String("write")) {
            // The question and the Save dialog that follows it have separate queues.
            // "write-cancel" fills the first alone, so the Save dialog is cancelled and the action
            // must stop. For "cancel" nothing is queued, which counts as Cancel.
            dialogs.unsavedAnswers = {UnsavedMarks::Write};
            dialogs.saveAnswers = {written};
        } else if (answer == QLatin1String("write-cancel")) {
            dialogs.unsavedAnswers = {UnsavedMarks::Write};
        } else if (answer == QLatin1String("discard")) {
            dialogs.unsavedAnswers = {UnsavedMarks::Discard};
        }
        if (action.startsWith(QLatin1String("reload"))) {
            dialogs.openAnswers = {action == QLatin1String("reload") ? m_other
                                                                     : path("gone/x.sdb")};
            w.filee_Click();
        } else if (action == QLatin1String("drop")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(m_other)});
            // Qt hands a drop to the widget that accepted the drag, so the enter event has to be
            // delivered first. Both are sent, not posted, so they are handled before the next line
            // and may live on the stack.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&w, &enter);
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&w, &dropped);
        } else if (action == QLatin1String("exit")) {
            w.endd_Click();
        } else {
            w.close();
        }
        QCOMPARE(dialogs.count(QStringLiteral("ask:")), asked ? 1 : 0);
        if (asked)
            QCOMPARE(dialogs.log.filter(QStringLiteral("ask:")).first(),
                     QStringLiteral("ask:マークした %1 曲はまだリストファイルに書き出していません。"
                                    "書き出しますか？")
                         .arg(marked));
        // The list file may exist only where the question was asked and answered with writing; its
        // size is then 219 bytes for each marked song.
        QCOMPARE(QFileInfo::exists(written), answer == QLatin1String("write") && asked);
        if (answer == QLatin1String("write") && asked)
            QCOMPARE(readFile(written).size(), qsizetype(marked * 219));
        const bool reload = action == QLatin1String("reload") || action == QLatin1String("drop");
        if (reload || action == QLatin1String("reload-bad")) {
            // Five rows mean the other database was loaded, three that the first one stayed. In
            // the second case the marks and the current file must have stayed as well.
            QCOMPARE(w.songs().recordCount(), std::size_t(goesOn ? 5 : 3));
            QCOMPARE(w.currentFile(), goesOn ? m_other : m_db);
            QCOMPARE(w.songs().markedCount(), goesOn ? 0 : marked);
            QVERIFY(!w.ended());
        } else {
            // For exit and close, going on means that the program has ended and the window is
            // hidden. A stopped action leaves the window open with its marks.
            QCOMPARE(w.ended(), goesOn);
            QCOMPARE(w.isVisible(), !goesOn);
            if (!goesOn)
                QCOMPARE(w.songs().markedCount(), marked);
        }
    }

    void fileFailuresAreOneJapaneseSentence_data()
    {
        QTest::addColumn<bool>("reload"); // else the export
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("says");
        QTest::newRow("reload, folder missing")
            << true << "gone/x.sdb" << QStringLiteral("フォルダが見つかりません");
        // The %1 is replaced by the full path in the test, since the folder is not known when the
        // rows are made.
        QTest::newRow("reload, no such file")
            << true << "typo.sdb" << QStringLiteral("「%1」が見つかりません。");
        QTest::newRow("reload, a folder") << true << "folder" << QStringLiteral("フォルダです");
        // Opening a pipe for reading normally waits until a program writes to it, so a window that
        // simply opened the file would hang here instead of giving the message.
        QTest::newRow("reload, a pipe")
            << true << "pipe" << QStringLiteral("通常のファイルではない");
        QTest::newRow("reload, a garbled name")
            << true << "caf\uFFFD.sdb" << QStringLiteral("使えない文字");
        QTest::newRow("export, folder missing")
            << false << "gone/list.zjl" << QStringLiteral("フォルダが見つかりません");
        // A pipe without a reader blocks an ordinary open for writing too. The failure has to come
        // back as a message at once.
        QTest::newRow("export, a pipe nobody reads")
            << false << "pipe" << QStringLiteral("読み出すプログラムのないパイプ");
        QTest::newRow("export, a garbled name")
            << false << "caf\uFFFD.zjl" << QStringLiteral("使えない文字");
        QTest::newRow("export, a read-only file")
            << false << "@read-only" << QStringLiteral("書き込む権限がありません");
        QTest::newRow("export, a full disk")
            << false << "@full" << QStringLiteral("ディスクがいっぱい");
    }

    void fileFailuresAreOneJapaneseSentence()
    {
        QFETCH(bool, reload);
        QFETCH(QString, target);
        QFETCH(QString, says);
        // The last two cases need opposite rights: root may write to a file without write
        // permission, and only a privileged user may create a device. So one of the two is skipped
        // in every run.
        const bool root = ::geteuid() == 0;
        if (target == QLatin1String("@read-only") && root)
            QSKIP("running as root: a read-only file is still writable");
        if (target == QLatin1String("@full") && !root)
            QSKIP("needs root: a full device");
        // Folder and pipe are made for every row, so they are in the listing taken below and do
        // not count as files the window created.
        QVERIFY(QDir().mkdir(QStringLiteral("folder")));
        QCOMPARE(::mkfifo("pipe", 0600), 0);
        if (target == QLatin1String("@read-only")) {
            target = QStringLiteral("ro.zjl");
            QVERIFY(writeFile(target, "keep"));
            QFile::setPermissions(target, QFileDevice::ReadOwner);
        } else if (target == QLatin1String("@full")) {
            target = QStringLiteral("full");
            // On Linux the character device 1, 7 answers each write with the error for a full
            // disk, so no disk has to be filled.
            QCOMPARE(::mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
        }
        const QString shownTarget = QDir::toNativeSeparators(path(target));
        const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        // One song is marked so that the export has something to write, and so that the end of the
        // test can show that the failure kept the mark.
        w.ListView1_ItemClick(1);
        if (reload) {
            dialogs.openAnswers = {path(target)};
            w.filee_Click();
        } else {
            dialogs.saveAnswers = {path(target)};
            w.makee_Click();
        }
        QVERIFY(!w.ended());
        const QString prefix = QStringLiteral("message:48:ＴＯＲＶＩＮ:");
        // The failure is the last thing shown, as a message and not as a fatal error, and the
        // window stays open.
        QVERIFY2(dialogs.log.last().startsWith(prefix), qPrintable(dialogs.log.last()));
        const QString message = dialogs.log.last().mid(prefix.size());
        // Only the text for the missing file holds a place for the path; the other texts pass
        // through arg unchanged.
        QVERIFY2(message.contains(says.arg(shownTarget)), qPrintable(message));
        QCOMPARE(message.count(shownTarget), 1);
        // With the path taken out, no Latin letter may remain, which keeps English error text of
        // the system or of Qt out of the sentence. The copy is needed because remove changes the
        // string.
        QVERIFY2(!QString(message).remove(shownTarget).contains(QRegularExpression("[A-Za-z]")),
                 qPrintable(message));
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(w.songs().markedCount(), std::size_t(1));
    }

    void aGarbledArgumentCreatesNoFile()
    {
        const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(path(QStringLiteral("\uFFFD\uFFFD.sdb")));
        // A name with replacement characters is fatal with exit code 1, unlike a plain missing
        // name, which leads to the Open dialog.
        QVERIFY(w.ended());
        QCOMPARE(w.exitCode(), 1);
        QCOMPARE(dialogs.count(QStringLiteral("error:")), 1);
        QVERIFY(dialogs.log.filter(QStringLiteral("error:"))
                    .first()
                    .contains(QStringLiteral("使えない文字")));
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void aPathCodePage932CannotHoldIsNotStored()
    {
        // The letter é has no place in code page 932, the encoding of the settings file, so this
        // path cannot be written there as it is.
        const QString cafe = path(QStringLiteral("café.sdb"));
        QVERIFY(writeFile(cafe, songs(2, QStringLiteral("cafe"))));
        storeSettings(1, 1, 1);
        {
            // A block of its own, so that the first window is closed and destroyed before the
            // second one starts from the settings it wrote.
            ScriptedDialogs dialogs;
            Form1 w(dialogs);
            w.Form_Load(cafe);
            QCOMPARE(w.songs().recordCount(), std::size_t(2));
            w.close();
            QVERIFY(w.ended());
        }
        // The path is stored as an empty pair of quotes, not as a name with a replaced letter that
        // would point to another file.
        QVERIFY(readFile(SettingsFile::fileName).endsWith("\r\n\"\"\r\n"));
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(QString());
        // Reopening the last file is switched on, but no path is stored, so the start asks. There
        // is no message about a missing file.
        QCOMPARE(dialogs.log, QStringList({"open:", "end"}));
        QCOMPARE(QDir().entryList({QStringLiteral("caf*")}, QDir::Files), QStringList{"café.sdb"});
    }

    void startOptionsPrintAndEnd_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("--help") << "--help" << QByteArray("Usage: torvin");
        QTest::newRow("-h") << "-h" << QByteArray("Usage: torvin");
        QTest::newRow("--version") << "--version" << QByteArray(TORVIN_VERSION);
    }

    void startOptionsPrintAndEnd()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, says);
        // No display at all: the options must not need one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform variable goes as well: it might select a platform that needs no display and
        // so hide that the option still depends on one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(m_dir->path());
        // Runs the built program itself, because the options end the process before any window
        // that could be tested here.
        p.start(QStringLiteral(TORVIN_WINDOW), {option});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.contains(says), out.constData());
        // The option must not be taken for a file name, which might leave a file called "--help"
        // in the folder.
        QVERIFY(!QFileInfo::exists(path(option)));
    }

    void exitAndClose_data()
    {
        QTest::addColumn<bool>("close"); // else the exit command
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("written");
        // Exit never writes the settings in these rows; closing does so when the flag is exactly
        // 1. The grayed value 2 does not count as on.
        QTest::newRow("exit with saving on") << false << 1 << false;
        QTest::newRow("close with saving on") << true << 1 << true;
        QTest::newRow("close with saving off") << true << 0 << false;
        QTest::newRow("close with saving grayed") << true << 2 << false;
    }

    void exitAndClose()
    {
        QFETCH(bool, close);
        QFETCH(int, save);
        QFETCH(bool, written);
        storeSettings(save, 1, 1, m_db);
        const QByteArray before = readFile(SettingsFile::fileName);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(QString());
        // Makes the window differ from the stored settings. Without this the file could be written
        // with the same bytes, and the comparison below would not notice it.
        w.setColumnWidth(4, 80);
        w.show();
        if (close)
            w.close();
        else
            w.endd_Click();
        QVERIFY(w.ended());
        QCOMPARE(dialogs.log.last(), QStringLiteral("end"));
        const QByteArray after = readFile(SettingsFile::fileName);
        QCOMPARE(after != before, written);
        // The new width stands on a line of its own.
        if (written)
            QVERIFY(after.contains("\r\n80\r\n"));
    }

    void closeThatCannotWriteIsAnErrorReport()
    {
        storeSettings(1, 1, 0);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_db);
        // Replaced after the load, so the start reads a good file and only the write at closing
        // fails. A folder of that name cannot be written as a file, even by root.
        QFile::remove(SettingsFile::fileName);
        QVERIFY(QDir().mkdir(SettingsFile::fileName)); // a folder in its place
        w.close();
        QVERIFY(w.ended());
        // The window still ends when the settings cannot be written; the exit code 1 and the
        // single error report it.
        QCOMPARE(w.exitCode(), 1);
        QCOMPARE(dialogs.count(QStringLiteral("error:")), 1);
        QCOMPARE(dialogs.log.filter(QStringLiteral("error:")).first(),
                 QStringLiteral("error:「option.ini」はファイルではなくフォルダです。"
                                "設定は保存されませんでした。"));
    }

    void headerClicksSortAndFlip()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other); // levels 5 … 1 in load order
        QCOMPARE(title(w, 0), QStringLiteral("other1"));
        // Columns count from 1 here and the sort key from 0. A click flips the direction first, so
        // from the starting 0 (ascending) this sorts in descending order and other5 comes first.
        w.ListView1_ColumnClick(1);
        QCOMPARE(w.listView().sortKey(), 0);
        QCOMPARE(w.listView().sortOrder(), 1);
        QCOMPARE(title(w, 0), QStringLiteral("other5"));
        w.ListView1_ColumnClick(1);
        QCOMPARE(w.listView().sortOrder(), 0);
        QCOMPARE(title(w, 0), QStringLiteral("other1"));
        w.ListView1_ColumnClick(5); // by level, and the direction flips again
        QCOMPARE(w.listView().sortKey(), 4);
        QCOMPARE(w.listView().sortOrder(), 1);
        // Descending by level puts level 5 on top, and that is other1. The direction belongs to
        // the list and not to a column: a click on another column flips it instead of starting
        // again at ascending.
        QCOMPARE(title(w, 0), QStringLiteral("other1"));

        w.ListView1_ItemClick(2);
        w.ListView1_ItemClick(4);
        w.ListView1_ColumnClick(10); // the mark column, ascending
        // Ascending text order places "off" before "on", so the two marked songs go to the last
        // rows, 3 and 4. The next click flips the order and brings them to the top.
        QCOMPARE(w.songs().cell(3, cell::Mark), QStringLiteral("on"));
        QCOMPARE(w.songs().cell(4, cell::Mark), QStringLiteral("on"));
        w.ListView1_ColumnClick(10);
        QCOMPARE(w.songs().cell(0, cell::Mark), QStringLiteral("on"));
        QCOMPARE(w.songs().markedCount(), std::size_t(2));

        // A reload keeps the sort state.
        dialogs.openAnswers = {m_db};
        dialogs.unsavedAnswers = {UnsavedMarks::Discard};
        w.filee_Click();
        QCOMPARE(w.listView().sortKey(), 9);
        // The reload kept descending order, so this click flips to ascending and main1 comes
        // first. A sort state that had been reset would give main3 here.
        w.ListView1_ColumnClick(1);
        QCOMPARE(title(w, 0), QStringLiteral("main1"));
    }

    // The rows move under the wait cursor: a sort, a reload, continuing a
    // list and an export can take a moment with a million rows. It is gone
    // once the work is done, whether it went well or not.
    void busyCursorWhileRowsMove()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        QList<int> shapes;
        // Records the cursor at the moment the model announces a change, which is while the work
        // runs. -1 stands for no override cursor, so a missing one spoils the count below.
        const auto seen = [&shapes] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            shapes << (cursor ? int(cursor->shape()) : -1);
        };
        QAbstractItemModel* model = w.listView().model();
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, seen);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, seen);
        w.ListView1_ColumnClick(1);
        dialogs.openAnswers = {m_db};
        w.filee_Click();
        QVERIFY(shapes.size() >= 2); // the sort, then the reload and its sort
        QCOMPARE(shapes.count(Qt::WaitCursor), shapes.size());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        w.ListView1_ItemClick(1);
        dialogs.saveAnswers = {path(QStringLiteral("picks.zjl"))};
        w.makee_Click();
        // This list does not exist, so the work ends in a failure; the cursor has to be restored
        // on that way out too.
        w.continueList(path(QStringLiteral("missing.zjl")));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Clicks and keys the user gives while the window works wait in the
    // queue until it is done; by then a sort or a reload has put another
    // song under the pointer, or the current row has moved on.
    void inputGivenWhileBusyIsDropped_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("input");
        QTest::newRow("a click during a sort") << QStringLiteral("sort") << QStringLiteral("click");
        QTest::newRow("Space during a sort") << QStringLiteral("sort") << QStringLiteral("Space");
        // An input method in Japanese mode hands Space over as its text.
        QTest::newRow("an input method's space during a sort")
            << QStringLiteral("sort") << QStringLiteral("input method");
        QTest::newRow("a click during a reload")
            << QStringLiteral("reload") << QStringLiteral("click");
        QTest::newRow("a click while a list is continued")
            << QStringLiteral("continue") << QStringLiteral("click");
        QTest::newRow("Space while the list is written")
            << QStringLiteral("export") << QStringLiteral("Space");
        QTest::newRow("an input method's space while the list is written")
            << QStringLiteral("export") << QStringLiteral("input method");
    }

    void inputGivenWhileBusyIsDropped()
    {
        QFETCH(QString, work);
        QFETCH(QString, input);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListView1& list = w.listView();
        // Holds a song called none1, which the loaded database lacks. Continuing this list marks
        // nothing, so a mark found at the end can come only from the queued input.
        const QByteArray listed = songs(1, QStringLiteral("none"));
        QVERIFY(writeFile(path(QStringLiteral("none.zjl")), listed));
        // Space acts on the current row, so without one the test would pass even if the key were
        // let through.
        list.setCurrentIndex(list.model()->index(2, 0));
        // Given before the work runs and delivered only after it, as the
        // window system hands over what the user did meanwhile.
        const QPoint at = list.visualRect(list.model()->index(2, 0)).center();
        if (input == QLatin1String("input method")) {
            // Posted events belong to Qt's queue, which deletes them after delivery. They must be
            // created with new, and the test must not delete them.
            auto* space = new QInputMethodEvent;
            space->setCommitString(QStringLiteral(" "));
            QCoreApplication::postEvent(&list, space);
        } else if (input == QLatin1String("Space")) {
            QCoreApplication::postEvent(
                &list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
            QCoreApplication::postEvent(
                &list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
        } else {
            const QPoint global = list.viewport()->mapToGlobal(at);
            // The pressed buttons are stated as they are after the event: left during the press,
            // none at the release, as in a real click.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(list.viewport(),
                                            new QMouseEvent(type, at, global, Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress
                                                                ? Qt::LeftButton
                                                                : Qt::NoButton,
                                                            Qt::NoModifier));
        }
        if (work == QLatin1String("sort")) {
            w.ListView1_ColumnClick(1);
        } else if (work == QLatin1String("reload")) {
            dialogs.openAnswers = {m_db};
            w.filee_Click();
        } else if (work == QLatin1String("continue")) {
            w.continueList(path(QStringLiteral("none.zjl")));
        } else {
            dialogs.saveAnswers = {path(QStringLiteral("picks.zjl"))};
            w.makee_Click();
        }
        // Delivers whatever the work left in the queue. Input that was merely put off, and not
        // thrown away, would set its mark now and fail the next comparison.
        QCoreApplication::processEvents();
        QCOMPARE(w.listView().songModel().markedCount(), std::size_t(0));
        // What the user does once the work is done is taken as ever.
        clickRow(w, 2);
        QCOMPARE(w.listView().songModel().markedCount(), std::size_t(1));
    }

    // A list dropped on the window while it writes the marks waited in the
    // queue and was taken inside the write, before the write noted the
    // marks as written: the rows it marked counted as written too, and
    // closing the window asked nothing. A drop given while the window
    // works is not taken, as a click is not; one given after it is.
    void aDropGivenWhileBusyIsNotTaken_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("during a sort") << QStringLiteral("sort");
        QTest::newRow("while the list is written") << QStringLiteral("export");
    }

    void aDropGivenWhileBusyIsNotTaken()
    {
        QFETCH(QString, work);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        const QString listed = path(QStringLiteral("listed.zjl"));
        QVERIFY(writeFile(listed, songs(5, QStringLiteral("other"))));
        // One song is marked beforehand, so that the export has something to write and the dropped
        // list, which names all five songs, would change the count visibly.
        w.ListView1_ItemClick(1);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(listed)});
        const auto enter = [&w, &data] {
            QDragEnterEvent entered(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&w, &entered);
        };
        // The drag came in before the work; the drop waited in the queue.
        enter();
        // Posted, so it waits until the work looks at the queue. The event is owned by the queue,
        // while the MIME data stays on the stack and outlives the delivery below.
        QCoreApplication::postEvent(
            &w, new QDropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {}));
        if (work == QLatin1String("sort")) {
            w.ListView1_ColumnClick(1);
        } else {
            dialogs.saveAnswers = {path(QStringLiteral("picks.zjl"))};
            w.makee_Click();
        }
        QCoreApplication::processEvents();
        // Still only the song marked above; the drop was ignored without a message.
        QCOMPARE(w.listView().songModel().markedCount(), std::size_t(1));
        QCOMPARE(dialogs.count(QStringLiteral("message:")), 0);

        enter();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &dropped);
        // The same drop after the work is taken. Continuing a list adds marks and does not toggle
        // them: other1 was marked already and stays so, which gives 5 and not 4.
        QCOMPARE(w.listView().songModel().markedCount(), std::size_t(5));
        // The four songs that were added are in no written list, so closing now would have to ask.
        QVERIFY(!w.markHistory().isClean());
    }

    // Whatever waited in the queue while the window worked may open a
    // dialog of its own (an event loop inside the one that throws the
    // input away): the user must be able to answer it.
    void aDialogOpenedWhileInputIsThrownAwayTakesInput()
    {
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // This key is in the queue before the work is over and must be thrown away. The queued
        // call behind it then stands for something that opens a dialog.
        QCoreApplication::postEvent(
            &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
        QMetaObject::invokeMethod(
            &edit,
            [&edit] {
                QEventLoop dialogLoop;
                QCoreApplication::postEvent(
                    &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                // Queued events of equal priority are delivered in the order they were posted, so
                // the loop ends only after the key "a" has had its turn.
                QMetaObject::invokeMethod(&dialogLoop, &QEventLoop::quit, Qt::QueuedConnection);
                dialogLoop.exec();
            },
            Qt::QueuedConnection);
        // Runs the queue: "b" is dropped, then the queued call starts the inner loop, where "a"
        // has to reach the field. "b" in the result would mean too little was dropped, an empty
        // text too much.
        discardInputGivenWhileBusy();
        QCOMPARE(edit.text(), QStringLiteral("a"));
    }

    void headerClickFromTheUser()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QHeaderView* header = w.listView().header();
        // The middle of section 4, well away from its edges, where a press would take hold of the
        // column border to resize it.
        const int x = header->sectionViewportPosition(4) + header->sectionSize(4) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        // A real click has to arrive at the same sort as a direct call of
        // ListView1_ColumnClick(5): key 4, and the first flip to descending.
        QCOMPARE(w.listView().sortKey(), 4);
        QCOMPARE(w.listView().sortOrder(), 1);
    }

    void keysMoveBetweenRows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        // Keys and modifiers travel as int and are turned back into the Qt types at the key click.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("down") << 1 << int(Qt::Key_Down) << 0 << 2 << QList<int>{2};
        QTest::newRow("up") << 1 << int(Qt::Key_Up) << 0 << 0 << QList<int>{0};
        QTest::newRow("home: the first row") << 3 << int(Qt::Key_Home) << 0 << 0 << QList<int>{0};
        QTest::newRow("end: the last row") << 1 << int(Qt::Key_End) << 0 << 4 << QList<int>{4};
        // Shift extends the selection from the starting row 1 through row 4. Ctrl in the next row
        // moves the current row and leaves the selection on row 3.
        QTest::newRow("shift end: a range")
            << 1 << int(Qt::Key_End) << int(Qt::ShiftModifier) << 4 << QList<int>{1, 2, 3, 4};
        QTest::newRow("ctrl home moves only")
            << 3 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0 << QList<int>{3};
        QTest::newRow("right scrolls, stays") << 2 << int(Qt::Key_Right) << 0 << 2 << QList<int>{2};
        QTest::newRow("left scrolls, stays") << 2 << int(Qt::Key_Left) << 0 << 2 << QList<int>{2};
    }

    void keysMoveBetweenRows()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other);
        // A tick would set the selection to the marked rows, which are none here, and wipe out
        // what the key has just selected.
        w.timer().stop();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A click makes the row current and starts the selection, but it marks the song as well.
        // The next line toggles that mark back, with the item number counted from 1.
        clickRow(w, from);
        w.ListView1_ItemClick(from + 1); // takes the click's mark back
        QTest::keyClick(&w.listView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.listView().currentIndex().row(), current);
        // The current cell stays in the first column, also after Left and Right, which only scroll
        // the view.
        QCOMPARE(w.listView().currentIndex().column(), 0);
        QCOMPARE(selectedRows(w), selected);
        QCOMPARE(w.songs().markedCount(), std::size_t(0));
    }

    void rowClicksMarkAndTheTickSelects()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other);
        w.timer().stop(); // ticks are driven by hand here
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickRow(w, 1);
        clickRow(w, 4);
        QCOMPARE(w.songs().cell(1, cell::Mark), QStringLiteral("on"));
        QCOMPARE(w.songs().cell(4, cell::Mark), QStringLiteral("on"));
        QCOMPARE(selectedRows(w), QList<int>({4})); // the click selects its row alone
        // A tick makes the selection equal to the marks: rows 1 and 4 are marked, so row 1 joins
        // the clicked row 4.
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({1, 4}));
        clickRow(w, 4);
        QCOMPARE(w.songs().cell(4, cell::Mark), QStringLiteral("off"));
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({1}));

        // Keys: arrows move and select without marking; Space marks.
        QTest::keyClick(&w.listView(), Qt::Key_Up);
        // The current row was 4, from the last click, although the tick had left only row 1
        // selected. The arrow moves from the current row and not from the selection.
        QCOMPARE(selectedRows(w), QList<int>({3}));
        QCOMPARE(w.songs().markedCount(), std::size_t(1));
        QTest::keyClick(&w.listView(), Qt::Key_Space);
        QCOMPARE(w.songs().cell(3, cell::Mark), QStringLiteral("on"));
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({1, 3}));

        // A row the user selects without marking loses it at the next tick.
        QTest::keyClick(&w.listView(), Qt::Key_Down);
        // Row 4 is selected but not marked, so the next tick puts the selection back to rows 1 and
        // 3.
        QCOMPARE(selectedRows(w), QList<int>({4}));
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({1, 3}));

        // Shift and a click: the rows from the last one marked by Space
        // (row 3) up to the clicked one are marked with it, and selected.
        clickRow(w, 0, Qt::LeftButton, Qt::ShiftModifier);
        // The range covers rows 0 to 3. Row 1 was marked before and stays marked, so the range
        // sets marks and does not toggle them: 4 songs, not 3.
        QCOMPARE(w.songs().markedCount(), std::size_t(4));
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({0, 1, 2, 3}));
    }

    // The current row's frame shows on a highlighted row too: some of the
    // row's top line is drawn in the highlighted text's colour.
    void theFocusFrameShowsOverTheHighlight()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        w.timer().stop();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ListView1& list = w.listView();
        clickRow(w, 1);
        // Ticked by hand to select the marked row, so that the frame is looked for on a
        // highlighted background.
        w.Timer1_Timer();
        QVERIFY(list.isSelected(1));
        list.setFocus();
        // The frame belongs to the list with the keyboard focus, and the window system grants that
        // with some delay.
        QTRY_VERIFY(list.hasFocus());
        const QImage image = list.viewport()->grab().toImage();
        const QRect row = list.visualRect(list.model()->index(1, 0));
        const QColor frame = list.palette().color(QPalette::Active, QPalette::HighlightedText);
        int framed = 0;
        // The row is drawn no further than the columns reach, nor than the picture is wide, so the
        // count stops at the smaller of the two.
        for (int x = 0; x < std::min(image.width(), list.header()->length()); ++x)
            framed += image.pixelColor(x, row.top()) == frame ? 1 : 0;
        // A count above 10 allows for a frame with gaps and still asks for more than a few stray
        // pixels.
        QVERIFY2(framed > 10, qPrintable(QString::number(framed)));
    }

    // The frame goes around the whole row, so the row it leaves is drawn
    // again whole: drawing only the cell that was current left the frame
    // standing on the rest of that row, two rows framed at once.
    void theFocusFrameLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("End") << int(Qt::Key_End);
    }

    void theFocusFrameLeavesNothingBehind()
    {
        QFETCH(int, key);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ListView1& list = w.listView();
        list.setFocus();
        QTRY_VERIFY(list.hasFocus());
        list.setCurrentIndex(list.model()->index(0, 0));
        // Lets the paints caused by showing, focusing and choosing row 0 run first. The recorder
        // is installed afterwards, so the region holds only what the key press brought about.
        QCoreApplication::processEvents();
        QRegion painted;
        PaintRecorder recorder(painted);
        list.viewport()->installEventFilter(&recorder);
        QTest::keyClick(&list, Qt::Key(key));
        QTRY_VERIFY(!painted.isEmpty());
        QCOMPARE(list.currentIndex().row() > 0, true);
        const QRect left = list.visualRect(list.model()->index(0, 0));
        // The part of the row that can be painted: it ends at the viewport's edge or after the
        // last column, whichever comes first.
        const QRect wholeRow(0, left.top(),
                             std::min(list.viewport()->width(), list.header()->length()),
                             left.height());
        // The painted region, cut to this row, has to equal the full rectangle. One missing cell
        // is enough to fail, and the message gives both widths.
        QVERIFY2(painted.intersected(wholeRow) == QRegion(wholeRow),
                 qPrintable(QStringLiteral("painted %1 of row %2")
                                .arg(painted.intersected(wholeRow).boundingRect().width())
                                .arg(wholeRow.width())));
    }

    // Without the highlight a marked row still looks marked, however wide
    // the columns are, and its mark cell still reads "on".
    void marksShowWithoutTheHighlight_data()
    {
        QTest::addColumn<QList<int>>("widths"); // of columns 1 … 11
        QTest::newRow("as the window starts")
            << QList<int>{130, 100, 100, 50, 20, 21, 25, 12, 12, 12, 0};
        QTest::newRow("mark column hidden")
            << QList<int>{130, 100, 100, 50, 20, 21, 25, 12, 12, 0, 0};
        // Only column 7 is left, 3 pixels wide, so neither the titles nor the mark cell can show
        // the difference.
        QTest::newRow("one narrow column") << QList<int>{0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};
    }

    void marksShowWithoutTheHighlight()
    {
        QFETCH(QList<int>, widths);
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        // Switches the highlight off, so no tick selects the marked row and its look has to come
        // from the drawing alone.
        QVERIFY(w.setTimerEnabled(false));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListView1& list = w.listView();
        // Columns count from 1 and the list of widths from 0.
        for (int column = 1; column <= 11; ++column)
            QVERIFY(list.setColumnWidth1(column, widths[column - 1]));
        w.ListView1_ItemClick(2);
        QCOMPARE(list.model()->index(1, cell::Mark).data().toString(), QStringLiteral("on"));
        QVERIFY(!list.isSelected(1));
        const QImage image = list.viewport()->grab().toImage();
        // Compares the marked row 1 with the unmarked row 2 at half their height, pixel by pixel
        // across the columns.
        const int marked = list.rowViewportPosition(1) + list.rowHeight(1) / 2;
        const int plain = list.rowViewportPosition(2) + list.rowHeight(2) / 2;
        int differs = 0;
        for (int x = 0; x < std::min(image.width(), list.header()->length()); ++x)
            differs += image.pixelColor(x, marked) != image.pixelColor(x, plain) ? 1 : 0;
        QVERIFY(differs > 0);
        // Different titles alone could make the count above positive. The pixel at the far left
        // edge lies before the text, so a difference there comes from the row's background.
        QVERIFY(image.pixelColor(0, marked) != image.pixelColor(0, plain));

        // With the highlight back, marks show as selected rows, as before.
        QVERIFY(w.setTimerEnabled(true));
        // The separate style is off while the highlight runs, so a marked row is not set apart in
        // two ways at once.
        QVERIFY(!list.markedRowsStyled());
    }

    void theProgramsOwnSetsRaiseNoEvents()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other);
        QSignalSpy items(&w.listView(), &ListView1::itemClick);
        QSignalSpy columns(&w.listView(), &ListView1::columnClick);
        // This is the handler that a click leads to, not the click itself. Calling it, ticking,
        // sorting and selecting from code must not send the list's click signals, or the handlers
        // would be run again by their own work.
        w.ListView1_ItemClick(1);
        w.Timer1_Timer();
        w.listView().setSort(3, 1);
        w.listView().setSelected(2, true);
        QCOMPARE(items.count(), 0);
        QCOMPARE(columns.count(), 0);
    }

    void aTickWithNothingChangedDoesNothing()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QAbstractItemModelTester tester(w.listView().model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.Form_Load(m_other);
        w.ListView1_ItemClick(2);
        w.Timer1_Timer();
        // The first tick selects the marked row and so changes the list. The next one finds the
        // selection right already, and the counter must stand still.
        const std::uint64_t settled = w.listView().changeCount();
        w.Timer1_Timer();
        QCOMPARE(w.listView().changeCount(), settled);
        // Shows that a tick still does its work when something other than the marks changed: the
        // selection of row 0 is taken away again.
        w.listView().setSelected(0, true); // the user's own selection
        w.Timer1_Timer();
        QCOMPARE(selectedRows(w), QList<int>({1}));
    }

    void theTimerTicksByItself()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        w.Form_Load(m_other);
        w.ListView1_ItemClick(3);
        // No tick is given by hand. The timer itself has to select the marked song, item 3 and so
        // row 2, within a second.
        QTRY_COMPARE_WITH_TIMEOUT(selectedRows(w), QList<int>({2}), 1000);
    }

    void filtersAsQtShowsThem()
    {
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        // Qt reads the pattern from the last brackets, so the original caption stays whole and the
        // pattern is put behind it.
        QCOMPARE(qtNameFilter(w.openDialog().filter),
                 QStringLiteral("*.sdb(ＢＭＳﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ) (*.sdb)"));
        QCOMPARE(qtNameFilter(w.saveDialog().filter),
                 QStringLiteral("*.zjl(ZQｼﾞｭｰｸﾘｽﾄﾌｧｲﾙ) (*.zjl)"));
        QCOMPARE(w.saveDialog().fileName, QStringLiteral("JukeList.zjl"));
        QCOMPARE(w.openDialog().fileName, QString());
    }

    void listDrawsWithAJapaneseGothic()
    {
        QString installed;
        // The families are tried in their order of preference; the first one installed is the one
        // the list is expected to draw with.
        for (const QString& family : japaneseGothicFamilies()) {
            if (QFontDatabase::hasFamily(family)) {
                installed = family;
                break;
            }
        }
        if (installed.isEmpty())
            QSKIP("no Japanese Gothic font installed (tools/setup.sh installs one)");
        ScriptedDialogs dialogs;
        Form1 w(dialogs);
        QCOMPARE(w.listView().fontName(), QStringLiteral("ＭＳ Ｐゴシック"));
        // Checked only if the requested font is absent, since otherwise the list draws with that
        // font and not with a substitute. fontName keeps the requested name in either case.
        if (!QFontDatabase::hasFamily(QStringLiteral("ＭＳ Ｐゴシック")))
            QCOMPARE(QFontInfo(w.listView().font()).family(), installed);
        QVERIFY(w.listView().setFontName(QStringLiteral("DejaVu Sans")));
        // The chosen font comes first and the Japanese families stay behind it as fallbacks, so
        // Japanese text keeps its glyphs. The settings store the chosen name alone.
        QCOMPARE(w.listView().font().families().mid(1), japaneseGothicFamilies());
        QCOMPARE(w.settingsValues().fontName, QStringLiteral("DejaVu Sans"));
    }

    void qtSaveDialogInJapaneseWithItsFilterOnce()
    {
        QVERIFY2(loadQtJapanese(*QCoreApplication::instance()),
                 "Qt's Japanese translation (qt6-translations-l10n) is missing");
        QString filters;
        QString cancel;
        // The dialog blocks in its own event loop, so this has to be set up before it opens. The
        // timer fires inside that loop, reads the texts and rejects the dialog; without the
        // reject, showSave would not return.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                // The texts of all entries are joined, so a filter listed twice, or a second
                // filter, would make the comparison below fail.
                for (int i = 0; i < combo->count(); ++i)
                    filters += combo->itemText(i);
            }
            if (auto* box = dialog->findChild<QDialogButtonBox*>())
                cancel = box->button(QDialogButtonBox::Cancel)->text();
            dialog->reject();
        });
        ScriptedDialogs scripted;
        Form1 w(scripted);
        FileDialogState state = w.saveDialog();
        QtDialogServices().showSave(state, nullptr);
        // Translators act on the whole application; left installed, they would change the texts in
        // the tests that follow.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>())
            QCoreApplication::removeTranslator(translator);
        QCOMPARE(filters, QStringLiteral("*.zjl(ZQｼﾞｭｰｸﾘｽﾄﾌｧｲﾙ)"));
        QCOMPARE(cancel, QStringLiteral("キャンセル"));
        // The state went in with the name JukeList.zjl. A rejected dialog empties it, which is how
        // the caller learns of the cancel.
        QCOMPARE(state.fileName, QString());
    }

    // A name typed without a suffix gets ".zjl", so that the filter of
    // Ctrl+L shows the list; a name with a suffix keeps it.
    void qtSaveDialogAddsTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no suffix") << "mylist"
                                   << "mylist.zjl";
        QTest::newRow("the suffix") << "mylist.zjl"
                                    << "mylist.zjl";
        // A suffix of the user's own is kept: "old.list" does not become "old.list.zjl".
        QTest::newRow("another suffix") << "old.list"
                                        << "old.list";
    }

    void qtSaveDialogAddsTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(typed);
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class. It is virtual, so the file dialog's own version runs, including the
            // step that adds the suffix.
            static_cast<QDialog*>(dialog)->accept();
        });
        ScriptedDialogs scripted;
        Form1 w(scripted);
        FileDialogState state = w.saveDialog();
        QtDialogServices().showSave(state, nullptr);
        // Only the last part is compared, since the folder depends on where the dialog opened.
        QCOMPARE(QFileInfo(state.fileName).fileName(), chosen);
    }

    void qtQuestionForUnsavedMarks_data()
    {
        // 0 is not one of the three buttons and stands for the Esc key, which must give the same
        // answer as the cancel button.
        QTest::addColumn<int>("button"); // pressed; 0: Esc
        QTest::addColumn<int>("answer");
        QTest::newRow("書き出す…") << int(QMessageBox::Save) << int(UnsavedMarks::Write);
        QTest::newRow("破棄") << int(QMessageBox::Discard) << int(UnsavedMarks::Discard);
        QTest::newRow("キャンセル") << int(QMessageBox::Cancel) << int(UnsavedMarks::Cancel);
        QTest::newRow("Esc") << 0 << int(UnsavedMarks::Cancel);
    }

    void qtQuestionForUnsavedMarks()
    {
        QFETCH(int, button);
        QFETCH(int, answer);
        QStringList captions;
        // Runs inside the question's own event loop. The captions are read before a button is
        // pressed, because the box closes with the press and exists only during the call below.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
                captions << box->button(b)->text();
            if (button == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(int(QtDialogServices().askUnsavedMarks(QStringLiteral("?"), nullptr)), answer);
        QCOMPARE(captions, QStringList({"書き出す…", "破棄", "キャンセル"}));
    }

    void argumentText_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::newRow("none") << QStringList{"torvin"} << QString();
        QTest::newRow("one") << QStringList{"torvin", "a.sdb"} << "a.sdb";
        // The shell has split an unquoted name at its space; joining everything after the program
        // name with single spaces gives "My Songs.sdb" again.
        QTest::newRow("spaces") << QStringList{"torvin", "My", "Songs.sdb"} << "My Songs.sdb";
        // One pair of quotes around the whole text is removed. The lone quote in the next row is
        // no pair and stays as it is.
        QTest::newRow("quoted") << QStringList{"torvin", "\"C:\\My Songs.sdb\""}
                                << "C:\\My Songs.sdb";
        QTest::newRow("one quote") << QStringList{"torvin", "\""} << "\"";
        // An option followed by more text is treated as part of a file name, and comes back as
        // "--help me.sdb".
        QTest::newRow("an option with more")
            << QStringList{"torvin", "--help", "me.sdb"} << "--help me.sdb";
    }

    void argumentText()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QCOMPARE(argumentPath(arguments), path);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
