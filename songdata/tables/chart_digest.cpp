/*
 * Reads a chart file once, in blocks of 64 KB, and feeds each block to the MD5 and, when asked
 * for, the SHA-256, so memory use does not grow with the file; a file that fails to open, is too
 * large or breaks off gives no digest.
 */
#include "songdata/tables/chart_digest.h"

#include "songdata/files/file_open.h"

#include <QCryptographicHash>
#include <QFile>

std::optional<ChartDigest> readChartDigest(const QString& path, bool withSha256)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file;
    if (!openForReading(file, path).ok() || file.size() > chartSizeLimit)
        return std::nullopt;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    qint64 total = 0;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        // A failed read must not pass for the end of the file.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += n;
        // The file may grow while it is read; a chart does not.
        if (total > chartSizeLimit)
            return std::nullopt;
        md5.addData(QByteArrayView(buffer, n));
        if (withSha256)
            sha256.addData(QByteArrayView(buffer, n));
    }
    return ChartDigest{QString::fromLatin1(md5.result().toHex()),
                       withSha256 ? QString::fromLatin1(sha256.result().toHex()) : QString()};
}
