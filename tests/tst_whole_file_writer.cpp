/*
 * Checks that a whole-file write does the right thing for whatever already stands at its target: a
 * missing or ordinary file is replaced by a new one, while devices, pipes, hard-linked files and
 * files of other owners are written in place or refused with a fitting error. One data-driven test
 * builds each target in a fresh temporary folder, records its state, runs open, write and commit,
 * then compares the result, the contents and the state afterwards. Two more tests cover a pipe
 * whose reader quits and a writer dropped before its commit.
 */
#include "songdata/files/file_open.h"
#include "songdata/files/whole_file_writer.h"
#include "tests/record_fixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// What stands at the target before the write.
enum class Setup {
    Nothing,
    OrdinaryFile,
    LinkToFile,
    HardLink,
    OtherOwner,
    OtherGroup,
    NullDevice,
    LinkToNullDevice,
    FullDevice,
    PipeWithoutReader,
    LinkToPipeWithoutReader,
    LinksInACircle,
    LinksToAFileNotThereYet,
    PipeWithReader,
    PipeByDescriptor,
    Socket,
    FileInReadOnlyFolder,
    Folder,
    GarbledName,
};

// Device nodes and changes of owner take root, while a read-only folder stops everyone but root.
// No single run can therefore cover every row.
enum class Needs { Anyone, Root, NonRoot };

// At 14 bytes this is shorter than the 23 bytes put in the old file, so a write in place that did
// not cut the file would leave a visible tail.
const QByteArray contents = "new contents\r\n";

struct stat statOf(const QString& path, bool follow = true)
{
    // Zeroed first and the call's result ignored, so a path that does not exist, or links in a
    // circle, give a mode of 0 instead of leftover values.
    struct stat st
    {};
    const QByteArray name = QFile::encodeName(path);
    if (follow)
        ::stat(name.constData(), &st);
    else
        ::lstat(name.constData(), &st);
    return st;
}

// A Unix socket bound at path; its descriptor, or -1.
int listeningSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || std::size_t(name.size()) >= sizeof(address.sun_path))
        return -1;
    // The address was zeroed and the length check keeps one byte free, so the copied path ends in
    // a null byte.
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs the full sequence and stops at the first failure. replacedWhole is set only after open
// succeeds, so the caller must initialise it; it then keeps that value when the target is refused.
FileResult writeWhole(const QString& path, bool* replacedWhole = nullptr)
{
    WholeFileWriter writer(path);
    if (FileResult r = writer.open(); !r.ok())
        return r;
    if (replacedWhole)
        *replacedWhole = writer.replacesWhole();
    if (FileResult r = writer.write(contents.constData(), contents.size()); !r.ok())
        return r;
    return writer.commit();
}

} // namespace

// The enums have to be declared before this, and the macro has to stand at global scope, so it
// comes after the unnamed namespace and before the first data column that uses them.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Needs)

class TestWholeFileWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // The device number matters for device nodes alone; for a named pipe mknod ignores it, hence
    // the default of 0.
    void makeNode(const QString& name, mode_t mode, dev_t device = 0)
    {
        QCOMPARE(::mknod(QFile::encodeName(path(name)).constData(), mode, device), 0);
    }

    // The target is made absolute but need not exist, which allows dangling and circular links.
    // Inside the class this name hides the system's link(), so that one is called with a leading
    // "::".
    void link(const QString& target, const QString& name)
    {
        QCOMPARE(::symlink(QFile::encodeName(path(target)).constData(),
                           QFile::encodeName(path(name)).constData()),
                 0);
    }

