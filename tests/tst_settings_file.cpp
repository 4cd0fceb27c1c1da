/*
 * Checks that settings turn into exact bytes and come back as the same values, and that bad or odd
 * files are refused. The tests build values, have SettingsFile turn them into bytes or a file, and
 * read them back into a target that logs each value it accepts, so the log shows both what was
 * applied and where reading stopped. The later tests call the text reader and the number
 * formatting directly. Many tests share one option.ini in a temporary folder, so each of them
 * writes it before reading it; tests that put a pipe, link or folder in its place use a folder of
 * their own.
 */
#include "settings/delimited_text_reader.h"
#include "settings/delimited_text_writer.h"
#include "settings/settings_file.h"
#include "songdata/text/cp932.h"
#include "tests/record_fixture.h"
#include "tests/settings_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records every value applied, in order, and refuses the call whose name
// is given.
class RecordingTarget final : public SettingsTarget
{
public:
    // One "name=value" entry for each accepted call, in call order. A refused call leaves no
    // entry, so the list ends at the last value that was taken.
    QStringList applied;
    // Compared with the whole name, so "width3" refuses one column and leaves the other widths
    // alone.
    QString refuse;

    // The refusal comes before the append. The setters pass the result on as their own, which is
    // how the reader learns that the target turned a value down.
    bool note(const QString& name, const QString& value)
    {
        if (name == refuse)
            return false;
        applied << name + u'=' + value;
        return true;
    }
    // Ten significant digits keep a whole 32-bit colour out of exponent form: 8454143 stays as it
    // is, where six digits would give 8.45414e+06.
    static QString n(double v) { return QString::number(v, 'g', 10); }

    bool setSaveSettings(int s) override { return note(QStringLiteral("save"), n(s)); }
    bool setHighlightMarked(int s) override { return note(QStringLiteral("highlight"), n(s)); }
    // A bool arrives here, not the number in the file, so the log can show that 0.25 switched the
    // timer on although the same field gave highlight=0.
    bool setTimerEnabled(bool on) override
    {
        return note(QStringLiteral("timer"), on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    bool setReopenLast(int s) override { return note(QStringLiteral("reopen"), n(s)); }
    bool setBackColor(std::int32_t c) override { return note(QStringLiteral("back"), n(c)); }
    bool setForeColor(std::int32_t c) override { return note(QStringLiteral("fore"), n(c)); }
    bool setFontName(const QString& name) override { return note(QStringLiteral("font"), name); }
    bool setFontSize(double p) override { return note(QStringLiteral("size"), n(p)); }
    // The number is logged as passed and counts from 1: columnWidths[3] comes back as width4.
    bool setColumnWidth(int column, double w) override
    {
        return note(QStringLiteral("width%1").arg(column), n(w));
    }
    bool setCurrentFile(const QString& path) override { return note(QStringLiteral("file"), path); }
};

// Save is 1, so write() really writes, and reopen is 1, so the path is stored. Tests that need
// another state change a copy.
SettingsValues example()
{
    return savedSettings(1, 1, 1, QStringLiteral("C:\\Songs\\main.sdb"));
}

// The calls in the order the reader makes them. There are 19 entries for 18 fields, because the
// second field of the file sets both the highlight and the timer. The tests of early stops take
// the first part of this list, so its order matters to them too.
const QStringList everyValueOfTheExample{"save=1",
                                         "highlight=1",
                                         "timer=on",
                                         "reopen=1",
                                         "back=0",
                                         "fore=8454143",
                                         QStringLiteral("font=ＭＳ Ｐゴシック"),
                                         "size=12",
                                         "width1=130",
                                         "width2=100",
                                         "width3=100",
                                         "width4=50",
                                         "width5=20",
                                         "width6=21",
                                         "width7=25",
                                         "width8=12",
                                         "width9=12",
                                         "width10=12",
                                         "file=C:\\Songs\\main.sdb"};

} // namespace

// The _data slots fill the table for the test of the same name, which then runs once for each row.
// The folder lives as long as the test object, so files left by one test are still there for the
// next.
class TestSettingsFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString ini() const { return m_dir.filePath(QStringLiteral("option.ini")); }

