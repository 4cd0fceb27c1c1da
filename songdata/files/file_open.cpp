/*
 * Opens a QFile for reading or for writing in place, and turns a failed open into a FileError. On
 * Unix the path is opened as a descriptor, which is then handed to the QFile; the kind of failure
 * comes from errno, refined by a look at the path. Elsewhere QFile opens the path itself, and
 * openFailureKind judges a failure from the file system afterwards. Both routes ask
 * isUnusableName, which tells a garbled name from a missing file.
 */
#include "songdata/files/file_open.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr QFileDevice::OpenMode writeMode = QIODevice::WriteOnly | QIODevice::Unbuffered;

#ifdef Q_OS_UNIX

FileError errnoKind(int error)
{
    switch (error) {
    case ENOENT:
        return FileError::NotFound;
    case ENOTDIR:
        return FileError::FolderNotFound;
    case EISDIR:
        return FileError::IsFolder;
    case ELOOP:
        return FileError::LinkLoop;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    case ENOMEM:
        return FileError::OutOfMemory;
    default:
        return FileError::Failed;
    }
}

// ENXIO is what opening a named pipe that nobody reads for writing gives, and
// also what opening a socket gives, or a device with nothing behind it.
FileError noSuchDeviceKind(const QString& path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileError::Failed;
    if (S_ISSOCK(st.st_mode))
        return FileError::IsSocket;
    return S_ISFIFO(st.st_mode) ? FileError::NoReader : FileError::Failed;
}

// ENOENT does not say what is missing, so NotFound is narrowed here, a garbled name before a
// missing folder. Opening out/a.txt when out does not exist gives ENOENT, then NotFound, and ends
// as FolderNotFound. error is a copy, so the calls made here cannot disturb it.
FileResult errnoFailure(int error, FileAction action, const QString& path)
{
    FileError kind = error == ENXIO ? noSuchDeviceKind(path) : errnoKind(error);
    if (kind == FileError::NotFound && isUnusableName(path))
        kind = FileError::UnusableName;
    else if (kind == FileError::NotFound && !QFileInfo(path).absoluteDir().exists())
        kind = FileError::FolderNotFound;
    return FileResult::failure(kind, action, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Opens without waiting (a pipe with no writer, or no reader, must not hang
// the program), then lets the descriptor block again for the transfer.
int openNow(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    // Skipped after a failed open, which leaves errno as open set it for the callers to read.
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// On success file owns fd and closes it; on failure fd is closed here, so the caller never closes
// it.
FileResult adopt(QFile& file, int fd, QIODevice::OpenMode mode, FileAction action,
                 const QString& path)
{
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return FileResult::success();
    ::close(fd);
    return FileResult::failure(FileError::Failed, action, path, file.errorString());
}

#else

FileResult portableFailure(QFile& file, FileAction action, const QString& path)
{
    return FileResult::failure(openFailureKind(path, action), action, path, file.errorString());
}

#endif

} // namespace

bool isUnusableName(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return false;
    const QFileInfo info(path);
    // exists follows links and is false for a link whose target is gone; isSymLink keeps such a
    // name usable, as it does name something on disk.
    return !info.exists() && !info.isSymLink();
}

FileError openFailureKind(const QString& path, FileAction action)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (isUnusableName(path))
            return FileError::UnusableName;
        if (!info.absoluteDir().exists())
            return FileError::FolderNotFound;
        if (action == FileAction::Read)
            return FileError::NotFound;
        // A missing file would have to be created in its folder, so the folder's permission
        // decides the kind.
        return QFileInfo(info.absolutePath()).isWritable() ? FileError::Failed
                                                           : FileError::AccessDenied;
    }
    if (info.isDir())
        return FileError::IsFolder;
    const bool allowed = action == FileAction::Read ? info.isReadable() : info.isWritable();
    return allowed ? FileError::Failed : FileError::AccessDenied;
}

FileResult openForReading(QFile& file, const QString& path)
{
    constexpr FileAction read = FileAction::Read;
#ifdef Q_OS_UNIX
    const int fd = openNow(path, O_RDONLY);
    if (fd < 0)
        return errnoFailure(errno, read, path);
    struct stat st
    {};
    // The descriptor is examined, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile. st starts zeroed: when fstat fails, S_ISDIR is false and the
    // kind is NotOrdinary.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileResult::failure(
            S_ISDIR(st.st_mode) ? FileError::IsFolder : FileError::NotOrdinary, read, path);
    }
    return adopt(file, fd, QIODevice::ReadOnly, read, path);
#else
    const QFileInfo info(path);
    if (info.isDir())
        return FileResult::failure(FileError::IsFolder, read, path);
    if (info.exists() && !info.isFile())
        return FileResult::failure(FileError::NotOrdinary, read, path);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return portableFailure(file, read, path);
    return FileResult::success();
#endif
}

FileResult openInPlace(QFile& file, const QString& path, bool cut)
{
    constexpr FileAction write = FileAction::Write;
#ifdef Q_OS_UNIX
    // Without O_CREAT a missing file is a failure, not a new file. O_NOCTTY keeps a terminal
    // opened here from becoming the controlling one.
    const int fd = openNow(path, O_WRONLY | O_NOCTTY | (cut ? O_TRUNC : 0));
    if (fd < 0)
        return errnoFailure(errno, write, path);
    return adopt(file, fd, writeMode, write, path);
#else
    file.setFileName(path);
    if (!file.open(cut ? writeMode | QIODevice::Truncate : writeMode))
        return portableFailure(file, write, path);
    return FileResult::success();
#endif
}
