/*
 * Copies a database and overwrites just the location field of each record, leaving the other bytes
 * as they were.
 */
#include "bench/pack_locations.h"

#include "songdata/list/song_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

QString packLocationsDatabase(const QString& from)
{
    const QString path = QDir::temp().filePath(
        QStringLiteral("torvin-bench-packs-%1").arg(QFileInfo(from).fileName()));
    QFile in(from);
    // The fields are replaced in place, so a finished copy is exactly as long as its source.
    if (QFileInfo(path).size() == in.size())
        return path;
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    using namespace recordLayout;
    QByteArray bytes = in.readAll();
    for (qsizetype i = 0; i < bytes.size() / size; ++i) {
        char* location = bytes.data() + i * size + locationOffset;
        // Record 17 gets packs\0000002\0000017.bms. The text is 40 bytes while i has at most seven
        // digits, and it must fit locationWidth because memcpy does not check.
        const QByteArray text = QStringLiteral("D:\\BMS\\library\\packs\\%1\\%2.bms")
                                    .arg(i / 8, 7, 10, QLatin1Char('0'))
                                    .arg(i, 7, 10, QLatin1Char('0'))
                                    .toLatin1();
        // Blanks the whole field first, or the tail of a longer old location would remain.
        std::memset(location, ' ', locationWidth);
        std::memcpy(location, text.constData(), std::size_t(text.size()));
    }
    if (out.write(bytes) != bytes.size() || !out.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
