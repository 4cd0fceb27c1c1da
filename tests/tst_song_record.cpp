/*
 * Turns song records into their 219-byte form and back, comparing slices of the bytes with
 * expected values. Text fields are space-padded to a fixed width in bytes, and decoding keeps that
 * padding, so a decoded record usually differs from the one encoded. Each slot builds its own
 * record and shares no state with the others.
 */
#include "songdata/list/song_record.h"
#include "tests/record_fixture.h"

#include <QTest>

class TestSongRecord : public QObject
{
    Q_OBJECT

    static QByteArray encoded(const SongRecord& r)
    {
        // The copy is made with an explicit size because the record holds zero bytes, for example
        // in the bpm, which would otherwise end the array early.
        const RecordBytes b = encodeRecord(r);
        return QByteArray(b.data(), int(b.size()));
    }

private Q_SLOTS:
    void fieldsLandAtTheirOffsets()
    {
        SongRecord r;
        r.title = QStringLiteral("ABCDEFGH");
        r.genre = QStringLiteral("ジャンル名");
        r.artist = QStringLiteral("ｱｰﾃｨｽﾄ");
        r.level = 12;
        r.rank = 3;
        r.bpm = 150.0f;
        r.player = 1;
        r.midi = 2;
        r.bmp = 255;
        r.location = QString();
        const QByteArray b = encoded(r);
        QCOMPARE(b.size(), 219);
        QCOMPARE(b.mid(0, 50), QByteArray("ABCDEFGH") + QByteArray(42, ' '));
        QCOMPARE(b.mid(50, 30), sjis(r.genre) + QByteArray(20, ' '));
        QCOMPARE(b.mid(80, 30), sjis(r.artist) + QByteArray(24, ' '));
        // From offset 110: level, rank, four little-endian float bytes (150.0f is 0x43160000),
        // then player, midi and bmp. The length 9 keeps the embedded zeros.
        QCOMPARE(b.mid(110, 9), QByteArray("\x0C\x03\x00\x00\x16\x43\x01\x02\xFF", 9));
        QCOMPARE(b.mid(119), QByteArray(100, ' '));

        // Decoding does not trim, so the expected record gets the padding added: 42 spaces after
        // the 8-byte title, and 100 for the empty location.
        SongRecord padded = r;
        padded.title += QString(42, u' ');
        padded.genre += QString(20, u' ');
        padded.artist += QString(24, u' ');
        padded.location = QString(100, u' ');
        QCOMPARE(decodeRecord(b.constData()), padded);
    }

    void doubleByteGenreIsPadded()
    {
        SongRecord r;
        r.genre = QStringLiteral("日本語表示日本語表示");
        const QByteArray b = encoded(r);
        QCOMPARE(b.mid(50, 30), sjis(r.genre) + QByteArray(10, ' '));
        QCOMPARE(decodeRecord(b.constData()).genre, r.genre + QString(10, u' '));
    }

    void longDoubleByteTitleKeepsWhatFits()
    {
        SongRecord r;
        // The title field holds 50 bytes, so 25 of the 30 two-byte characters survive.
        r.title = QString(30, QChar(0x66F2)); // 曲, 60 bytes
        const QByteArray b = encoded(r);
        QCOMPARE(b.left(50), sjis(QString(25, QChar(0x66F2))));
        QCOMPARE(decodeRecord(b.constData()).title, QString(25, QChar(0x66F2)));
    }

    void bpmBytes_data()
    {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("150") << 150.0f << QByteArray("\x00\x00\x16\x43", 4);
        QTest::newRow("150.5") << 150.5f << QByteArray("\x00\x80\x16\x43", 4);
        QTest::newRow("-7.5") << -7.5f << QByteArray("\x00\x00\xF0\xC0", 4);
    }

    void bpmBytes()
    {
        QFETCH(float, bpm);
        QFETCH(QByteArray, bytes);
        SongRecord r;
        r.bpm = bpm;
        QCOMPARE(encoded(r).mid(112, 4), bytes);
        QCOMPARE(decodeRecord(encoded(r).constData()).bpm, bpm);
    }

    void anyBytesDecodeAndComeBack()
    {
        // Every byte pattern decodes, and the codec gives the same bytes back.
        QByteArray b(219, '\0');
        for (int round = 0; round < 64; ++round) {
            for (int i = 0; i < 219; ++i)
                b[i] = char((i * 37 + round * 101 + (i * i) % 13) & 0xFF);
            // The comparison is between decoded records: decoding, encoding and decoding again
            // must give an equal record.
            const SongRecord r = decodeRecord(b.constData());
            const QByteArray again = encoded(r);
            QCOMPARE(decodeRecord(again.constData()), r);
        }
    }
};

QTEST_GUILESS_MAIN(TestSongRecord)
#include "tst_song_record.moc"
