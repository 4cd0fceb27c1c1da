#include "app/standard_streams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool inputClosed = false;
bool outputClosed = false;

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
