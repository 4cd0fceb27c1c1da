/*
 * Gets a position list from one of three places, told apart by the value: standard input for "-",
 * the file named after a leading "@", or else the value's own text. open() comes before read(),
 * which takes its bytes from the file opened there; for a list in the value itself open() has
 * nothing to do. read() passes the text through a PositionListReader, which calls take for each
 * good item as it ends.
 */
#include "app/position_source.h"

#include "app/english_file_message.h"
#include "app/standard_streams.h"
#include "songdata/files/file_open.h"

#include <QByteArray>
#include <cstdio>
#include <utility>

PositionSource::PositionSource(QString value)
    : m_value(std::move(value)),
      m_argument(m_value != QLatin1String("-") && !m_value.startsWith(u'@'))
{}

bool PositionSource::open(QString& error)
{
    if (m_argument)
        return true;
    if (m_value == QLatin1String("-")) {
        if (standardInputWasClosed()) {
            error = QStringLiteral("--mark - reads the positions from standard input, but "
                                   "standard input is closed");
            return false;
        }
        if (m_file.open(stdin, QIODevice::ReadOnly))
            return true;
        error = QStringLiteral("cannot open the position list on standard input: %1")
                    .arg(m_file.errorString());
        return false;
    }
    // A list never comes from a pipe or a device that the program would wait on.
    const QString path = m_value.mid(1);
    if (path.isEmpty()) {
        error = QStringLiteral("--mark @ wants the name of a file after the @");
        return false;
    }
    const FileResult opened = openForReading(m_file, path);
    if (!opened.ok())
        error = QStringLiteral("cannot open the position list: %1").arg(englishFileMessage(opened));
    return opened.ok();
}

PositionSource::Outcome PositionSource::read(const PositionListReader::Take& take, QString& error)
{
    // Settles the outcome once reading stops: a bad list puts the item's text alone in error,
    // where CannotRead puts a whole sentence.
    const auto ended = [&](PositionListReader& reader) {
        if (reader.finish())
            return Outcome::Read;
        error = reader.badItem();
        return Outcome::Bad;
    };
    if (m_argument) {
        PositionListReader reader(PositionListReader::Separators::Commas, take);
        reader.read(m_value);
        return ended(reader);
    }
    PositionListReader reader(PositionListReader::Separators::CommasAndBlanks, take);
    // An item may straddle two chunks: the one reader carries a half-read number over to the next.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    // Reads to the end, but never past the cap: standard input may be a
    // pipe or a device that never ends.
    for (;;) {
        const qint64 got = m_file.read(chunk.data(), chunk.size());
        if (got < 0) {
            error = QStringLiteral("cannot read the position list: %1").arg(m_file.errorString());
            return Outcome::CannotRead;
        }
        if (got == 0)
            return ended(reader);
        total += got;
        // Checked before this chunk is parsed, though ranges from earlier chunks may have gone to
        // take by then.
        if (total > maxPositionListBytes) {
            error = QStringLiteral("the position list is longer than %1 MB")
                        .arg(maxPositionListBytes >> 20);
            return Outcome::CannotRead;
        }
        reader.read(QByteArrayView(chunk.constData(), got));
        // One bad item decides the whole list, so the rest of the input is left unread.
        if (reader.isBad())
            return ended(reader);
    }
}
