/*
 * Builds a database by cycling through the charts of a tab-separated table until n records are
 * written. Title, artist, level and table name come from the chart, while the location follows the
 * record's number and the BPM comes from a seeded generator. A file of the expected size is
 * returned without reading the table.
 */
#include "bench/real_titles_database.h"

#include "songdata/list/song_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <random>
#include <vector>

namespace {

struct Chart
{
    QString table;
    QString title;
    QString artist;
    int level = 0;
};

std::vector<Chart> charts()
{
    QFile file(QStringLiteral(TORVIN_BENCH_DATA "/bms-tables.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    std::vector<Chart> out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Starts at 1 to pass over the first line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = QString::fromUtf8(lines[i]).split(u'\t');
        // Also drops the empty piece that split leaves after a final newline.
        if (fields.size() < 5)
            continue;
        out.push_back({fields[0], fields[3], fields[4], fields[1].toInt()});
    }
    return out;
}

} // namespace

QString realTitlesDatabase(std::size_t n)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("torvin-bench-real-%1.sdb").arg(qulonglong(n)));
    if (QFileInfo(path).size() == qint64(n) * recordLayout::size)
        return path;
    const std::vector<Chart> all = charts();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    std::mt19937 rng(2316);
    std::uniform_real_distribution<float> bpm(60.0f, 300.0f);
    QByteArray chunk;
    for (std::size_t i = 0; i < n; ++i) {
        // Needs at least one chart. With 1000 charts, record 2500 takes chart 500.
        const Chart& chart = all[i % all.size()];
        SongRecord r;
        r.title = chart.title;
        r.artist = chart.artist;
        r.genre = chart.table;
        r.location = QStringLiteral("D:\\BMS\\%1\\%2.bms").arg(i / 100).arg(i);
        // Keeps the low byte only: 256 becomes 0 and -1 becomes 255.
        r.level = std::uint8_t(chart.level & 0xFF);
        r.bpm = bpm(rng);
        r.player = 1;
        const RecordBytes bytes = encodeRecord(r);
        chunk.append(bytes.data(), qsizetype(bytes.size()));
        // Writing in pieces of about 1 MiB keeps memory use independent of n.
        if (chunk.size() >= (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    if (!file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
