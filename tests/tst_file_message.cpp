/*
 * Checks the sentences shown when a file cannot be read or written. Every message starts as a
 * FileResult built by FileResult::failure; fileMessage turns it into Japanese for the window and
 * englishFileMessage into English for the command line, while wordingOf gives the table entry the
 * two are compared with. The list everyFailure feeds both the data rows of the first test and the
 * loop over the table.
 */
#include "app/english_file_message.h"
#include "songdata/files/file_error_wording.h"
#include "ui/file_message.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Has to name as many kinds as fileErrorKinds less one; everyKindIsWordedInBothLanguages compares
// the two numbers, so a kind added to the enum but not here makes that test fail.
const QList<FileError> everyFailure{
    FileError::NotFound,    FileError::FolderNotFound, FileError::IsFolder,
    FileError::NotOrdinary, FileError::NoReader,       FileError::ReaderGone,
    FileError::IsSocket,    FileError::LinkLoop,       FileError::AccessDenied,
    FileError::DiskFull,    FileError::UnusableName,   FileError::OutOfMemory,
    FileError::Failed,
};

} // namespace

class TestFileMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneJapaneseSentenceNamingTheFileOnce_data()
    {
        QTest::addColumn<FileError>("kind");
        QTest::addColumn<FileAction>("action");
        QTest::addColumn<QString>("path");
        for (const FileError kind : everyFailure) {
            for (const FileAction action : {FileAction::Read, FileAction::Write}) {
                const char* verb = action == FileAction::Read ? "read" : "write";
                QTest::addRow("kind %d, %s", int(kind), verb)
                    << kind << action << QStringLiteral("songs/曲.sdb");
                // The name itself holds %2 and %1. If the path were put in first and the reason
                // filled in by a second arg(), the name would be rewritten, so it has to come out
                // as it went in.
                QTest::addRow("kind %d, %s, a name with %%1 and %%2", int(kind), verb)
                    << kind << action << QStringLiteral("a%2b%1.sdb");
            }
        }
    }

    void oneJapaneseSentenceNamingTheFileOnce()
    {
        QFETCH(FileError, kind);
        QFETCH(FileAction, action);
        QFETCH(QString, path);
        const QString message =
            fileMessage(FileResult::failure(kind, action, path, QStringLiteral("理由")));
        const QString shown = shownPath(path);
        QCOMPARE(message.count(shown), 1);
        QVERIFY(message.endsWith(u'。'));
        QCOMPARE(message.count(u'。'), 1);
        // With the path cut out, a Latin letter or a percent sign left over means an unfilled
        // placeholder or untranslated words. The copy is needed because remove() changes the
        // string it is called on.
        QVERIFY2(!QString(message).remove(shown).contains(QRegularExpression("[A-Za-z%]")),
                 qPrintable(message));
        // The reason passed in is quoted for Failed alone; the other kinds explain themselves and
        // drop it.
        QCOMPARE(message.contains(QStringLiteral("理由")), kind == FileError::Failed);
    }

    // The one table holds both languages for every kind: the window's
    // sentence names the file once, the command line's words are plain
    // English, and each reaches its program.
    void everyKindIsWordedInBothLanguages()
    {
        QCOMPARE(int(everyFailure.size()), fileErrorKinds - 1);
        for (const FileError kind : everyFailure) {
            const FileErrorWording& w = wordingOf(kind);
            for (const FileAction action : {FileAction::Read, FileAction::Write}) {
                const bool reading = action == FileAction::Read;
                const QString japanese =
                    QString::fromUtf16(reading ? w.japaneseRead : w.japaneseWrite);
                const QString english = QString::fromUtf8(reading ? w.englishRead : w.englishWrite);
                const QByteArray what =
                    QByteArray::number(int(kind)) + (reading ? " read" : " write");
                QCOMPARE(japanese.count(QStringLiteral("%1")), 1);
                QCOMPARE(japanese.count(QStringLiteral("%2")), kind == FileError::Failed ? 1 : 0);
                QVERIFY2(!english.isEmpty() && !english.contains(u'%'), what.constData());
                // The class matches whatever lies outside space to tilde, so the English must be
                // printable ASCII.
                QVERIFY2(!english.contains(QRegularExpression(QStringLiteral("[^ -~]"))),
                         what.constData());
                const FileResult r = FileResult::failure(kind, action, QStringLiteral("x.sdb"));
                // Failed is left out because its sentence also has a %2, which one arg() would
                // leave standing.
                if (kind != FileError::Failed)
                    QCOMPARE(fileMessage(r), japanese.arg(QStringLiteral("x.sdb")));
                QCOMPARE(englishFileMessage(r), QStringLiteral("x.sdb: ") + english);
            }
        }
    }

    void readingAndWritingAreToldApart()
    {
        const auto words = [](FileError kind, FileAction action) {
            return fileMessage(FileResult::failure(kind, action, QStringLiteral("x")));
        };
        QVERIFY(words(FileError::AccessDenied, FileAction::Read).contains(QStringLiteral("読む")));
        QVERIFY(
            words(FileError::AccessDenied, FileAction::Write).contains(QStringLiteral("書き込む")));
        // No reason was passed here, so Failed has to say that the cause is unknown.
        QVERIFY(words(FileError::Failed, FileAction::Write).contains(QStringLiteral("原因不明")));
        QVERIFY(
            words(FileError::NotOrdinary, FileAction::Read).contains(QStringLiteral("読み込め")));
        QVERIFY(
            words(FileError::NotOrdinary, FileAction::Write).contains(QStringLiteral("書き込め")));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileMessage)
#include "tst_file_message.moc"
