// Any file as a database.
#include "songdata/files/database_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

// Writes the input to a temporary file, loads it by path and aborts unless each whole 219 bytes
// gives one row, then reads every cell.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.sdb"));
    {
        // The inner scope closes the file, flushing its bytes before the load.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    SongList list;
    // A partial last record is no error: 500 bytes must give 2 rows.
    if (!loadDatabase(path, list, MissingDatabase::Fail).ok() || list.recordCount() != size / 219)
        std::abort();
    for (std::size_t i = 0; i < list.recordCount(); ++i) {
        for (int c = 0; c < cell::Count; ++c)
            (void)list.cell(i, c);
    }
    return 0;
}
