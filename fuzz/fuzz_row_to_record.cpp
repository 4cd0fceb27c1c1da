// Any cell texts back into a record.
#include "songdata/list/song_record.h"
#include "songdata/list/song_row.h"

#include <QString>
#include <QStringList>
#include <cstdlib>

// Splits the input into cells at 0x1F, converts them to a record, and aborts unless level and
// player survive encoding and decoding.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList parts = text.split(QChar(0x1F));
    SongRow row;
    // Missing parts leave their cells as constructed; parts beyond cell::Count are ignored.
    for (int c = 0; c < cell::Count && c < parts.size(); ++c)
        row.cells[c] = parts[c];
    const auto record = rowToRecord(row);
    // Refusing the cells is an allowed result, not a failure.
    if (!record)
        return 0;
    const RecordBytes bytes = encodeRecord(*record);
    const SongRecord again = decodeRecord(bytes.data());
    if (again.level != record->level || again.player != record->player)
        std::abort();
    return 0;
}
