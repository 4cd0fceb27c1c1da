/*
 * Checks the code page 932 converter in both directions against a reference table read from a text
 * file. The table is loaded once before the tests and then only read, so the tests do not depend
 * on each other's order. The first tests sweep single bytes, byte pairs and UTF-16 units
 * exhaustively; the later ones feed rows from a _data slot to the slot of the same name. The idea
 * running through them is the escape: a byte that is no character decodes to escapeBase plus its
 * value, and encoding turns it back into that byte.
 */
#include "songdata/text/cp932.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTest>

class TestCp932 : public QObject
{
    Q_OBJECT

    QHash<QByteArray, char16_t> m_oracle;

    static bool unmappedBySystem(unsigned char b)
    {
        // Bytes that the system converter leaves unmapped although Python's
        // codec gives them private-use characters; they travel as escapes.
        return b == 0x80 || b == 0xA0 || b >= 0xFD;
    }

private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them if a check in it fails.
    void initTestCase()
    {
        QFile file(QStringLiteral(TORVIN_TEST_DATA "/cp932-decode.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        while (!file.atEnd()) {
            // A line holds the code's bytes and its UTF-16 unit, both in hex: "8160 FF5E" would
            // store the key 81 60 with the value U+FF5E. Lines that do not split into exactly two
            // parts are passed over.
            const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
            if (parts.size() == 2)
                m_oracle.insert(QByteArray::fromHex(parts[0]),
                                char16_t(parts[1].toUShort(nullptr, 16)));
        }
        // Later tests loop over this table, so with an empty or truncated file they would pass
        // while checking little or nothing.
        QVERIFY(m_oracle.size() > 9000);
    }

    void everySingleByteMatchesTheOracle()
    {
        for (int b = 0; b < 256; ++b) {
            const QByteArray bytes(1, char(b));
            const QString text = cp932::decode(bytes);
            // One unit per byte holds even for a lead byte standing alone, and it makes text[0]
            // below valid.
            QCOMPARE(text.size(), 1);
            const char16_t expected = m_oracle.contains(bytes) && !unmappedBySystem(b)
                                          ? m_oracle.value(bytes)
                                          : char16_t(cp932::escapeBase + b);
            QVERIFY2(text[0].unicode() == expected, qPrintable(QString::number(b, 16)));
            QCOMPARE(cp932::encode(text), bytes);
        }
    }

    void everyByteSequenceMatchesTheOracle()
    {
        // Mismatches are counted and compared once at the end, since the loops go through 60 lead
        // bytes times 256 trail bytes, 15,360 pairs.
        int mismatches = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            // Bytes A0 to DF do not start a pair; the single-byte test covers them.
            if (lead >= 0xA0 && lead < 0xE0)
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                // Adding a char appends exactly one byte, so a trail of 0 still gives a two-byte
                // sequence.
                const QByteArray bytes = QByteArray(1, char(lead)) + char(trail);
                const QString text = cp932::decode(bytes);
                if (m_oracle.contains(bytes)) {
                    if (text.size() != 1 || text[0].unicode() != m_oracle.value(bytes))
                        ++mismatches;
                    continue;
                }
                // Not a character: the lead byte is escaped and the trail
                // byte decodes on its own.
                if (text.size() != 2 || text[0].unicode() != cp932::escapeBase + lead ||
                    text.mid(1) != cp932::decode(bytes.mid(1)))
                    ++mismatches;
            }
        }
        QCOMPARE(mismatches, 0);
    }

    void decodedTextEncodesToTheSameCharacters()
    {
        // Byte for byte, except where code page 932 has two codes for one
        // character (NEC and IBM extensions): then the preferred code.
        for (auto it = m_oracle.cbegin(); it != m_oracle.cend(); ++it) {
            if (it.key().size() == 1 && unmappedBySystem(uchar(it.key()[0])))
                continue;
            const QString text = cp932::decode(it.key());
            const QByteArray again = cp932::encode(text);
            // Different bytes are accepted if they decode to the same text. EE EF, for example,
            // decodes to U+2170, which encodes as FA 40, and that decodes to U+2170 again.
            if (again != it.key())
                QVERIFY2(cp932::decode(again) == text, it.key().toHex().constData());
        }
    }

    // Where code page 932 has several codes for one character, the encoder
    // writes the one Windows writes: the JIS X 0208 code, else the NEC row 13
    // code, else the IBM extension; never the NEC-selected copy of the IBM
    // extensions (lead bytes ED and EE).
    static int preference(const QByteArray& code)
    {
        // The cast keeps bytes from 80 up positive where char is signed; the range checks below
        // rely on that. The code must not be empty.
        const uchar lead = uchar(code[0]);
        if (code.size() == 1 || lead < 0x87 || (lead >= 0x88 && lead < 0xED))
            return 0;
        if (lead == 0x87)
            return 1;
        // Leads ED to F9 end up with 3. That includes the user area, F0 to F9, where the rank
        // matters only if another code shares the character.
        return lead >= 0xFA ? 2 : 3;
    }

    void everyCharacterEncodesToItsPreferredCode()
    {
        QHash<char16_t, QByteArray> preferred;
        for (auto it = m_oracle.cbegin(); it != m_oracle.cend(); ++it) {
            if (it.key().size() == 1 && unmappedBySystem(uchar(it.key()[0])))
                continue;
            // QHash iterates in no fixed order, so the lower rank has to win whichever code comes
            // first: for U+2252, 81 E0 (rank 0) beats 87 90 (rank 1). The end check must precede
            // the dereference.
            const auto known = preferred.constFind(it.value());
            if (known == preferred.cend() || preference(it.key()) < preference(*known))
                preferred.insert(it.value(), it.key());
        }
        // Characters that code page 932 lacks but whose look-alike it has.
        const QHash<char16_t, QByteArray> lookAlikes{
            {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"},
            {0x00AC, "\x81\xCA"}, {0x2014, "\x81\x5C"}, {0x2016, "\x81\x61"},
            {0x203E, "\x7E"},     {0x2212, "\x81\x7C"}, {0x301C, "\x81\x60"},
        };
        QStringList mismatches;
        for (int cp = 0; cp < 0x10000; ++cp) {
            const char16_t unit = char16_t(cp);
            // The table comes first, then the look-alikes, then "?": U+00A5 is expected as 5C.
            // Escapes override all three on the next lines.
            QByteArray expected = preferred.value(unit, lookAlikes.value(unit, "?"));
            if (cp932::isEscape(unit))
                expected = QByteArray(1, char(unit - cp932::escapeBase));
            const QByteArray bytes = cp932::encode(QStringView(&unit, 1));
            if (bytes != expected)
                mismatches << QString::number(cp, 16) + u'>' + QString::fromLatin1(bytes.toHex());
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 20).join(u' ')));
    }

    void windowsMappings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("backslash") << QByteArray("\x5C") << QStringLiteral("\\");
        QTest::newRow("tilde") << QByteArray("\x7E") << QStringLiteral("~");
        // 81 60 decodes to U+FF5E, not U+301C; the latter is accepted by the encoder only as a
        // look-alike.
        QTest::newRow("wave dash") << QByteArray("\x81\x60") << QString(QChar(0xFF5E));
        QTest::newRow("minus") << QByteArray("\x81\x7C") << QString(QChar(0xFF0D));
        QTest::newRow("NEC circled one") << QByteArray("\x87\x40") << QString(QChar(0x2460));
        QTest::newRow("IBM extension") << QByteArray("\xFA\x40") << QString(QChar(0x2170));
        QTest::newRow("user area start") << QByteArray("\xF0\x40") << QString(QChar(0xE000));
        // The user area is linear: 10 lead bytes times 188 trail bytes give 1,880 characters, so
        // the last is E000 + 757 hex (1,879).
        QTest::newRow("user area end") << QByteArray("\xF9\xFC") << QString(QChar(0xE757));
        QTest::newRow("control bytes")
            << QByteArray("\x1A\x1C\x7F") << QStringLiteral("\x1A\x1C\x7F");
        QTest::newRow("half-width kana")
            << QByteArray("\xB1\xB0\xC3\xA8\xBD\xC4") << QStringLiteral("ｱｰﾃｨｽﾄ");
    }

    void windowsMappings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(cp932::decode(bytes), text);
        QCOMPARE(cp932::encode(text), bytes);
    }

    void foreignBytesComeBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lone lead byte at the end") << QByteArray("AB\x82");
        // EE is a lead byte, but neither the space after it nor the end of the text completes a
        // pair, so both are escaped; the other high bytes decode singly.
        QTest::newRow("EUC-KR title") << QByteArray("\xC7\xD1\xB1\xB9\xBE\xEE \xB0\xEE");
        QTest::newRow("unmapped single bytes") << QByteArray("\x80\xA0\xFD\xFE\xFF");
        QTest::newRow("lead byte before a space") << QByteArray("\x81 \x81");
    }

    void foreignBytesComeBackUnchanged()
    {
        QFETCH(QByteArray, bytes);
        const QString text = cp932::decode(bytes);
        QCOMPARE(cp932::encode(text), bytes);
        // Escapes must not be displayed as "?", which could be mistaken for a character of the
        // text itself.
        QVERIFY(!cp932::displayText(text).contains(QChar(u'?')) || bytes.contains('?'));
    }

    void escapesAreShownAsReplacementCharacters()
    {
        // The literal is split because B is a hex digit and would otherwise be read as part of the
        // \x80 escape.
        const QString text = cp932::decode(QByteArray("A\x80"
                                                      "B"));
        QCOMPARE(cp932::displayText(text), QStringLiteral("A\uFFFDB"));
    }

    // Text shown as UTF-8 keeps its characters beyond the BMP, even one
    // whose low half is also an escape's unit; only what stands alone goes.
    void onlyUnpairedSurrogatesAreReplaced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QChar high(0xD800), lowLikeEscape(0xDC80), low(0xDE00);
        QTest::newRow("pair with an escape's low half")
            << (QString(high) + lowLikeEscape) << (QString(high) + lowLikeEscape);
        QTest::newRow("emoji") << QStringLiteral("\U0001F3B5!") << QStringLiteral("\U0001F3B5!");
        QTest::newRow("lone high") << (QString(high) + u'a') << QStringLiteral("\uFFFDa");
        QTest::newRow("high at the end") << (u'a' + QString(high)) << QStringLiteral("a\uFFFD");
        QTest::newRow("lone low") << QString(low) << QStringLiteral("\uFFFD");
        // The first high surrogate is followed by another high, so it stands alone and is
        // replaced; the second pairs with the low one and stays.
        QTest::newRow("two highs, then a low")
            << (QString(high) + high + low) << (QStringLiteral("\uFFFD") + high + low);
    }

    void onlyUnpairedSurrogatesAreReplaced()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(cp932::displayText(text), shown);
    }

    void unrepresentableCharactersBecomeQuestionMarks()
    {
        // Each character gives one "?", whatever width it would have had.
        QCOMPARE(cp932::encode(QStringLiteral("한é")), QByteArray("??"));
    }

    void fieldsAreCutAndPadded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("padded") << QStringLiteral("AB") << 5 << QByteArray("AB   ");
        QTest::newRow("cut") << QStringLiteral("ABCDEF") << 4 << QByteArray("ABCD");
        QTest::newRow("double-byte padded")
            << QStringLiteral("曲") << 4 << QByteArray("\x8B\xC8  ");
        // The cut counts bytes, not characters: of 8B C8 8B C8 the first three remain, so a field
        // can end in a lone lead byte.
        QTest::newRow("half a character kept")
            << QStringLiteral("曲曲") << 3 << QByteArray("\x8B\xC8\x8B");
        QTest::newRow("empty") << QString() << 3 << QByteArray("   ");
    }

    void fieldsAreCutAndPadded()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QByteArray, field);
        // Starting from NUL bytes shows that the padding spaces are written by encodeField itself.
        QByteArray out(width, '\0');
        cp932::encodeField(text, out.data(), std::size_t(width));
        QCOMPARE(out, field);
    }
};

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