    // Puts the bytes in the shared file and reads them into a fresh target. The log is returned
    // even when reading fails, so a caller can compare the values applied before the failure;
    // complete, if given, receives the result of the read.
    QStringList readBack(const QByteArray& bytes, const QString& refuse = QString(),
                         bool* complete = nullptr)
    {
        writeFile(ini(), bytes);
        RecordingTarget target;
        target.refuse = refuse;
        const bool done = SettingsFile::read(target, ini());
        if (complete)
            *complete = done;
        return target.applied;
    }

private Q_SLOTS:
    // The same bytes are checked three ways: as built in memory, as written to disk, and as read
    // back into values. Strings stand in quotes, numbers stand bare, and each of the 15 lines ends
    // in CR LF.
    void theExampleIsExactly105Bytes()
    {
        const QByteArray expected =
            QByteArray::fromHex("312c312c310d0a"
                                "302c383435343134330d0a"
                                "22826c827220826f835383568362834e220d0a"
                                "31320d0a"
                                "3133300d0a"
                                "3130300d0a"
                                "3130300d0a"
                                "35300d0a"
                                "32300d0a"
                                "32310d0a"
                                "32350d0a"
                                "31320d0a"
                                "31320d0a"
                                "31320d0a"
                                "22433a5c536f6e67735c6d61696e2e736462220d0a");
        // Guards the literal above: fromHex skips characters that are not hex digits, so a slip
        // there would shorten the bytes without an error.
        QCOMPARE(expected.size(), 105);
        QCOMPARE(SettingsFile::contents(example()), expected);
        QVERIFY(SettingsFile::write(example(), ini()).ok());
        QCOMPARE(readFile(ini()), expected);
        bool complete = false;
        QCOMPARE(readBack(expected, QString(), &complete), everyValueOfTheExample);
        QVERIFY(complete);
    }

