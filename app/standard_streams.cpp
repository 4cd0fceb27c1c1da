#include "app/standard_streams.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool inputClosed = false;
bool outputClosed = false;

#ifdef Q_OS_UNIX
// Whether `path` names this process's descriptor 1 itself: the parents
// made canonical (/dev/fd and /proc/self become /proc/PID), the last part
// taken as it is, since its link leads to what the descriptor holds.
bool isOwnDescriptorOne(const QString& path)
{
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || info.fileName() != QLatin1String("1"))
        return false;
    static const QRegularExpression descriptors(
        QStringLiteral("^/proc/%1(/task/[0-9]+)?/fd$").arg(::getpid()));
    return descriptors.match(parent).hasMatch() || parent == QLatin1String("/dev/fd");
}
#endif

} // namespace

void keepStandardStreamsOpen()
{
#ifdef Q_OS_UNIX
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1)
            continue;
        if (stream == 0)
            inputClosed = true;
        if (stream == 1)
            outputClosed = true;
        // The lowest free number is the stream's own, being closed.
        const int null = ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        if (null != -1 && null != stream)
            ::close(null);
    }
#endif
}

bool standardInputWasClosed()
{
    return inputClosed;
}

bool standardOutputWasClosed()
{
    return outputClosed;
}

bool namesClosedStandardOutput(const QString& path)
{
#ifdef Q_OS_UNIX
    if (!outputClosed || path.isEmpty())
        return false;
    QString at = QFileInfo(path).absoluteFilePath();
    // As many links as the system follows in one name.
    for (int link = 0; link <= 40; ++link) {
        if (isOwnDescriptorOne(at))
            return true;
        const QFileInfo info(at);
        if (!info.isSymLink())
            return false;
        at = info.symLinkTarget();
    }
#else
    Q_UNUSED(path);
#endif
    return false;
}
