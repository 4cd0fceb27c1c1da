#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The MD5 and SHA-256 of a chart file, in lower-case hex, as tables list
// them; the SHA-256 empty when it was not asked for.
struct ChartDigest
{
    QString md5;
    QString sha256;
};

// Chart files are a few hundred kilobytes; anything beyond this is not one.
constexpr qint64 chartSizeLimit = 64 * 1024 * 1024;

// The digest of the chart file at path, or none when it is not an ordinary
// file that can be read whole within the size limit (a folder, a pipe, a
// device, a missing file). Never waits on a pipe. Tables give an MD5 for
// nearly every chart, so the SHA-256 is worked out only when asked for.
std::optional<ChartDigest> readChartDigest(const QString& path, bool withSha256 = true);