    void writtenOnlyWhenSaveSettingsIsOne_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("written");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << false;
    }

    // The old content serves as a marker: if it is still there, nothing was written. The write
    // must report success in either case, since leaving the file alone is not an error.
    void writtenOnlyWhenSaveSettingsIsOne()
    {
        QFETCH(int, save);
        QFETCH(bool, written);
        writeFile(ini(), "old");
        SettingsValues v = example();
        v.saveSettings = save;
        QVERIFY(SettingsFile::write(v, ini()).ok());
        QCOMPARE(readFile(ini()) != "old", written);
    }

    // For 0 and 2 the last line is still written, as an empty quoted string, so the file keeps its
    // 15 lines.
    void pathStoredOnlyWhenReopenLastIsOne_data()
    {
        QTest::addColumn<int>("reopen");
        QTest::addColumn<QByteArray>("line15");
        QTest::newRow("0") << 0 << QByteArray("\"\"\r\n");
        QTest::newRow("1") << 1 << QByteArray("\"C:\\Songs\\main.sdb\"\r\n");
        QTest::newRow("2") << 2 << QByteArray("\"\"\r\n");
    }

    void pathStoredOnlyWhenReopenLastIsOne()
    {
        QFETCH(int, reopen);
        QFETCH(QByteArray, line15);
        SettingsValues v = example();
        v.reopenLast = reopen;
        // The leading line end makes this compare the whole last line, not merely the tail of a
        // longer one.
        QVERIFY(SettingsFile::contents(v).endsWith("\r\n" + line15));
    }

    // A path that cannot be encoded is dropped whole and stored as an empty string, not with
    // substitute characters that would name another file. A character at escapeBase plus a byte
    // value stands for that single byte, so 0x99 is written back as it was. The second byte of ソ
    // is 0x5c, the code of a backslash, and has to pass through unchanged.
    void storedPathsThatCodePage932CannotHold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("line15");
        QTest::newRow("Japanese") << QStringLiteral("/曲/ソング.sdb")
                                  << QByteArray("\"/\x8b\xc8/\x83\x5c\x83\x93\x83\x4f.sdb\"\r\n");
        QTest::newRow("bytes kept from a foreign name")
            << QStringLiteral("/s/") + QChar(cp932::escapeBase + 0x99) + QStringLiteral(".sdb")
            << QByteArray("\"/s/\x99.sdb\"\r\n");
        QTest::newRow("an accent") << QStringLiteral("/songs/café.sdb") << QByteArray("\"\"\r\n");
        QTest::newRow("Korean") << QStringLiteral("/노래/곡.sdb") << QByteArray("\"\"\r\n");
    }

    void storedPathsThatCodePage932CannotHold()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, line15);
        SettingsValues v = example();
        v.currentFile = path;
        const QByteArray bytes = SettingsFile::contents(v);
        QVERIFY2(bytes.endsWith("\r\n" + line15), bytes.constData());
        const QStringList applied = readBack(bytes);
        // An empty path line is 4 bytes long, two quotes and the line end, so anything longer
        // means that the path was stored. An empty path is still applied, as the last call.
        QCOMPARE(applied.last(),
                 line15.size() > 4 ? QStringLiteral("file=") + path : QStringLiteral("file="));
    }

    void onlyAnOrdinaryFileOfSettingsSizeIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe with no writer") << QStringLiteral("pipe");
        QTest::newRow("an endless device") << QStringLiteral("zero");
        QTest::newRow("a file over the size cap") << QStringLiteral("huge");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    // Opening a pipe without a writer can block, and reading the zero device has no end, so the
    // read has to turn these down without waiting on them. No value may reach the target.
    void onlyAnOrdinaryFileOfSettingsSizeIsRead()
    {
        QFETCH(QString, kind);
        // A folder for each row, because the pipe, link or folder made here would stand in the way
        // of tests that write the shared option.ini.
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("option.ini"));
        const QByteArray nameBytes = QFile::encodeName(name);
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(nameBytes.constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QCOMPARE(::symlink("/dev/zero", nameBytes.constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(name));
        else
            QVERIFY(writeFile(name, SettingsFile::contents(example()) +
                                        QByteArray(SettingsFile::largestFile, ' ')));
        // The oversized file begins with valid settings, so it is its size that must get it
        // refused, not its text.
        RecordingTarget target;
        QVERIFY(!SettingsFile::read(target, name));
        QVERIFY(target.applied.isEmpty());
    }

    // Pads the example with blanks to exactly largestFile bytes. The limit itself is allowed, and
    // blanks after the last field do no harm.
    void theSizeCapStillReadsAFileThatReachesIt()
    {
        const QByteArray bytes = SettingsFile::contents(example());
        bool complete = false;
        readBack(bytes + QByteArray(SettingsFile::largestFile - bytes.size(), ' '), QString(),
                 &complete);
        QVERIFY(complete);
    }

    void settingsThatAreNoOrdinaryFileAreWrittenInto_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FileError>("error");
        QTest::newRow("a pipe with no reader") << QStringLiteral("pipe") << FileError::NoReader;
        QTest::newRow("a link to the null device") << QStringLiteral("null") << FileError::None;
    }

    // The settings must go into what the name already points to. Putting a new file in its place
    // would turn the pipe or the link into an ordinary file, which the checks after the write
    // would show.
    void settingsThatAreNoOrdinaryFileAreWrittenInto()
    {
        QFETCH(QString, kind);
        QFETCH(FileError, error);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("option.ini"));
        const QByteArray nameBytes = QFile::encodeName(name);
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(nameBytes.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/null", nameBytes.constData()), 0);
        const FileResult result = SettingsFile::write(example(), name);
        QCOMPARE(result.kind, error);
        // isFile() follows a link, so it is false for the pipe and for the link to the null
        // device; isSymLink() tells the two apart.
        const QFileInfo after(name);
        QCOMPARE(after.isFile(), false);
        QCOMPARE(after.isSymLink(), kind == QLatin1String("null"));
    }

    void valuesSurviveWriteAndRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system colour")
            << QStringLiteral("back") << QStringLiteral("back=-2147483643");
        QTest::newRow("fractional font size")
            << QStringLiteral("size") << QStringLiteral("size=9.75");
        QTest::newRow("path with commas")
            << QStringLiteral("file") << QStringLiteral("file=D:\\a,b\\曲, 2.sdb");
        QTest::newRow("flag state 2")
            << QStringLiteral("highlight") << QStringLiteral("highlight=2");
        QTest::newRow("fractional width")
            << QStringLiteral("width4") << QStringLiteral("width4=50.5");
    }

    // One set of values holds all the changes, and each row looks for one of them in the log. The
    // size check makes sure that no value was lost on the way.
    void valuesSurviveWriteAndRead()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        SettingsValues v = example();
        // As a signed number this is -2147483648 + 5 = -2147483643. A float cannot hold it and
        // would give -2147483648, so the colour must be read as an integer.
        v.backColor = std::int32_t(0x80000005u);
        v.fontSize = 9.75;
        v.currentFile = QStringLiteral("D:\\a,b\\曲, 2.sdb");
        v.highlightMarked = 2;
        v.columnWidths[3] = 50.5f;
        const QByteArray bytes = SettingsFile::contents(v);
        QVERIFY(bytes.contains("-2147483643"));
        const QStringList applied = readBack(bytes);
        QCOMPARE(applied.size(), everyValueOfTheExample.size());
        QVERIFY2(applied.contains(expected), qPrintable(applied.join(u' ')));
    }

    // Each row gives a file, the name of a call to refuse, if any, and the calls that must have
    // been accepted before the stop.
    void readingStopsAtTheFirstFailure_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QStringList>("applied");
        const QByteArray good = SettingsFile::contents(example());
        QTest::newRow("empty file") << QByteArray() << QString() << QStringList{};
        // A line end separates fields as a comma does, so 255 is read as the third field. It is
        // out of range, but the values before it have already been applied.
        QTest::newRow("fields across lines: C refused")
            << QByteArray("1,0\r\n255\r\n") << QString()
            << QStringList{"save=1", "highlight=0", "timer=off"};
        // Nothing is applied, not even the first value: the three fields of the first line are
        // read before the first call is made.
        QTest::newRow("end of file while C is read")
            << QByteArray("1,1\r\n") << QString() << QStringList{};
        // The second field is used twice: 0.25 rounds to 0 for the highlight, but it is not zero,
        // so the timer is on.
        QTest::newRow("quarter runs the timer")
            << QByteArray("1,0.25,0\r\n") << QString()
            << QStringList{"save=1", "highlight=0", "timer=on", "reopen=0"};
        // 0.5 goes to 0, while 1.5 and 2.5 both go to 2.
        QTest::newRow("halves to even")
            << QByteArray("0.5,1.5,2.5\r\n") << QString()
            << QStringList{"save=0", "highlight=2", "timer=on", "reopen=2"};
        // The timer comes from the same field but is set after the highlight, so it is not
        // reached.
        QTest::newRow("B refused by the window")
            << good << QStringLiteral("highlight") << QStringList{"save=1"};
        QTest::newRow("state 3") << QByteArray("3,1,1\r\n") << QString() << QStringList{};
        QTest::newRow("colour not a number")
            << QByteArray("1,1,1\r\nblack,0\r\n") << QString()
            << QStringList{"save=1", "highlight=1", "timer=on", "reopen=1"};
        // 4294967296 is 2 to the power of 32, more than a 32-bit colour can hold. It must be
        // refused, not wrapped round to 0.
        QTest::newRow("colour too large")
            << QByteArray("1,1,1\r\n4294967296,0\r\n") << QString()
            << QStringList{"save=1", "highlight=1", "timer=on", "reopen=1"};
        QTest::newRow("text colour refused: background kept")
            << good << QStringLiteral("fore")
            << QStringList{"save=1", "highlight=1", "timer=on", "reopen=1", "back=0"};
        // The first ten entries are the eight values ahead of the widths, then width1 and width2.
        QTest::newRow("third width refused")
            << good << QStringLiteral("width3") << everyValueOfTheExample.mid(0, 10);
        QTest::newRow("no path line") << good.left(good.lastIndexOf("\"C:")) << QString()
                                      << everyValueOfTheExample.mid(0, 18);
        // 12pt is refused as a whole, not read as 12, so the font name is the last value applied.
        QTest::newRow("number with letters")
            << QByteArray("1,1,1\r\n0,8454143\r\n\"f\"\r\n12pt\r\n") << QString()
            << everyValueOfTheExample.mid(0, 6) + QStringList{"font=f"};
        QTest::newRow("unclosed quote") << QByteArray("1,1,1\r\n0,8454143\r\n\"font") << QString()
                                        << everyValueOfTheExample.mid(0, 6);
        // The length is given because the constructor would otherwise end the bytes at the NUL.
        QTest::newRow("NUL bytes") << QByteArray("1\0,1,1\r\n", 8) << QString() << QStringList{};
    }

    void readingStopsAtTheFirstFailure()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, refuse);
        QFETCH(QStringList, applied);
        bool complete = true;
        QCOMPARE(readBack(file, refuse, &complete), applied);
        QVERIFY(!complete);
    }

    void missingFileIsAFailureAndIsNotCreated()
    {
        const QString absent = m_dir.filePath(QStringLiteral("absent/option.ini"));
        RecordingTarget target;
        QVERIFY(!SettingsFile::read(target, absent));
        QVERIFY(target.applied.isEmpty());
        QVERIFY(!QFileInfo::exists(absent));
    }

    // The first part uses a folder that does not exist and expects the error to carry the path.
    // The second part makes the file read-only, which does not stop root, hence the skip between
    // them.
    void failedWriteKeepsTheEarlierFile()
    {
        const QString blocked = m_dir.filePath(QStringLiteral("none/option.ini"));
        const FileResult result = SettingsFile::write(example(), blocked);
        QVERIFY(!result.ok());
        QCOMPARE(result.kind, FileError::FolderNotFound);
        QCOMPARE(result.path, blocked);
        if (::geteuid() == 0)
            QSKIP("running as root: a read-only file is still writable");
        writeFile(ini(), "previous");
        QFile::setPermissions(ini(), QFileDevice::ReadOwner);
        QVERIFY(!SettingsFile::write(example(), ini()).ok());
        // Gives the owner write access again, since later tests write to this same file.
        QFile::setPermissions(ini(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readFile(ini()), QByteArray("previous"));
    }

    // Each letter of kinds asks the reader for one field, so its length is the number of fields
    // taken from the text.
    void readerLeniency_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kinds"); // s: string, n: number, i: int32
        QTest::addColumn<QStringList>("values");
        QTest::newRow("blanks before fields")
            << QByteArray("  1,\t2") << "nn" << QStringList{"1", "2"};
        // An empty field is 0 as a number and an empty string as text. The blank line counts as a
        // field of its own and gives the second 0.
        QTest::newRow("empty fields")
            << QByteArray(",\r\n\r\nx") << "nsns" << QStringList{"0", "", "0", "x"};
        QTest::newRow("quoted with comma")
            << QByteArray("\"a, b\",3") << "sn" << QStringList{"a, b", "3"};
        QTest::newRow("after the closing quote")
            << QByteArray("\"a\"junk,4") << "sn" << QStringList{"a", "4"};
        QTest::newRow("number forms") << QByteArray(".5,5.,1E3,-2,&H10") << "nnnnn"
                                      << QStringList{"0.5", "5", "1000", "-2", "16"};
        QTest::newRow("bare line feeds")
            << QByteArray("1\n2\r3") << "nnn" << QStringList{"1", "2", "3"};
        // Halves go to the even neighbour below zero as well: 2.5 gives 2 and -3.5 gives -4.
        QTest::newRow("fraction to int32")
            << QByteArray("2.5,-3.5") << "ii" << QStringList{"2", "-4"};
        QTest::newRow("code page 932 text")
            << QByteArray("\"\x82\x6C\x82\x72\"") << "s" << QStringList{QStringLiteral("ＭＳ")};
    }

    // A failed field adds a marker, not a gap, so the list stays in step with kinds and the
    // mismatch shows which field failed.
    void readerLeniency()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, kinds);
        QFETCH(QStringList, values);
        DelimitedTextReader in(text);
        QStringList got;
        for (const QChar kind : kinds) {
            if (kind == u's') {
                got << in.string().value_or(QStringLiteral("<fail>"));
            } else if (kind == u'i') {
                const auto v = in.int32();
                got << (v ? QString::number(*v) : QStringLiteral("<fail>"));
            } else {
                const auto v = in.single();
                got << (v ? QString::number(*v) : QStringLiteral("<fail>"));
            }
        }
        QCOMPARE(got, values);
        // At the end the reader returns no value, whereas an empty field returns an empty string;
        // this check tells the two apart.
        QVERIFY(!in.string()); // and then the end
    }

    // The first text is for a float, the second has at most four decimal places, and neither keeps
    // trailing zeros. 0.1 has no exact binary form but must still come out short, and 1234567 must
    // not turn into exponent form.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("fixed4");
        QTest::newRow("whole") << 130.0 << QStringLiteral("130") << QStringLiteral("130");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("quarters") << 9.75 << QStringLiteral("9.75") << QStringLiteral("9.75");
        QTest::newRow("half") << 10.5 << QStringLiteral("10.5") << QStringLiteral("10.5");
        QTest::newRow("no short form") << 0.1 << QStringLiteral("0.1") << QStringLiteral("0.1");
        QTest::newRow("seven digits")
            << 1234567.0 << QStringLiteral("1234567") << QStringLiteral("1234567");
        QTest::newRow("four places")
            << 8.123456 << QStringLiteral("8.123456") << QStringLiteral("8.1235");
    }

    // The German locale writes a decimal comma, which in this file would split a number into two
    // fields. The default locale belongs to the whole program, so it is set to C before the next
    // row runs.
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, single);
        QFETCH(QString, fixed4);
        QCOMPARE(singleText(float(value)), single);
        QCOMPARE(fixed4Text(value), fixed4);
        // Whatever the user's locale, "." stays the point.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(singleText(float(value)), single);
        QLocale::setDefault(QLocale::c());
    }
};

// Runs the tests with a core application, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
