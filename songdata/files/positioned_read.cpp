/*
 * Gathers a requested range over as many partial reads as it takes, stopping early at end of file
 * or on an error.
 */
#include "songdata/files/positioned_read.h"

#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

qint64 PositionedRead::read(qint64 position, char* out, qint64 length, QString& error)
{
    qint64 done = 0;
#ifdef Q_OS_UNIX
    const int fd = m_file.handle();
    while (done < length) {
        // If 300 of 1000 bytes came, this asks for 700 at position + 300.
        const ssize_t got =
            ::pread(fd, out + done, std::size_t(length - done), off_t(position + done));
        // A signal interrupted the call before any byte arrived, so the same range is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
#else
    // Held through the last read, as another thread's seek would move the shared position.
    const QMutexLocker turn(&m_turn);
    if (!m_file.seek(position)) {
        error = m_file.errorString();
        return -1;
    }
    while (done < length) {
        const qint64 got = m_file.read(out + done, length - done);
        if (got < 0) {
            error = m_file.errorString();
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
#endif
    return done;
}
