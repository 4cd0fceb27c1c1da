/*
 * Builds an invented song database in the temporary folder and hands back its path, reusing a file
 * that already has the expected size. One seeded generator is passed through the whole run: each
 * record draws its words and numbers from it in a fixed order, is encoded to its fixed-size bytes
 * and joins a chunk that is written out as it fills. Adding, dropping or reordering a draw
 * therefore changes the records that follow.
 */
#include "bench/database_generator.h"

#include "songdata/text/cp932.h"
#include "songdata/list/song_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <random>

namespace {

// The position and number of the words decide what a draw picks, so editing the list changes the
// generated text.
const QStringList& words()
{
    static const QStringList list = {
        QStringLiteral("星"),         QStringLiteral("夜明け"), QStringLiteral("カノン"),
        QStringLiteral("蒼い"),       QStringLiteral("閃光"),   QStringLiteral("ネオン"),
        QStringLiteral("月"),         QStringLiteral("白昼夢"), QStringLiteral("電脳"),
        QStringLiteral("回廊"),       QStringLiteral("風"),     QStringLiteral("輪舞曲"),
        QStringLiteral("迷宮"),       QStringLiteral("紅蓮"),   QStringLiteral("雪"),
        QStringLiteral("時計"),       QStringLiteral("森"),     QStringLiteral("幻想"),
        QStringLiteral("ミラージュ"), QStringLiteral("静寂"),   QStringLiteral("果て"),
        QStringLiteral("天空"),       QStringLiteral("階段"),   QStringLiteral("桜"),
        QStringLiteral("ｽﾀｰ"),        QStringLiteral("ﾗﾝﾅｰ"),   QStringLiteral("Blue"),
        QStringLiteral("Night"),      QStringLiteral("の"),     QStringLiteral("と"),
        QStringLiteral("〜"),         QStringLiteral("（"),     QStringLiteral("）"),
        QStringLiteral("Ⅱ"),          QStringLiteral("①"),      QStringLiteral("髙"),
    };
    return list;
}

// Draws the length first, both bounds included, then joins that many words without spaces; a word
// may repeat.
QString phrase(std::mt19937& rng, int minWords, int maxWords)
{
    std::uniform_int_distribution<int> count(minWords, maxWords);
    std::uniform_int_distribution<int> pick(0, int(words().size()) - 1);
    QString text;
    for (int i = count(rng); i > 0; --i)
        text += words()[pick(rng)];
    return text;
}

QByteArray record(std::mt19937& rng, std::size_t index)
{
    SongRecord r;
    r.title = phrase(rng, 2, 6);
    // The phrase above is drawn even when this title replaces it, so every record takes its title
    // draws from the generator. Records 0, 10, 20 and so on get the ASCII title.
    if (index % 10 == 0)
        r.title = QStringLiteral("Track %1 [ANOTHER]").arg(index);
    r.artist = phrase(rng, 1, 3);
    r.genre = phrase(rng, 1, 2);
    // A hundred songs share a folder: index 1234 gives D:\BMS\12\1234.bme.
    r.location = QStringLiteral("D:\\BMS\\%1\\%2.bme").arg(index / 100).arg(index);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> bpm(60.0f, 300.0f);
    // Gives 0 to 12, slightly unevenly: of the 256 byte values, 20 lead to each of 0 to 8 and 19
    // to each of 9 to 12.
    r.level = std::uint8_t(byte(rng) % 13);
    r.rank = std::uint8_t(byte(rng) % 4);
    r.bpm = bpm(rng);
    r.player = 1;
    r.midi = std::uint8_t(byte(rng) % 2);
    r.bmp = std::uint8_t(byte(rng) % 2);
    const RecordBytes bytes = encodeRecord(r);
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace

QString generatedDatabase(std::size_t n)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("torvin-bench-%1.sdb").arg(qulonglong(n)));
    // Only the size is compared, so a file made before a change to record() is still reused until
    // it is deleted.
    if (QFileInfo(path).size() == qint64(n) * recordLayout::size)
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    std::mt19937 rng(219);
    QByteArray chunk;
    for (std::size_t i = 0; i < n; ++i) {
        chunk += record(rng, i);
        if (chunk.size() >= (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    // QSaveFile puts the file under its final name only here, and commit() also fails if an
    // earlier write did, which is why the writes above go unchecked.
    if (!file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
