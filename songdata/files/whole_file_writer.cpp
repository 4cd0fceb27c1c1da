#include "songdata/files/whole_file_writer.h"

#include "songdata/files/file_open.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr QIODevice::OpenMode writeMode = QIODevice::WriteOnly | QIODevice::Unbuffered;

enum class Way { Beside, InPlaceCut, InPlace };

struct Target
{
    QString path; // with symbolic links followed
    Way way = Way::Beside;
    FileError refused = FileError::None;
    bool pipe = false; // a named pipe
};

bool isNamedPipe(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

// As many links in a row as a system follows before it gives up.
constexpr int maxLinksInARow = 40;

// The file the path ends at, or nothing for links that go round in a circle.
// A link to a file not there yet names the file to create. Links that end
// at what has no path (/dev/stdout into a pipe, a shell's >(…): the system
// shows "pipe:[…]") name it themselves, and it is opened through them.
std::optional<QString> followLinks(const QString& path)
{
    QString at = path;
    for (int followed = 0; followed <= maxLinksInARow; ++followed) {
        const QFileInfo link(at);
        if (!link.isSymLink())
            return at;
        if (link.exists()) {
            const QString canonical = link.canonicalFilePath();
            return canonical.isEmpty() ? at : canonical;
        }
        at = link.symLinkTarget();
    }
    return std::nullopt;
}

// A file whose replacement by a new one would change more than its bytes.
bool mustKeepItsInode(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return st.st_nlink > 1 || st.st_uid != ::geteuid() || st.st_gid != ::getegid();
#else
    Q_UNUSED(path);
    return false;
#endif
}

#ifdef Q_OS_UNIX
// The descriptor of this process that path names, link by link
// (/dev/stdout, /dev/fd/1, /proc/self/fd/3, a link to one), if it names
// one of an ordinary file opened for appending (a shell's >>): written
// beside and renamed over, the file lost what it held, where the user asked
// for the list after it.
std::optional<int> appendingDescriptor(const QString& path)
{
    static const QRegularExpression descriptors(
        QStringLiteral("^/proc/%1(/task/[0-9]+)?/fd$").arg(::getpid()));
    QString at = QFileInfo(path).absoluteFilePath();
    for (int followed = 0; followed <= maxLinksInARow; ++followed) {
        const QFileInfo info(at);
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        bool number = false;
        const int descriptor = info.fileName().toInt(&number);
        if (number && descriptor >= 0 && !parent.isEmpty() &&
            (descriptors.match(parent).hasMatch() || parent == QLatin1String("/dev/fd"))) {
            struct stat st
            {};
            const int flags = ::fcntl(descriptor, F_GETFL);
            if (flags == -1 || (flags & O_APPEND) == 0 || ::fstat(descriptor, &st) != 0 ||
                !S_ISREG(st.st_mode))
                return std::nullopt;
            return descriptor;
        }
        if (!info.isSymLink())
            return std::nullopt;
        at = info.symLinkTarget();
    }
    return std::nullopt;
}
#endif

Target inspect(const QString& path)
{
    const std::optional<QString> followed = followLinks(path);
    if (!followed)
        return Target{path, Way::Beside, FileError::LinkLoop};
    Target target{*followed};
    const QFileInfo info(target.path);
    if (!info.exists()) {
        if (isUnusableName(path))
            target.refused = FileError::UnusableName;
        else if (!info.absoluteDir().exists())
            target.refused = FileError::FolderNotFound;
        return target;
    }
    if (info.isDir())
        target.refused = FileError::IsFolder;
    else if (!info.isFile()) {
        target.way = Way::InPlace;
        target.pipe = isNamedPipe(target.path);
    } else if (mustKeepItsInode(target.path) || !QFileInfo(info.absolutePath()).isWritable())
        target.way = Way::InPlaceCut;
    return target;
}

} // namespace

