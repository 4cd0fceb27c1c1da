/*
 * Checks how a field's raw bytes become shown text under each of six display encodings. One table
 * of byte strings and expected cells feeds three data-driven tests: the text itself, the decoder's
 * use of a caller's buffer, and the shortcut that tells whether a field shows as code page 932. An
 * index from 0 to 5 ties a cell to its encoding through choice(), so the cells' order and that
 * function must change together. Two further tests build their own bytes, for UTF-8 at varying
 * offsets and for undecodable bytes that must survive a round trip.
 */
#include "songdata/text/cp932.h"
#include "songdata/text/display_decoding.h"

#include <QStringList>
#include <QTest>
#include <initializer_list>
#include <vector>

// Each field is shown under the six choices in this order: UTF-8 recognised
// with no foreign encoding, with CP949, with GBK; then the same three with
// UTF-8 recognition off.
class TestDisplayDecoding : public QObject
{
    Q_OBJECT

    static QStringList shown(std::initializer_list<const char16_t*> texts)
    {
        // Each text is read up to its terminating null, so an expected cell cannot hold U+0000.
        QStringList list;
        for (const char16_t* text : texts)
            list << QString::fromUtf16(text);
        return list;
    }

    // The index splits into a half and a remainder: 4 gives recognition off, since 4 < 3 is false,
    // and CP949, since 4 % 3 is 1. Valid for 0 to 5.
    static DisplayEncoding choice(int index)
    {
        const ForeignEncoding foreign[] = {ForeignEncoding::None, ForeignEncoding::Cp949,
                                           ForeignEncoding::Gbk};
        return DisplayEncoding{index < 3, foreign[index % 3]};
    }