private Q_SLOTS:
    // Runs before each data row, so every setup starts with an empty folder and can reuse the same
    // names.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        // One setup takes away write permission on the folder. It is given back here, also after a
        // failed check, because the temporary folder cannot delete its files without it.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    }

    void targets_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Needs>("needs");
        QTest::addColumn<FileError>("kind");
        QTest::addColumn<bool>("whole"); // written beside and renamed
        QTest::newRow("no file yet") << Setup::Nothing << Needs::Anyone << FileError::None << true;
        QTest::newRow("an ordinary file")
            << Setup::OrdinaryFile << Needs::Anyone << FileError::None << true;
        QTest::newRow("a link to an ordinary file")
            << Setup::LinkToFile << Needs::Anyone << FileError::None << true;
        // A rename would give this name a new file and leave the other name with the old contents,
        // so the file has to be written in place.
        QTest::newRow("a file with two hard links")
            << Setup::HardLink << Needs::Anyone << FileError::None << false;
        // A file made beside it would belong to the user who writes, so replacing it would change
        // the owner.
        QTest::newRow("a file of another owner")
            << Setup::OtherOwner << Needs::Root << FileError::None << false;
        QTest::newRow("a file of another group")
            << Setup::OtherGroup << Needs::Root << FileError::None << false;
        QTest::newRow("a null device")
            << Setup::NullDevice << Needs::Root << FileError::None << false;
        QTest::newRow("a link to a null device")
            << Setup::LinkToNullDevice << Needs::Root << FileError::None << false;
        QTest::newRow("a full device")
            << Setup::FullDevice << Needs::Root << FileError::DiskFull << false;
        QTest::newRow("a pipe without reader")
            << Setup::PipeWithoutReader << Needs::Anyone << FileError::NoReader << false;
        QTest::newRow("a link to a pipe without reader")
            << Setup::LinkToPipeWithoutReader << Needs::Anyone << FileError::NoReader << false;
        QTest::newRow("links in a circle")
            << Setup::LinksInACircle << Needs::Anyone << FileError::LinkLoop << false;
        QTest::newRow("links to a file not there yet")
            << Setup::LinksToAFileNotThereYet << Needs::Anyone << FileError::None << true;
        QTest::newRow("a pipe with a reader")
            << Setup::PipeWithReader << Needs::Anyone << FileError::None << false;
        // /dev/stdout into a pipe, or a shell's >(…): links that end at
        // "pipe:[…]", which is no path (the write tried to make "" before).
        QTest::newRow("a pipe named by its descriptor")
            << Setup::PipeByDescriptor << Needs::Anyone << FileError::None << false;
        QTest::newRow("a socket") << Setup::Socket << Needs::Anyone << FileError::IsSocket << false;
        // No new file can be made beside the target in such a folder, but the file itself can
        // still be opened for writing.
        QTest::newRow("a writable file in a read-only folder")
            << Setup::FileInReadOnlyFolder << Needs::NonRoot << FileError::None << false;
        QTest::newRow("a folder") << Setup::Folder << Needs::Anyone << FileError::IsFolder << false;
        QTest::newRow("a garbled name")
            << Setup::GarbledName << Needs::Anyone << FileError::UnusableName << false;
    }

    void targets()
    {
        QFETCH(Setup, setup);
        QFETCH(Needs, needs);
        QFETCH(FileError, kind);
        QFETCH(bool, whole);
        // The effective user counts, since the system checks permissions against it.
        const bool root = ::geteuid() == 0;
        if (needs == Needs::Root && !root)
            QSKIP("needs root: device nodes and other owners");
        if (needs == Needs::NonRoot && root)
            QSKIP("running as root: a read-only folder is still writable");

        // The default target does not exist yet. A setup either creates something at this name or
        // points target elsewhere.
        QString target = path(QStringLiteral("target"));
        const QString file = path(QStringLiteral("file"));
        // Written for every setup, also where it is not the target, so the folder's listing is
        // known in advance.
        QVERIFY(writeFile(file, "old and longer contents"));
        // Descriptors that only some setups open; -1 means not open, and the later code tests for
        // that before it uses or closes them.
        int reader = -1;
        int writerEnd = -1;
        int socketAt = -1;
        switch (setup) {
        case Setup::Nothing:
            break;
        case Setup::OrdinaryFile:
            target = file;
            break;
        case Setup::LinkToFile:
            link(QStringLiteral("file"), QStringLiteral("target"));
            break;
        case Setup::HardLink:
            QCOMPARE(
                ::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()),
                0);
            break;
        case Setup::OtherOwner:
            target = file;
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
            break;
        case Setup::OtherGroup:
            target = file;
            // Root runs this case and owner 0 is root itself, so the group is the only thing that
            // differs.
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 0, 65534), 0);
            break;
        case Setup::NullDevice:
            // On Linux, character device 1:3 is the null device. A private node is made so that a
            // wrong replacement would hit the temporary folder and not the system's own device.
            makeNode(QStringLiteral("target"), S_IFCHR | 0666, makedev(1, 3));
            break;
        case Setup::LinkToNullDevice:
            makeNode(QStringLiteral("null"), S_IFCHR | 0666, makedev(1, 3));
            link(QStringLiteral("null"), QStringLiteral("target"));
            break;
        case Setup::FullDevice:
            // Device 1:7 on Linux fails each write with "no space left", which gives a full disk
            // without filling one.
            makeNode(QStringLiteral("target"), S_IFCHR | 0666, makedev(1, 7));
            break;
        case Setup::PipeWithoutReader:
            makeNode(QStringLiteral("target"), S_IFIFO | 0600);
            break;
        case Setup::LinkToPipeWithoutReader:
            makeNode(QStringLiteral("pipe"), S_IFIFO | 0600);
            link(QStringLiteral("pipe"), QStringLiteral("target"));
            break;
        case Setup::LinksInACircle:
            // Each link names the other, so following either one never reaches a file.
            link(QStringLiteral("target"), QStringLiteral("loop"));
            link(QStringLiteral("loop"), QStringLiteral("target"));
            break;
        case Setup::LinksToAFileNotThereYet:
            // The chain runs from "target" to "middle" to "new", and "new" does not exist. The
            // write has to create it there and leave both links alone.
            link(QStringLiteral("middle"), QStringLiteral("target"));
            link(QStringLiteral("new"), QStringLiteral("middle"));
            break;
        case Setup::PipeWithReader:
            makeNode(QStringLiteral("target"), S_IFIFO | 0600);
            // Without O_NONBLOCK this open would wait for a writer, and the writer only comes
            // later on this same thread.
            reader = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            break;
        case Setup::PipeByDescriptor: {
            int ends[2];
            QCOMPARE(::pipe(ends), 0);
            reader = ends[0];
            writerEnd = ends[1];
            // Names the pipe's write end by its descriptor, so that end must stay open until the
            // write is over.
            target = QStringLiteral("/dev/fd/%1").arg(writerEnd);
            break;
        }
        case Setup::Socket:
            socketAt = listeningSocket(target);
            QVERIFY(socketAt >= 0);
            break;
        case Setup::FileInReadOnlyFolder:
            target = file;
            QVERIFY(QFile::setPermissions(m_dir->path(),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            break;
        case Setup::Folder:
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("target")));
            break;
        case Setup::GarbledName:
            // U+FFFD stands for bytes that could not be decoded. The real name is lost, so writing
            // would create a file with a different one.
            target = path(QStringLiteral("caf\uFFFD.zjl"));
            break;
        }
        // Taken after the setup and before the write, once through links and once for the link
        // itself.
        const struct stat before = statOf(target);
        const struct stat linkBefore = statOf(target, false);

        QElapsedTimer clock;
        clock.start();
        bool replacedWhole = false;
        const FileResult result = writeWhole(target, &replacedWhole);
        // A write to a pipe or device can block, for instance while it waits for a reader. A wait
        // that ends late still fails here.
        QVERIFY2(clock.elapsed() < 10000, "the write waited");
        QCOMPARE(result.kind, kind);
        QCOMPARE(replacedWhole, whole);
        // The error must name the path the caller gave, not the end of a link: for a link to a
        // pipe it is the link's path.
        if (!result.ok())
            QCOMPARE(result.path, target);

        const struct stat after = statOf(target);
        const struct stat linkAfter = statOf(target, false);
        switch (setup) {
        case Setup::Nothing:
        case Setup::OrdinaryFile:
        case Setup::FileInReadOnlyFolder:
            QCOMPARE(readFile(target), contents);
            break;
        case Setup::LinkToFile:
            QCOMPARE(readFile(file), contents);
            break;
        case Setup::HardLink:
            QCOMPARE(readFile(file), contents);
            // The same inode with two links shows that the file was written in place and that both
            // names still share it.
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_nlink, nlink_t(2));
            break;
        case Setup::OtherOwner:
            QCOMPARE(readFile(file), contents);
            QCOMPARE(after.st_uid, uid_t(65534));
            break;
        case Setup::OtherGroup:
            QCOMPARE(readFile(file), contents);
            QCOMPARE(after.st_gid, gid_t(65534));
            break;
        case Setup::PipeWithReader:
        case Setup::PipeByDescriptor: {
            QByteArray got(64, '\0');
            // The 14 bytes were left in the pipe's buffer by the finished write, so one read of up
            // to 64 gets them and no second thread is needed.
            const auto n = ::read(reader, got.data(), size_t(got.size()));
            ::close(reader);
            if (writerEnd >= 0)
                ::close(writerEnd);
            QCOMPARE(got.left(int(n)), contents);
            break;
        }
        case Setup::GarbledName:
            // The refused name must not appear, and no temporary file may be left behind either.
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"file"});
            break;
        case Setup::LinksInACircle:
            // Replacing a link by a file would have broken the circle, so both are checked to be
            // links still.
            QVERIFY(S_ISLNK(statOf(path(QStringLiteral("target")), false).st_mode));
            QVERIFY(S_ISLNK(statOf(path(QStringLiteral("loop")), false).st_mode));
            break;
        case Setup::LinksToAFileNotThereYet:
            QCOMPARE(readFile(path(QStringLiteral("new"))), contents);
            QVERIFY(S_ISLNK(statOf(path(QStringLiteral("middle")), false).st_mode));
            break;
        // Devices, folders, sockets and pipes without a reader have no contents to compare; they
        // must remain the same kind of node with the same device number.
        default:
            QCOMPARE(after.st_rdev, before.st_rdev);
            QCOMPARE(S_IFMT & after.st_mode, S_IFMT & before.st_mode);
            break;
        }
        if (socketAt >= 0) {
            // Hides the outer path of the same name. Opening the socket for reading has to report
            // the same error kind as writing to it did.
            QFile file;
            QCOMPARE(openForReading(file, target).kind, FileError::IsSocket);
            ::close(socketAt);
        }
        // Left out are the targets that had no file before the write. For the others, a link must
        // still be a link and what it leads to must keep its type.
        if (setup != Setup::Nothing && setup != Setup::GarbledName &&
            setup != Setup::LinksToAFileNotThereYet) {
            QCOMPARE(S_IFMT & after.st_mode, S_IFMT & before.st_mode);
            QCOMPARE(S_IFMT & linkAfter.st_mode, S_IFMT & linkBefore.st_mode);
        }
    }

    // A program that reads a named pipe and stops (a "head" that has seen
    // enough) before or during the write: the write says so, never that the
    // disk is full.
    void aReaderThatStopsIsNotAFullDisk_data()
    {
        QTest::addColumn<int>("readBeforeQuitting");
        QTest::newRow("before the write") << 0;
        QTest::newRow("part way through") << 1000;
    }
    void aReaderThatStopsIsNotAFullDisk()
    {
        QFETCH(int, readBeforeQuitting);
        const QString pipe = path(QStringLiteral("pipe"));
        makeNode(QStringLiteral("pipe"), S_IFIFO | 0600);
        // Opened before the writer, which would otherwise report that there is no reader.
        // O_NONBLOCK is needed for this open alone; it is cleared next so that the thread's reads
        // wait for data instead of failing at once.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        WholeFileWriter writer(pipe);
        QVERIFY(writer.open().ok());
        std::thread quitter([&] {
            QByteArray got(readBeforeQuitting, '\0');
            // A read may return fewer bytes than asked for, so it is repeated until the count is
            // reached. For a count of 0 the loop is skipped and the pipe is closed at once.
            for (qsizetype at = 0; at < got.size();) {
                const auto n = ::read(reader, got.data() + at, std::size_t(got.size() - at));
                if (n <= 0)
                    break;
                at += n;
            }
            ::close(reader);
        });
        // Waiting here makes sure the reader is gone before the first byte is written. Otherwise
        // it might close during the write, which is the other row's case.
        if (readBeforeQuitting == 0)
            quitter.join();
        // If the data fitted in the pipe's buffer, the write could succeed before the reader
        // quits. Of these 4194304 bytes just 1000 are read, so the write is still under way when
        // the pipe closes.
        const QByteArray more(4 << 20, 'x'); // far more than a pipe holds
        const FileResult result = writer.write(more.constData(), more.size());
        // A thread can be joined once only, and destroying one that was not joined ends the
        // program, so the join is done here unless it was done above.
        if (quitter.joinable())
            quitter.join();
        // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process;
        // getting this far shows that it did not.
        QCOMPARE(result.kind, FileError::ReaderGone);
        QCOMPARE(result.path, pipe);
    }

    void aWriterLeftUncommittedKeepsTheOldFile()
    {
        const QString file = path(QStringLiteral("kept.zjl"));
        QVERIFY(writeFile(file, "old"));
        {
            // The inner block destroys the writer before the checks. Without a commit the new
            // contents must be discarded: the old file stays, and the listing shows no temporary
            // file beside it.
            WholeFileWriter writer(file);
            QVERIFY(writer.open().ok());
            QVERIFY(writer.write(contents.constData(), contents.size()).ok());
        }
        QCOMPARE(readFile(file), QByteArray("old"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.zjl"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestWholeFileWriter)
#include "tst_whole_file_writer.moc"