// A reader of a named pipe may go away mid-write; the write must then fail
// with a message, not end the program with SIGPIPE.
struct WholeFileWriter::PipeSignal
{
#ifdef Q_OS_UNIX
    PipeSignal()
    {
        m_old = std::signal(SIGPIPE, SIG_IGN);
    }
    ~PipeSignal()
    {
        std::signal(SIGPIPE, m_old);
    }
    void (*m_old)(int) = nullptr;
#endif
};

WholeFileWriter::WholeFileWriter(QString path) : m_path(std::move(path)) {}

WholeFileWriter::~WholeFileWriter() = default;

FileResult WholeFileWriter::failure(FileError kind, const QString& reason) const
{
    return FileResult::failure(kind, FileAction::Write, m_path, reason);
}

FileResult WholeFileWriter::open()
{
#ifdef Q_OS_UNIX
    if (const std::optional<int> descriptor = appendingDescriptor(m_path))
        return openAppending(*descriptor);
#endif
    const Target target = inspect(m_path);
    if (target.refused != FileError::None)
        return failure(target.refused, QString());
    if (target.way == Way::Beside)
        return openBeside(target.path);
    m_toPipe = target.pipe;
    return openInPlace(target.path, target.way == Way::InPlaceCut);
}

FileResult WholeFileWriter::openBeside(const QString& target)
{
    // Unbuffered, so that a short write (a full disk) shows in write()'s
    // result: a buffered QSaveFile can commit a cut file (QTBUG-75077).
    m_saveFile = std::make_unique<QSaveFile>(target);
    m_saveFile->setDirectWriteFallback(true);
    if (m_saveFile->open(writeMode))
        return FileResult::success();
    const FileResult result =
        failure(openFailureKind(target, FileAction::Write), m_saveFile->errorString());
    m_saveFile.reset();
    return result;
}

FileResult WholeFileWriter::openInPlace(const QString& target, bool cut)
{
    m_inPlace = std::make_unique<QFile>();
    m_pipeSignal = std::make_unique<PipeSignal>();
    FileResult result = ::openInPlace(*m_inPlace, target, cut);
    if (!result.ok()) {
        m_inPlace.reset();
        m_pipeSignal.reset();
        result.path = m_path;
    }
    return result;
}

FileResult WholeFileWriter::openAppending(int descriptor)
{
#ifdef Q_OS_UNIX
    // A copy of the descriptor shares its place and its appending.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return failure(FileError::Failed, QString::fromLocal8Bit(std::strerror(errno)));
    m_inPlace = std::make_unique<QFile>();
    if (!m_inPlace->open(copy, writeMode, QFileDevice::AutoCloseHandle)) {
        ::close(copy);
        const QString reason = m_inPlace->errorString();
        m_inPlace.reset();
        return failure(FileError::Failed, reason);
    }
    return FileResult::success();
#else
    Q_UNUSED(descriptor);
    return failure(FileError::Failed, QString());
#endif
}

FileResult WholeFileWriter::write(const char* data, qint64 size)
{
    QFileDevice& file = m_saveFile ? static_cast<QFileDevice&>(*m_saveFile) : *m_inPlace;
    // A short write says nothing of its cause: writing the rest makes the
    // system say it.
    qint64 done = 0;
    while (done < size) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done == size)
        return FileResult::success();
    // A pipe never fills a disk: a write to it fails when its reader stops.
    if (m_toPipe)
        return failure(FileError::ReaderGone, file.errorString());
    // A file that took only part of it, or a device that says so, has no
    // more room (a full disk, a quota, a file-size limit).
    if (done > 0 || file.error() == QFileDevice::ResourceError)
        return failure(FileError::DiskFull,
                       QStringLiteral("only %1 of %2 bytes could be written").arg(done).arg(size));
    return failure(FileError::Failed, file.errorString());
}

FileResult WholeFileWriter::commit()
{
    if (m_saveFile) {
        if (!m_saveFile->commit())
            return failure(FileError::Failed, m_saveFile->errorString());
        return FileResult::success();
    }
    m_inPlace->close();
    if (m_inPlace->error() != QFileDevice::NoError)
        return failure(FileError::Failed, m_inPlace->errorString());
    return FileResult::success();
}