    static QString choiceName(int index)
    {
        // Must stay in the order of the array in choice(), or a failure names the wrong encoding.
        const char* foreign[] = {"none", "CP949", "GBK"};
        return QStringLiteral("UTF-8 %1, %2")
            .arg(index < 3 ? QStringLiteral("on") : QStringLiteral("off"),
                 QLatin1String(foreign[index % 3]));
    }

private Q_SLOTS:
    void fieldsAreShownUnderEveryChoice_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("cells");
        // Byte lengths are given explicitly, so a changed literal needs its count changed too.
        QTest::newRow("empty") << QByteArray() << shown({u"", u"", u"", u"", u"", u""});
        QTest::newRow("ASCII") << QByteArray("Angelico [Max]", 14)
                               << shown({u"Angelico [Max]", u"Angelico [Max]", u"Angelico [Max]",
                                         u"Angelico [Max]", u"Angelico [Max]", u"Angelico [Max]"});
        // 0x8B cannot start a UTF-8 character, so recognition changes nothing and the last three
        // cells repeat the first three.
        QTest::newRow("CP932 kanji and kana") << QByteArray("\x8B\xC8\x82\xCC\x96\xBC\x91O", 8)
                                              << shown({u"曲の名前", u"뗁궻뼹멟", u"嬋偺柤慜",
                                                        u"曲の名前", u"뗁궻뼹멟", u"嬋偺柤慜"});
        // Six single-byte characters in code page 932, but three double-byte ones in CP949 and
        // GBK.
        QTest::newRow("half-width kana")
            << QByteArray("\xB1\xB0\xC3\xA8\xBD\xC4", 6)
            << shown({u"ｱｰﾃｨｽﾄ", u"굅챔식", u"卑猫侥", u"ｱｰﾃｨｽﾄ", u"굅챔식", u"卑猫侥"});
        // Recognised UTF-8 wins over the foreign encoding. With recognition off, the 15 bytes
        // leave a lone lead byte after seven pairs, so CP949 and GBK do not fit and the whole
        // field falls back to code page 932.
        QTest::newRow("UTF-8 Japanese")
            << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C", 15)
            << shown({u"日本語の歌", u"日本語の歌", u"日本語の歌", u"譌･譛ｬ隱槭\uFFFDｮ豁\uFFFD",
                      u"譌･譛ｬ隱槭\uFFFDｮ豁\uFFFD", u"譌･譛ｬ隱槭\uFFFDｮ豁\uFFFD"});
        QTest::newRow("UTF-8 Korean")
            << QByteArray("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\x85\xB8\xEB\x9E\x98", 16)
            << shown({u"한국어 노래", u"한국어 노래", u"한국어 노래",
                      u"﨑懋ｵｭ\uFFFD牟 \uFFFD\uFFFDｸ\uFFFD椈",
                      u"﨑懋ｵｭ\uFFFD牟 \uFFFD\uFFFDｸ\uFFFD椈",
                      u"﨑懋ｵｭ\uFFFD牟 \uFFFD\uFFFDｸ\uFFFD椈"});
        // The second character takes four bytes and becomes a surrogate pair. Read as code page
        // 932, F0 9F lies in the user-defined range, which maps to the private use area, here
        // U+E05E.
        QTest::newRow("UTF-8 beyond the BMP")
            << QByteArray("\xE2\x99\xAA\xF0\x9F\x8E\xB5", 7)
            << shown({u"♪🎵", u"♪🎵", u"♪🎵", u"笙ｪ\uE05E七", u"笙ｪ\uE05E七", u"笙ｪ\uE05E七"});
        QTest::newRow("EUC-KR") << QByteArray("\xC7\xD1\xB1\xB9\xBE\xEE \xB3\xEB\xB7\xA1", 11)
                                << shown({u"ﾇﾑｱｹｾ\uFFFD ｳ\uFFFDｷ｡", u"한국어 노래", u"茄惫绢 畴贰",
                                          u"ﾇﾑｱｹｾ\uFFFD ｳ\uFFFDｷ｡", u"한국어 노래",
                                          u"茄惫绢 畴贰"});
        QTest::newRow("GBK") << QByteArray("\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA", 8)
                             << shown({u"ﾖﾐﾎﾄｸ霽\uFFFD", u"櫓匡멱혓", u"中文歌曲", u"ﾖﾐﾎﾄｸ霽\uFFFD",
                                       u"櫓匡멱혓", u"中文歌曲"});
        QTest::newRow("CP932 mojibake that is UTF-8")
            << QByteArray("\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0", 9)
            << shown({u"ソング", u"ソング", u"ソング", u"繧ｽ繝ｳ繧ｰ", u"繧ｽ繝ｳ繧ｰ", u"繧ｽ繝ｳ繧ｰ"});
        // The last byte starts a character that never ends, so the field as a whole is not UTF-8,
        // though its first nine bytes are. GBK reads all ten as five pairs; CP949 cannot and falls
        // back.
        QTest::newRow("CP932 mojibake")
            << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3", 10)
            << shown({u"譌･譛ｬ隱槭", u"譌･譛ｬ隱槭", u"鏃ユ湰瑾炪", u"譌･譛ｬ隱槭", u"譌･譛ｬ隱槭",
                      u"鏃ユ湰瑾炪"});
        // C0 AF is an overlong form of "/", which UTF-8 forbids, so it must be read in the other
        // encodings.
        QTest::newRow("overlong UTF-8") << QByteArray("A\xC0\xAF", 3)
                                        << shown({u"Aﾀｯ", u"A유", u"A蜡", u"Aﾀｯ", u"A유", u"A蜡"});
        // GBK reads 0x80 as the euro sign, as Windows code page 936 does.
        QTest::newRow("UTF-8 surrogate")
            << QByteArray("\xED\xA0\x80", 3)
            << shown({u"恝\uFFFD", u"恝\uFFFD", u"頎€", u"恝\uFFFD", u"恝\uFFFD", u"頎€"});
        QTest::newRow("cut UTF-8")
            << QByteArray("\xE6\x97\xA5\xE6\x9C", 5)
            << shown({u"譌･譛", u"譌･譛", u"譌･譛", u"譌･譛", u"譌･譛", u"譌･譛"});
        // GBK alone could read 0x80, but 0xFF spoils the field, and the fallback covers the whole
        // field, not just the bad byte.
        QTest::newRow("invalid bytes")
            << QByteArray("AB\x80\xFF", 4)
            << shown({u"AB\uFFFD\uFFFD", u"AB\uFFFD\uFFFD", u"AB\uFFFD\uFFFD", u"AB\uFFFD\uFFFD",
                      u"AB\uFFFD\uFFFD", u"AB\uFFFD\uFFFD"});
        QTest::newRow("lone lead byte") << QByteArray("AB\x82", 3)
                                        << shown({u"AB\uFFFD", u"AB\uFFFD", u"AB\uFFFD",
                                                  u"AB\uFFFD", u"AB\uFFFD", u"AB\uFFFD"});
    }

    void fieldsAreShownUnderEveryChoice()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, cells);
        // Guards the indexing of cells below, as a failed QCOMPARE returns from the test.
        QCOMPARE(cells.size(), 6);
        for (int i = 0; i < 6; ++i) {
            // The decoded text still carries escapes for undecodable bytes; displayText turns them
            // into the U+FFFD the table expects.
            const QString text = cp932::displayText(decodeForDisplay(bytes, choice(i)));
            QVERIFY2(text == cells[i], qPrintable(choiceName(i) + QStringLiteral(": ") + text));
        }
    }

    void decodingStaysWithinTheCallersBuffer_data() { fieldsAreShownUnderEveryChoice_data(); }

    void decodingStaysWithinTheCallersBuffer()
    {
        // The song list decodes into a buffer of one unit per byte.
        QFETCH(QByteArray, bytes);
        const std::size_t n = std::size_t(bytes.size());
        for (int i = 0; i < 6; ++i) {
            // The extra unit is a sentinel just past the room the decoder may use. It also keeps
            // the buffer non-empty for the empty field.
            std::vector<char16_t> out(n + 1, u'#');
            const std::size_t units = decodeForDisplay(bytes.constData(), n, out.data(), choice(i));
            QVERIFY(units <= n);
            QCOMPARE(out[n], u'#');
            // The buffer and QByteArray overloads must give the same units.
            QCOMPARE(QString::fromUtf16(out.data(), qsizetype(units)),
                     decodeForDisplay(bytes, choice(i)));
        }
    }

    // The find bar folds fields straight from their bytes only where they
    // show as code page 932; it must tell those apart exactly.
    void codePage932FieldsAreToldApart_data() { fieldsAreShownUnderEveryChoice_data(); }

    void codePage932FieldsAreToldApart()
    {
        QFETCH(QByteArray, bytes);
        for (int i = 0; i < 6; ++i) {
            // A full decode both ways sets the expected answer, so a wrong yes and a wrong no both
            // fail. The EUC-KR row is true at index 0, where it falls back, and false at index 1,
            // where it shows as Korean.
            const bool same = decodeForDisplay(bytes, choice(i)) == cp932::decode(bytes);
            QVERIFY2(shownAsCp932(bytes.constData(), std::size_t(bytes.size()), choice(i)) == same,
                     qPrintable(choiceName(i)));
            QVERIFY(shownAsCp932(bytes.constData(), std::size_t(bytes.size()), codePage932Only));
        }
    }

    // A UTF-8 character is told from code page 932 text wherever the ASCII
    // around it ends: at every place in and across the words the bytes are
    // looked at in, at the field's very end, and past a field's last word.
    void utf8IsFoundAfterAsciiOfAnyLength()
    {
        const QByteArray utf8 = QByteArray("\xE6\x9B\xB2");  // 曲 in UTF-8
        const QByteArray cp932Text = QByteArray("\x8B\xC8"); // 曲 in code page 932
        // With 7 before, the character covers offsets 7 to 9 and straddles an eight-byte boundary;
        // 25 starts it beyond three such words. An after of 0 puts it at the field's end.
        for (int before = 0; before <= 25; ++before) {
            for (const int after : {0, 1, 7, 8, 9}) {
                const QByteArray ascii(before, 'a');
                const QByteArray tail(after, 'z');
                const QByteArray withUtf8 = ascii + utf8 + tail;
                const QByteArray withCp932 = ascii + cp932Text + tail;
                const QByteArray plain = ascii + tail;
                const auto shown = [](const QByteArray& b) {
                    return shownAsCp932(b.constData(), std::size_t(b.size()), DisplayEncoding{});
                };
                const QByteArray where =
                    QByteArray::number(before) + " + " + QByteArray::number(after);
                QVERIFY2(!shown(withUtf8), where.constData());
                QVERIFY2(shown(withCp932), where.constData());
                // ASCII reads the same either way, so it counts as code page 932, as does the
                // empty field when both lengths are 0.
                QVERIFY2(shown(plain), where.constData());
            }
        }
    }

    void escapedBytesSurviveTheFallback()
    {
        // Code page 932 text keeps its escapes, so the shown cell and the
        // bytes written back agree with what the converter gives today.
        const QByteArray bytes("\xC7\xD1\xB1\xB9\xBE\xEE \xB0\xEE");
        // Each 0xEE is a lead byte without a valid trail: a space follows the first, the field
        // ends after the second. Both must be escaped in a form encode() can turn back into the
        // same byte.
        const QString text = decodeForDisplay(bytes, DisplayEncoding{});
        QCOMPARE(text, cp932::decode(bytes));
        QCOMPARE(cp932::encode(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestDisplayDecoding)
#include "tst_display_decoding.moc"
