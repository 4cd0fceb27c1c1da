/*
 * Checks how typed search text is parsed, folded and matched against song rows, and how a whole
 * list is filtered by it. Rows are built as raw encoded records and appended to a SongList, a
 * SongQuery is made from text, and its answer for a row is compared with an expected one. Some
 * tests take that answer from a table, while others work it out the slow way, by folding the shown
 * cell text and looking for each word in it, so that quicker paths over the raw bytes can be held
 * against it. The parser is checked by writing its terms and problems out as one line of text. No
 * list or query is shared between tests, and random input comes from fixed seeds, so a failure
 * repeats.
 */
#include "songdata/list/song_filter.h"
#include "songdata/list/song_query.h"
#include "songdata/text/search_fold.h"
#include "tests/record_fixture.h"

#include <QTest>
#include <limits>

// Qt Test calls a slot named with _data before the slot of the same name, then runs that slot once
// for each row added. The names and types given to QFETCH therefore have to agree with those given
// to addColumn, and a new column needs a value in each row, in the same order. The static helpers
// stand outside the slots section, so they are not run as tests.
class TestSongQuery : public QObject
{
    Q_OBJECT

    static SongList oneRow(const RawRecord& record)
    {
        // Just a pointer is handed over, with no length, so the record has to be a complete
        // encoded one whose extent follows from its own layout. The row gets index 0, which the
        // callers rely on.
        SongList list;
        list.appendEncoded(record.bytes.constData());
        return list;
    }

    // Writes a range bound, with anything at or beyond 2^59 in size shown as "max" or "min". An
    // open end and a number too big for any cell then read the same, and the grammar table need
    // not know the exact limit the parser uses: "bpm:>=170" comes out as bpm[170,max].
    static QString number(std::int64_t n)
    {
        if (n >= std::int64_t(1) << 59)
            return QStringLiteral("max");
        if (n <= -(std::int64_t(1) << 59))
            return QStringLiteral("min");
        return QString::number(n);
    }

    // The terms as one line: "genre=trance | not lv[10,12] | word".
    static QString described(const std::vector<query::Term>& terms)
    {
        // Indexed by the number of the query::Field value, so the order here has to follow that
        // enumeration. The empty first name belongs to a word typed without a field. A field added
        // there needs its name at the same place here, or the lookup reads a wrong name or runs
        // past the end.
        static const char* const names[] = {"",   "title", "artist", "genre", "location",
                                            "lv", "rank",  "bpm",    "player"};
        QStringList parts;
        for (const query::Term& t : terms) {
            QString part = t.excluded ? QStringLiteral("not ") : QString();
            part += QLatin1String(names[int(t.field)]);
            // Number fields carry their meaning in the range and the others in folded text.
            // "-genre:hardcore" becomes "not ", then "genre", then "=" and the text, while a plain
            // word gets neither a name nor an equal sign.
            if (query::isNumberField(t.field))
                part += QStringLiteral("[%1,%2]").arg(number(t.range.low), number(t.range.high));
            else
                part += (t.field == query::Field::Any ? QString() : QStringLiteral("=")) +
                        QString::fromStdU16String(t.text);
            parts << part;
        }
        // No terms at all join to an empty string, which the grammar test compares with isEmpty().
        return parts.join(QStringLiteral(" | "));
    }

    static QString described(const std::vector<query::Problem>& problems)
    {
        // Indexed by the problem's kind, so the order has to stay that of the enumeration.
        static const char* const kinds[] = {"not a field", "no value", "bad number"};
        QStringList parts;
        for (const query::Problem& p : problems) {
            QString part =
                QStringLiteral("%1 %2 (%3)").arg(QLatin1String(kinds[p.kind]), p.term, p.name);
            // A suggestion is written only when the parser found a field name close enough:
            // "artst" gives "~artist", while "Re" gives nothing after the brackets.
            if (!p.nearest.isEmpty())
                part += QStringLiteral(" ~") + p.nearest;
            parts << part;
        }
        return parts.join(QStringLiteral(" | "));
    }

private Q_SLOTS:
    void matching_data()
    {
        // Title and artist are the raw bytes stored in the record and the query is typed text.
        // Japanese titles go through sjis() so that they are stored in code page 932, and the
        // match has to bridge the two.
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("artist");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        const QByteArray sakura = sjis(QStringLiteral("サクラ咲く"));
        const QByteArray none = "someone";
        QTest::newRow("empty query") << sakura << none << QString() << true;
        // The ideographic space U+3000 separates words just as an ASCII space does, so this text
        // holds no word and asks for nothing.
        QTest::newRow("only spaces") << sakura << none << QStringLiteral(" \u3000 ") << true;
        QTest::newRow("same text") << sakura << none << QStringLiteral("サクラ") << true;
        QTest::newRow("no match") << sakura << none << QStringLiteral("ツバキ") << false;
        QTest::newRow("upper finds lower")
            << QByteArray("Blue Night") << none << QStringLiteral("BLUE") << true;
        QTest::newRow("lower finds upper")
            << QByteArray("FREEDOM DiVE") << none << QStringLiteral("dive") << true;
        QTest::newRow("full-width finds ASCII")
            << QByteArray("abc def") << none << QStringLiteral("ＡＢＣ") << true;
        QTest::newRow("ASCII finds full-width")
            << sjis(QStringLiteral("ＦＲＥＥ！")) << none << QStringLiteral("free!") << true;
        QTest::newRow("half-width finds full-width kana")
            << sakura << none << QStringLiteral("ｻｸﾗ") << true;
        QTest::newRow("full-width finds half-width kana")
            << sjis(QStringLiteral("ｻｸﾗ")) << none << QStringLiteral("サクラ") << true;
        // Half-width ｶ and its mark ﾞ are two characters that fold to the single ガ. The folded
        // text is thus shorter than what was typed, and the comparison has to be made after the
        // joining.
        QTest::newRow("voiced half-width joins its mark")
            << sjis(QStringLiteral("ガンダム")) << none << QStringLiteral("ｶﾞﾝﾀﾞﾑ") << true;
        QTest::newRow("semi-voiced half-width joins its mark")
            << sjis(QStringLiteral("ﾎﾟｯﾌﾟ")) << none << QStringLiteral("ポップ") << true;
        // ｶﾞﾝ folds to ガン, which does not contain カン. Were the mark dropped or kept as a separate
        // character, the plain カ would be found in error.
        QTest::newRow("voiced kana is not the plain one")
            << sjis(QStringLiteral("ｶﾞﾝ")) << none << QStringLiteral("カン") << false;
        QTest::newRow("plain kana is not the voiced one")
            << sjis(QStringLiteral("カン")) << none << QStringLiteral("ｶﾞﾝ") << false;
        QTest::newRow("half-width vu")
            << sjis(QStringLiteral("ヴォーカル")) << none << QStringLiteral("ｳﾞｫｰｶﾙ") << true;
        QTest::newRow("hiragana finds katakana")
            << sakura << none << QStringLiteral("さくら") << true;
        QTest::newRow("katakana finds hiragana")
            << sjis(QStringLiteral("さくら")) << none << QStringLiteral("サクラ") << true;
        QTest::newRow("hiragana finds half-width katakana")
            << sjis(QStringLiteral("ｻｸﾗ")) << none << QStringLiteral("さくら") << true;
        // Folding changes the form of a character and knows nothing of readings, so 桜 is not found
        // by its reading.
        QTest::newRow("kanji stay themselves")
            << sjis(QStringLiteral("桜")) << none << QStringLiteral("さくら") << false;
        // Each word may be found in a different field: サクラ is in the title and ym1024 in the
        // artist. All of them have to be found somewhere.
        QTest::newRow("several words, all found")
            << sakura << QByteArray("Ym1024") << QStringLiteral("サクラ ym1024") << true;
        QTest::newRow("several words, full-width space")
            << sakura << QByteArray("Ym1024") << QStringLiteral("ym1024\u3000咲") << true;
        QTest::newRow("several words, one missing")
            << sakura << QByteArray("Ym1024") << QStringLiteral("サクラ zz") << false;
        // The two fields put end to end would read "abcdef" and contain "cd", so a search over
        // joined fields needs something to keep them apart.
        QTest::newRow("a word does not span two fields")
            << QByteArray("abc") << QByteArray("def") << QStringLiteral("cd") << false;
        // The byte 80 has no character of its own here and is shown as U+FFFD. Search goes by the
        // shown text, so typing that replacement character finds it.
        QTest::newRow("escaped byte shows as replacement")
            << QByteArray("\x80 raw") << none << QStringLiteral("\uFFFD raw") << true;
        // Letters beyond the basic plane fold whole (a UTF-8 title).
        QTest::newRow("Deseret, small finds capital")
            << QStringLiteral("\U00010400\U00010401 ok").toUtf8() << none
            << QStringLiteral("\U00010428\U00010429") << true;
        QTest::newRow("Adlam, capital finds small") << QStringLiteral("\U0001E922 ok").toUtf8()
                                                    << none << QStringLiteral("\U0001E900") << true;
        // U+10400 folds to U+10428, which shares its high surrogate D801 with the U+10429 that is
        // looked for. Only the low surrogates, DC28 and DC29, tell them apart, so a match on half
        // a character would show up here.
        QTest::newRow("Deseret, another letter") << QStringLiteral("\U00010400 ok").toUtf8() << none
                                                 << QStringLiteral("\U00010429") << false;
    }

    void matching()
    {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, artist);
        QFETCH(QString, query);
        QFETCH(bool, kept);
        const SongList list = oneRow(RawRecord().title(title).artist(artist).flags(0));
        QCOMPARE(SongQuery(query).matches(list, 0), kept);
    }

    // A term given again (a pasted text of one word many times over) is
    // looked for once, and matches as it does given once.
    void aTermGivenAgainIsLookedForOnce()
    {
        // The words are folded before they are compared, so ROSE counts as a repeat of rose.
        // terms() still lists all seven as typed, and words() holds neither the exclusions nor the
        // number terms.
        const SongQuery repeated(QStringLiteral("rose ROSE rose -lily -lily lv:3 lv:3"));
        QCOMPARE(repeated.words(), std::vector<std::u16string>{u"rose"});
        QCOMPARE(repeated.terms().size(), std::size_t(7));
        const SongQuery once(QStringLiteral("rose -lily lv:3"));
        // Each kind of term decides one of the rows: the first passes, the second falls to -lily,
        // the third to lv:3 and the last to the missing rose. Dropping repeats of one kind by
        // mistake would change an answer.
        for (const auto& [title, level] : {std::pair{"Rose", 3}, std::pair{"Rose Lily", 3},
                                           std::pair{"Rose", 4}, std::pair{"Iris", 3}}) {
            const SongList list = oneRow(RawRecord().title(title).level(level).flags(0));
            QCOMPARE(repeated.matches(list, 0), once.matches(list, 0));
        }
    }

    // Fields that are not code page 932 are searched as they are shown.
    void shownEncodings_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("foreign");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        const QByteArray utf8 = QStringLiteral("日本語の歌").toUtf8();
        const QByteArray kana = QStringLiteral("さくら").toUtf8();
        // These six bytes are Korean text in EUC-KR, but code page 932 reads the first four as the
        // half-width kana ﾇﾑｱｹ. The rows below use both readings of the same stored bytes.
        const QByteArray korean("\xC7\xD1\xB1\xB9\xBE\xEE");
        // The enumeration travels through the table as an int and is cast back in the test, so it
        // need not be known to Qt's type system.
        const int none = int(ForeignEncoding::None);
        const int cp949 = int(ForeignEncoding::Cp949);
        QTest::newRow("UTF-8 shown as UTF-8")
            << utf8 << true << none << QStringLiteral("日本語") << true;
        QTest::newRow("UTF-8 shown as code page 932")
            << utf8 << false << none << QStringLiteral("日本語") << false;
        // The bytes of a UTF-8 title, read as code page 932, show as other characters, and those
        // are what can be found. Together with the row before, this ties the search to what is
        // displayed and not to what the bytes were meant to say.
        QTest::newRow("its code page 932 reading")
            << utf8 << false << none << QStringLiteral("譌･譛ｬ") << true;
        QTest::newRow("UTF-8 hiragana found as katakana")
            << kana << true << none << QStringLiteral("ｻｸﾗ") << true;
        QTest::newRow("EUC-KR shown as CP949")
            << korean << true << cp949 << QStringLiteral("한국") << true;
        QTest::newRow("EUC-KR shown as code page 932")
            << korean << true << none << QStringLiteral("ﾇﾑｱｹ") << true;
        QTest::newRow("EUC-KR not found without the choice")
            << korean << true << none << QStringLiteral("한국") << false;
        // The bytes can be read in either encoding. With CP949 chosen they are shown as something
        // other than サクラ, so サクラ is not found although the title was written with it.
        QTest::newRow("code page 932 that is also CP949, under that choice")
            << sjis(QStringLiteral("サクラ")) << true << cp949 << QStringLiteral("サクラ") << false;
        // ASCII bytes read alike in all these encodings, and the query is folded from full width
        // whatever the display choice is.
        QTest::newRow("ASCII under every choice")
            << QByteArray("Blue") << true << cp949 << QStringLiteral("ｂｌｕｅ") << true;
    }

    void shownEncodings()
    {
        QFETCH(QByteArray, title);
        QFETCH(bool, utf8);
        QFETCH(int, foreign);
        QFETCH(QString, query);
        QFETCH(bool, kept);
        const SongList list = oneRow(RawRecord().title(title).flags(0));
        const DisplayEncoding shown{utf8, ForeignEncoding(foreign)};
        // The same display choice goes to matches() and to filterRows(), and both have to give the
        // same answer for the row. A filter that left the choice out would disagree on the rows
        // that are not code page 932.
        QCOMPARE(SongQuery(query).matches(list, 0, shown), kept);
        QCOMPARE(filterRows(list, SongQuery(query), shown).size(), std::size_t(kept ? 1 : 0));
    }

    void everySearchedField_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        QTest::newRow("title") << QStringLiteral("タイトル") << true;
        QTest::newRow("artist") << QStringLiteral("ARTIST") << true;
        QTest::newRow("genre") << QStringLiteral("じゃんる") << true;
        QTest::newRow("location") << QStringLiteral("songs\\a.BMS") << true;
        // Four words with one for each searched field, so leaving any of these fields out of the
        // search makes this row fail.
        QTest::newRow("all four") << QStringLiteral("ﾀｲﾄﾙ artist ｼﾞｬﾝﾙ bms") << true;
        // The record has a BPM of 150, yet a bare word is looked for in the text fields alone.
        // Numbers are reached through a named field such as bpm:150.
        QTest::newRow("a number cell is not searched") << QStringLiteral("150") << false;
    }

    void everySearchedField()
    {
        QFETCH(QString, query);
        QFETCH(bool, kept);
        RawRecord r;
        r.title(sjis(QStringLiteral("タイトル")))
            .artist("Artist")
            .genre(sjis(QStringLiteral("ジャンル")));
        r.location("songs\\a.bms").flags(0).bpm(150);
        QCOMPARE(SongQuery(query).matches(oneRow(r), 0), kept);
    }

    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ASCII case") << QStringLiteral("AbC") << QStringLiteral("abc");
        QTest::newRow("full-width letters and signs")
            << QStringLiteral("ＡＢＣ１２３！～") << QStringLiteral("abc123!~");
        // Nine characters become six, since each of the three marks is taken into the kana before
        // it.
        QTest::newRow("half-width kana and marks")
            << QStringLiteral("ｶﾞｷﾞﾊﾟｰｯ｡") << QStringLiteral("ガギパーッ。");
        // ア has no voiced form and ン no semi-voiced one, so the mark cannot be joined. It is kept
        // as the combining character U+3099 or U+309A and not lost, so the text differs from the
        // one without a mark.
        QTest::newRow("mark after a kana that takes none")
            << QStringLiteral("ｱﾞﾝﾟ") << QStringLiteral("ア\u3099ン\u309A");
        QTest::newRow("mark on its own") << QStringLiteral("ﾞ") << QStringLiteral("\u3099");
        // Hiragana and katakana lie 0x60 apart, so ぁ (U+3041) becomes ァ (U+30A1). The iteration
        // mark ゞ near the end of the block moves along with the letters.
        QTest::newRow("hiragana") << QStringLiteral("ぁがゞ") << QStringLiteral("ァガヾ");
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << QStringLiteral("a b");
        QTest::newRow("Greek case") << QStringLiteral("ΑΒΓ") << QStringLiteral("αβγ");
        QTest::newRow("kanji unchanged") << QStringLiteral("曲名") << QStringLiteral("曲名");
        // Both ends of the capital range are tried. The small letter is 0x28 further on, which in
        // UTF-16 changes just the low surrogate: DC00 becomes DC28 and DC27 becomes DC4F.
        QTest::newRow("Deseret case")
            << QStringLiteral("\U00010400\U00010427") << QStringLiteral("\U00010428\U0001044F");
        QTest::newRow("Osage case")
            << QStringLiteral("A\U000104B0") << QStringLiteral("a\U000104D8");
        // The two halves are kept apart by the X, so they form no character and have to pass
        // unchanged, while the X between them still folds. They are put together from QChar values
        // because a string literal cannot name a lone surrogate.
        QTest::newRow("lone surrogates stay") << QString(QChar(0xD801)) + u'X' + QChar(0xDC28)
                                              << QString(QChar(0xD801)) + u'x' + QChar(0xDC28);
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        // The output starts as long as the input, which counts on folding never to write more
        // units than it reads. fold() returns how many it wrote, and the string is cut to that, as
        // joined marks leave it shorter.
        std::u16string out(std::size_t(text.size()), u'\0');
        out.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()), out.data()));
        QCOMPARE(QString::fromStdU16String(out), folded);
    }

    // Folding bytes straight must give what folding their decoded text
    // gives: every byte, every pair, and runs of random bytes.
    void bytesFoldAsTheirText()
    {
        // For each of the 256 byte values there is one sample of that byte alone and 256 with a
        // second byte after it. That makes 65,792 samples, to which 20,000 longer runs are added.
        QList<QByteArray> samples;
        for (int b = 0; b < 256; ++b) {
            samples << QByteArray(1, char(b));
            for (int t = 0; t < 256; ++t)
                samples << QByteArray(1, char(b)) + char(t);
        }
        // A fixed seed gives the same runs each time, so a failing sample can be met again.
        quint32 seed = 932;
        for (int i = 0; i < 20000; ++i) {
            QByteArray run;
            // The lengths go round from 1 to 60 bytes, so characters fall at many different places
            // in a run.
            for (int k = 0; k < 1 + i % 60; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Takes eight bits from the upper part of the seed. In a generator of this kind,
                // modulo 2^32, the lowest bits repeat after very few steps and would give poor
                // samples.
                run += char(seed >> 23);
            }
            samples << run;
        }
        for (const QByteArray& bytes : samples) {
            const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
            const std::size_t n = std::size_t(bytes.size());
            // One unit per byte is room enough as long as neither decoding nor folding makes text
            // longer than its input. Each vector is then cut to the returned length, so the
            // comparison below covers the lengths as well as the characters.
            std::vector<char16_t> text(n), viaText(n), direct(n);
            text.resize(cp932::decode(in, n, text.data()));
            viaText.resize(searchFold::fold(text.data(), text.size(), viaText.data()));
            direct.resize(searchFold::foldCp932(in, n, direct.data()));
            // The failing bytes are given in hex because many of them cannot be printed. QFAIL
            // leaves the test at the first difference.
            if (direct != viaText)
                QFAIL(qPrintable(
                    QStringLiteral("differs for %1").arg(QString::fromLatin1(bytes.toHex()))));
        }
    }

    // Rows of bytes that mix ASCII, half-width kana with their marks and
    // double-byte kana and letters, and queries cut from their texts: the
    // quick look at the bytes must never keep a row out that the words are
    // in, however the bytes fall.
    void matchesAsTheFoldedTextSays()
    {
        // The pieces are meant to run into each other. A lone 82 takes the first byte of whatever
        // follows as its second, so 82 before 82 81 pairs as 82 82 and leaves the 81 to the next
        // piece. The plain byte 4B is also the second byte of the pair 83 4B.
        const QByteArray pieces[] = {"a",        "B",        "\xB6",     "\xDE",
                                     "\xDF",     "\xCA",     "\x83\x4B", "\x82\xAA",
                                     "\x82\x60", "\x82\x81", "\x83\x4A", "\x81\x40",
                                     "\x88\x9F", " ",        "\x82",     "\x4B"};
        quint32 seed = 219;
        // Gives a number from 0 to n - 1 and moves the seed on, so each call changes all later
        // ones. n must not be 0, because it is used as a divisor.
        const auto next = [&seed](quint32 n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        SongList list;
        for (int i = 0; i < 3000; ++i) {
            QByteArray fields[2];
            for (QByteArray& f : fields) {
                // A field gets from 0 to 11 pieces, so empty fields occur too.
                for (quint32 k = next(12); k > 0; --k)
                    f += pieces[next(std::size(pieces))];
            }
            list.appendEncoded(
                RawRecord().title(fields[0]).artist(fields[1]).flags(0).bytes.constData());
        }
        const auto folded = [](const QString& text) {
            std::u16string out(std::size_t(text.size()), u'\0');
            out.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                        std::size_t(text.size()), out.data()));
            return out;
        };
        for (int q = 0; q < 300; ++q) {
            // The query is cut from the shown text of a random cell, so it often has rows to find.
            // The start may equal the length of the cell, which gives an empty text, and the + 1
            // also keeps the divisor from being 0 when the cell is empty.
            const QString source = list.cell(next(3000), int(next(2)));
            const qsizetype from = qsizetype(next(quint32(source.size()) + 1));
            const QString text = source.mid(from, qsizetype(next(4)));
            const SongQuery query(text);
            // Excluding one word keeps exactly the rows it does not find.
            const bool oneWord =
                query.words().size() == 1 && !text.contains(u' ') && !text.contains(u'\u3000');
            // The minus binds to the first word only: "-a b" means without a but with b, which is
            // not the opposite of "a b". A text with a space in front is left out as well, because
            // "- a" would be a lone minus and a word. That is why the flag looks for spaces
            // besides counting words.
            const SongQuery excluded(u'-' + text);
            for (std::size_t row = 0; row < list.recordCount(); ++row) {
                bool expected = true;
                // The plain definition of a match: each word has to be inside the folded text of
                // at least one of the four cells. With no words the loop does not run and the row
                // is expected to be kept.
                for (const std::u16string& word : query.words()) {
                    bool found = false;
                    for (const int column :
                         {cell::Title, cell::Artist, cell::Genre, cell::Location})
                        found = found ||
                                folded(list.cell(row, column)).find(word) != std::u16string::npos;
                    expected = expected && found;
                }
                if (query.matches(list, row) != expected)
                    QFAIL(qPrintable(QStringLiteral("row %1, query %2").arg(row).arg(text)));
                // An excluded word has to give the opposite answer, so an equal one is the
                // failure.
                if (oneWord && excluded.matches(list, row) == expected)
                    QFAIL(qPrintable(QStringLiteral("row %1, query -%2").arg(row).arg(text)));
            }
        }
    }

    // A word's first character at every place of titles of every length, as
    // one byte, as a pair and as a kana with its mark, among single bytes
    // and among pairs (a pair cut by it, too): the rows are looked at sixteen
    // bytes at a time, the last block reaching back, and a character across
    // two blocks, or at the first byte, has to be seen as one read byte by
    // byte sees it. Titles of ASCII alone are searched without folding,
    // eight bytes at a time: a word of letters in either case, or of the
    // signs beside the capitals, among the bytes next to the letters.
    void wordSeenAnywhereInTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("word");
        QTest::newRow("letter") << QByteArray("a") << QStringLiteral("a");
        QTest::newRow("capital") << QByteArray("A") << QStringLiteral("a");
        QTest::newRow("full-width letter") << QByteArray("\x82\x81") << QStringLiteral("a");
        QTest::newRow("full-width capital") << QByteArray("\x82\x60") << QStringLiteral("a");
        QTest::newRow("half-width kana") << QByteArray("\xC8") << QStringLiteral("ね");
        QTest::newRow("katakana") << QByteArray("\x83\x6C") << QStringLiteral("ね");
        // The half-width mark also joins a double-byte kana before it, so these three bytes fold
        // to a single character.
        QTest::newRow("kana and half-width mark")
            << QByteArray("\x82\xA9\xDE") << QStringLiteral("が");
        QTest::newRow("half-width kana and mark") << QByteArray("\xB6\xDE") << QStringLiteral("が");
        QTest::newRow("kanji") << QByteArray("\x90\xAF") << QStringLiteral("星");
        QTest::newRow("word in capitals and small letters")
            << QByteArray("NiGhT") << QStringLiteral("night");
        QTest::newRow("two letters") << QByteArray("aN") << QStringLiteral("an");
        QTest::newRow("two letters full-width") << QByteArray("\x82\x81n") << QStringLiteral("an");
        // @ (40) and [ (5B) lie just outside A to Z (41 to 5A). Lowering case by setting bit 20
        // without checking the range would turn them into ` and {, which the third filler below
        // contains.
        QTest::newRow("signs beside the capitals") << QByteArray("@[") << QStringLiteral("@[");
    }

    void wordSeenAnywhereInTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, word);
        SongList list;
        // The fillers are a single byte, a pair, signs and letters close to those of the words,
        // and a mix in which letters are second bytes. The last ends in a lead byte, which can
        // take the first byte of the word as its second.
        for (const QByteArray& filler : {QByteArray("x"), QByteArray("\x88\x9F"),
                                         QByteArray("`@[{ Nigh"), QByteArray("a\x93n\x89")}) {
            // Up to 50 bytes goes past three blocks of sixteen, so short titles, full blocks and a
            // leftover tail all occur.
            for (int length = int(bytes.size()); length <= 50; ++length) {
                QByteArray around;
                while (around.size() < length - bytes.size())
                    around += filler;
                // The filler is repeated and then cut to the exact length, which may leave half a
                // pair at the end.
                around.truncate(length - bytes.size());
                // The upper bound is included so that the word also stands last. For a one-byte
                // word a title of n bytes gives n rows, so lengths 1 to 50 with four fillers give
                // 5,100 rows.
                for (int at = 0; at <= around.size(); ++at) {
                    const QByteArray title = around.left(at) + bytes + around.mid(at);
                    list.appendEncoded(RawRecord().title(title).bytes.constData());
                }
            }
        }
        const auto folded = [](const QString& text) {
            std::u16string out(std::size_t(text.size()), u'\0');
            out.resize(searchFold::fold(reinterpret_cast<const char16_t*>(text.utf16()),
                                        std::size_t(text.size()), out.data()));
            return out;
        };
        const std::u16string wanted = folded(word);
        const SongQuery query(word);
        std::size_t found = 0;
        // The expected answer comes from the folded title and not from where the bytes were put,
        // since a lead byte in front of them may have made them part of another character. The
        // title alone is consulted, so the record's other fields must not hold any of these words
        // by default.
        for (std::size_t row = 0; row < list.recordCount(); ++row) {
            const bool expected =
                folded(list.cell(row, cell::Title)).find(wanted) != std::u16string::npos;
            if (query.matches(list, row) != expected)
                QFAIL(
                    qPrintable(QStringLiteral("title %1")
                                   .arg(QString::fromLatin1(
                                       list.fieldBytes(row, cell::Title).toByteArray().toHex()))));
            found += expected ? 1 : 0;
        }
        // Guards the test itself: if the bytes were mostly swallowed by the filler, agreement on
        // "not found" would prove little.
        QVERIFY(found > list.recordCount() / 2);
    }

    // One letter typed alone is told from the bytes where it stands as a
    // character of its own; the same byte read as the second of a pair
    // (Ｂ is 82 61, "a" its second byte) is not the letter, and after a byte
    // that may lead a pair it is looked at as the folded text says.
    void oneLetterAmongPairs_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("artist");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("the second byte of a pair")
            << QByteArray("\x82\x61") << QByteArray() << QStringLiteral("a") << false;
        QTest::newRow("that pair's own letter")
            << QByteArray("\x82\x61") << QByteArray() << QStringLiteral("b") << true;
        QTest::newRow("after a pair")
            << QByteArray("\x82\x62\x61") << QByteArray() << QStringLiteral("a") << true;
        // 7F is not a second byte in code page 932, so 81 forms no pair with it and the a that
        // follows is a character of its own.
        QTest::newRow("after a byte that leads no pair with it")
            << QByteArray("\x81\x7F\x61") << QByteArray() << QStringLiteral("a") << true;
        // The byte before the a is 82, which may lead a pair, but here it already is the second
        // byte of one. Looking back one byte is not enough: in 82 82 61 the a is free, while in
        // the next row, 82 82 82 61, it belongs to the second pair.
        QTest::newRow("after a pair whose second byte may lead")
            << QByteArray("\x82\x82\x61") << QByteArray() << QStringLiteral("a") << true;
        QTest::newRow("two pairs")
            << QByteArray("\x82\x82\x82\x61") << QByteArray() << QStringLiteral("a") << false;
        // Fifteen single bytes put the lead byte at offset 15 and its second byte at 16, the first
        // of the next sixteen. The knowledge that a pair is open has to be carried over from one
        // block to the other.
        QTest::newRow("a pair across sixteen bytes")
            << QByteArray("xxxxxxxxxxxxxxx\x82\x61") << QByteArray() << QStringLiteral("a")
            << false;
        QTest::newRow("its letter across sixteen bytes")
            << QByteArray("xxxxxxxxxxxxxxx\x82\x61") << QByteArray() << QStringLiteral("b") << true;
        // A lead byte at the end of the title must not pair with the first byte of the artist,
        // even if the two lie side by side when a row's bytes are looked at.
        QTest::newRow("a field after one that ends in a lead byte")
            << QByteArray("xxxxxxxxxxxxxxxxxxxx\x82") << QByteArray("a") << QStringLiteral("a")
            << true;
        QTest::newRow("a capital in the second field")
            << QByteArray("\x90\xAF\x82\xAA") << QByteArray("xxxxxxxxxxxxxxxxxxxA")
            << QStringLiteral("a") << true;
        QTest::newRow("a full-width letter") << QByteArray("xxxxxxxxxxxxxxxxxx\x82\x81")
                                             << QByteArray() << QStringLiteral("a") << true;
    }
    void oneLetterAmongPairs()
    {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, artist);
        QFETCH(QString, word);
        QFETCH(bool, found);
        const SongList list = oneRow(RawRecord().title(title).artist(artist).genre("x").level(0));
        // The same question is put three ways: with the default display choice, with code page 932
        // only, and with a number term added that the row's level of 0 meets. The added term
        // changes the shape of the query but must not change its answer.
        QCOMPARE(SongQuery(word).matches(list, 0), found);
        QCOMPARE(SongQuery(word).matches(list, 0, codePage932Only), found);
        QCOMPARE(SongQuery(word + QStringLiteral(" lv:0")).matches(list, 0), found);
    }

    // A word of ASCII letters typed on is told from the fields' bytes where
    // it stands as characters of its own inside one field: not across two
    // fields (the bytes are looked at one row at a time), not where its
    // first letter is the second byte of a kanji (渡 is 93 6E, 餌 89 61),
    // and written full-width or cut by a pair only as the folded text says.
    void asciiWordInTheFields_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("artist");
        QTest::addColumn<QByteArray>("genre");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the title")
            << QByteArray("Ocean") << QByteArray() << QByteArray() << QStringLiteral("an") << true;
        QTest::newRow("in the genre only") << QByteArray("\x90\xAF") << QByteArray("\x93n")
                                           << QByteArray("insane") << QStringLiteral("an") << true;
        QTest::newRow("across title and artist") << QByteArray("xxa") << QByteArray("nxx")
                                                 << QByteArray() << QStringLiteral("an") << false;
        QTest::newRow("across artist and genre")
            << QByteArray() << QByteArray("\x90\xAFnig") << QByteArray("ht")
            << QStringLiteral("night") << false;
        // The literal is split because a hex escape takes in all the hex digits after it, and a is
        // one. Here 89 and the a form a pair, which leaves the n alone.
        QTest::newRow("after a lead byte")
            << QByteArray("\x89"
                          "an")
            << QByteArray() << QByteArray() << QStringLiteral("an") << false;
        // The n is the second byte of the pair 93 6E, so the a is followed by a kanji in the shown
        // text although the byte 6E does follow later in the title.
        QTest::newRow("its second letter in a kanji")
            << QByteArray("a\x93n") << QByteArray() << QByteArray() << QStringLiteral("an")
            << false;
        QTest::newRow("after a kanji")
            << QByteArray("\x93n"
                          "an")
            << QByteArray() << QByteArray() << QStringLiteral("an") << true;
        QTest::newRow("after a field that ends in a lead byte")
            << QByteArray("xxxxxxxxxxxxxxxxxxx\x82") << QByteArray("an") << QByteArray()
            << QStringLiteral("an") << true;
        QTest::newRow("capitals") << QByteArray("ANOTHER") << QByteArray() << QByteArray()
                                  << QStringLiteral("an") << true;
        QTest::newRow("typed in capitals") << QByteArray("xxxxxxxxxxxx another") << QByteArray()
                                           << QByteArray() << QStringLiteral("ANOTHER") << true;
        QTest::newRow("full-width") << QByteArray("\x82\x81\x82\x8e") << QByteArray()
                                    << QByteArray() << QStringLiteral("an") << true;
        // One letter is a single byte and the other a pair. The word does not stand in the bytes
        // as typed and is found only through the folded text.
        QTest::newRow("half full-width") << QByteArray("xxxxxxxa\x82\x8e") << QByteArray()
                                         << QByteArray() << QStringLiteral("an") << true;
        QTest::newRow("at the end of sixteen bytes")
            << QByteArray("xxxxxxxxxxxxxxan") << QByteArray() << QByteArray()
            << QStringLiteral("an") << true;
        QTest::newRow("across sixteen bytes") << QByteArray("xxxxxxxxxxxxxxxan") << QByteArray()
                                              << QByteArray() << QStringLiteral("an") << true;
        // The lead byte is at offset 6, the a at 7 and the n at 8, so the word lies across the end
        // of the first eight bytes while its first letter belongs to a pair.
        QTest::newRow("after a lead byte across eight bytes")
            << QByteArray("xxxxxx\x89"
                          "an")
            << QByteArray() << QByteArray() << QStringLiteral("an") << false;
        // Each field is shorter than the word, and only the two together would spell it.
        QTest::newRow("longer than the field") << QByteArray("ana") << QByteArray("ta")
                                               << QByteArray() << QStringLiteral("anata") << false;
        QTest::newRow("the whole field") << QByteArray("anata") << QByteArray() << QByteArray()
                                         << QStringLiteral("anata") << true;
        // The mark has no kana to join after a Latin letter, so it leaves the n as it is.
        QTest::newRow("with a half-width mark after")
            << QByteArray("an\xDE") << QByteArray() << QByteArray() << QStringLiteral("an") << true;
    }
    void asciiWordInTheFields()
    {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, artist);
        QFETCH(QByteArray, genre);
        QFETCH(QString, word);
        QFETCH(bool, found);
        // The location is emptied so that only the three fields given by the table can hold the
        // word. That matters for the last check, which asks these three one at a time and does not
        // ask the location.
        const SongList list =
            oneRow(RawRecord().title(title).artist(artist).genre(genre).location("").level(0));
        QCOMPARE(SongQuery(word).matches(list, 0), found);
        QCOMPARE(SongQuery(word).matches(list, 0, codePage932Only), found);
        QCOMPARE(SongQuery(word + QStringLiteral(" lv:0")).matches(list, 0), found);
        // The same row as the fields are searched one by one, folded.
        QCOMPARE(SongQuery(QStringLiteral("title:") + word).matches(list, 0) ||
                     SongQuery(QStringLiteral("artist:") + word).matches(list, 0) ||
                     SongQuery(QStringLiteral("genre:") + word).matches(list, 0),
                 found);
    }

    void grammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("problems");
        const QString none;
        // Problems default to none, so a row that leaves them out also checks that the parser
        // reports nothing.
        const auto row = [](const char* name, const QString& text, const char* terms,
                            const QString& problems = QString()) {
            QTest::newRow(name) << text << QString::fromUtf8(terms) << problems;
        };
        row("words", QStringLiteral("Blue  Night"), "blue | night");
        row("level range", QStringLiteral("lv:10-12"), "lv[10,12]");
        row("level by its long name", QStringLiteral("level:7"), "lv[7,7]");
        // The two ends are put in order, so the lower bound does not exceed the upper one.
        row("range the other way round", QStringLiteral("bpm:180-150"), "bpm[150,180]");
        row("range with a tilde", QStringLiteral("bpm:150~180"), "bpm[150,180]");
        // The wave dash U+301C and the full-width tilde U+FF5E look alike and both occur in typed
        // Japanese, so each has to work as a range sign.
        row("range with a wave dash", QStringLiteral("bpm:150\u301C180"), "bpm[150,180]");
        row("full-width name, colon, digits and tilde", QStringLiteral("ＢＰＭ：１５０～１８０"),
            "bpm[150,180]");
        row("at least", QStringLiteral("bpm:>=170"), "bpm[170,max]");
        // Ranges hold whole numbers and include both ends, so "more than 170" starts at 171 and
        // "less than 150" ends at 149.
        row("more than", QStringLiteral("bpm:>170"), "bpm[171,max]");
        row("at most", QStringLiteral("bpm:<=150"), "bpm[min,150]");
        row("less than", QStringLiteral("bpm:<150"), "bpm[min,149]");
        row("equal sign", QStringLiteral("rank:=2"), "rank[2,2]");
        row("negative number", QStringLiteral("bpm:-8"), "bpm[-8,-8]");
        // The first minus is a sign, the second separates the two ends and the third is a sign
        // again. A parser that split at the first minus would have nothing before it.
        row("range of negative numbers", QStringLiteral("bpm:-10--5"), "bpm[-10,-5]");
        row("leading zeros", QStringLiteral("lv:007"), "lv[7,7]");
        // The number has more digits than 64 bits can hold. It is taken as a very large one and
        // not refused, so the upper end prints as max.
        row("a number beyond any cell", QStringLiteral("player:<99999999999999999999999"),
            "player[min,max]");
        row("text field", QStringLiteral("genre:Trance"), "genre=trance");
        row("field names without case", QStringLiteral("ARTIST:nova"), "artist=nova");
        row("excluded field", QStringLiteral("-genre:hardcore"), "not genre=hardcore");
        row("excluded number field", QStringLiteral("-bpm:150"), "not bpm[150,150]");
        row("excluded word", QStringLiteral("-hardcore"), "not hardcore");
        row("full-width minus", QStringLiteral("－hardcore"), "not hardcore");
        row("a lone minus is a word", QStringLiteral("a - b"), "a | - | b");
        row("phrase", QStringLiteral("\"blue night\" sky"), "blue night | sky");
        // A phrase keeps its inner spaces as typed, two of them here, while outside quotes they
        // only separate words.
        row("phrase in a field", QStringLiteral("title:\"blue  night\""), "title=blue  night");
        row("excluded phrase", QStringLiteral("-\"blue night\""), "not blue night");
        // Quotes take away the special meaning of a minus or a colon, which makes it possible to
        // search for text that looks like an exclusion or a field.
        row("quoted minus is a word", QStringLiteral("\"-sakura-\""), "-sakura-");
        row("quoted field is a word", QStringLiteral("\"genre:trance\""), "genre:trance");
        row("phrase left open", QStringLiteral("\"blue nig"), "blue nig");
        row("empty quotes", QStringLiteral("\"\""), "");
        // Only the first colon ends the field name; later ones belong to the value.
        row("colon in a value", QStringLiteral("genre:a:b"), "genre=a:b");
        row("spaced colon stays text", QStringLiteral("code : Desert"), "code | : | desert");
        row("colon first", QStringLiteral(":abc"), ":abc");
        // Digits or kanji before a colon are not taken for a mistyped field name, so such words
        // are searched as they stand with no problem reported.
        row("digits before a colon", QStringLiteral("12:00"), "12:00");
        row("kanji before a colon", QStringLiteral("曲:桜"), "曲:桜");
        // An unknown name keeps the whole text as a word and reports a problem as well. A title
        // such as this one can still be found, and the person typing learns why it was not read as
        // a field.
        row("title that looks like a field", QStringLiteral("Re:Born"), "re:born",
            QStringLiteral("not a field Re:Born (Re)"));
        row("mistyped field", QStringLiteral("artst:nova lv:3"), "artst:nova | lv[3,3]",
            QStringLiteral("not a field artst:nova (artst) ~artist"));
        row("swapped letters", QStringLiteral("bmp:170"), "bmp:170",
            QStringLiteral("not a field bmp:170 (bmp) ~bpm"));
        // The space ends the term, so bpm: has no value and is dropped, and 170 becomes an
        // ordinary word.
        row("nothing after the colon", QStringLiteral("bpm: 170"), "170",
            QStringLiteral("no value bpm: (bpm)"));
        // Unlike an unknown field, a known number field with a bad value is dropped from the terms
        // and does not turn into a word. The other terms still apply.
        row("not a number", QStringLiteral("bpm:fast blue"), "blue",
            QStringLiteral("bad number bpm:fast (bpm)"));
        row("range without its end", QStringLiteral("bpm:150-"), "",
            QStringLiteral("bad number bpm:150- (bpm)"));
        row("comparison without a number", QStringLiteral("lv:>="), "",
            QStringLiteral("bad number lv:>= (lv)"));
        row("a fraction is not a whole number", QStringLiteral("lv:1.5"), "",
            QStringLiteral("bad number lv:1.5 (lv)"));
        row("a plus sign is not the list's", QStringLiteral("lv:+5"), "",
            QStringLiteral("bad number lv:+5 (lv)"));
        Q_UNUSED(none);
    }

    void grammar()
    {
        QFETCH(QString, text);
        QFETCH(QString, terms);
        QFETCH(QString, problems);
        const SongQuery query(text);
        QCOMPARE(described(query.terms()), terms);
        QCOMPARE(described(query.problems()), problems);
        // Emptiness goes by the terms alone: "lv:1.5" counts as empty although it has a problem to
        // report.
        QCOMPARE(query.isEmpty(), terms.isEmpty());
    }

    // Fields read the cells as the list shows and sorts them.
    void fields_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kept"); // the levels of the rows kept
        // The levels come in the order of the rows in the list, not sorted, which is why 12 stands
        // before 11.
        QTest::newRow("level range") << QStringLiteral("lv:10-12") << QStringLiteral("10 12 11");
        QTest::newRow("edges of a range") << QStringLiteral("lv:11-12") << QStringLiteral("12 11");
        QTest::newRow("at least") << QStringLiteral("bpm:>=172") << QStringLiteral("10 12");
        QTest::newRow("more than") << QStringLiteral("bpm:>172") << QStringLiteral("12");
        QTest::newRow("all together")
            << QStringLiteral("lv:10-12 bpm:>=170 -genre:hardcore") << QStringLiteral("10");
        QTest::newRow("genre") << QStringLiteral("genre:trance") << QStringLiteral("10 3");
        QTest::newRow("a field looks in its own cell only")
            << QStringLiteral("genre:nova") << QString();
        QTest::newRow("artist") << QStringLiteral("artist:nova") << QStringLiteral("10 3");
        QTest::newRow("excluded word") << QStringLiteral("-nova") << QStringLiteral("12 11 4 5 6");
        // Only the artist "DJ Nova" contains the phrase, so the row of level 3, whose artist is
        // "Nova", stays. Excluding the word nova removes both.
        QTest::newRow("excluded phrase")
            << QStringLiteral("-\"dj nova\"") << QStringLiteral("12 11 3 4 5 6");
        QTest::newRow("phrase") << QStringLiteral("\"code : desert\"") << QStringLiteral("12");
        QTest::newRow("spaced colon as words")
            << QStringLiteral("code : Desert") << QStringLiteral("12");
        QTest::newRow("title that looks like a field")
            << QStringLiteral("re:born") << QStringLiteral("11");
        // The cell shows a BPM of 1000 as 000, and the field reads what is shown, so the row
        // counts as 0. This also keeps level 4 out of the answer for bpm:>=172.
        QTest::newRow("a BPM of a thousand shows 000")
            << QStringLiteral("bpm:0") << QStringLiteral("4");
        QTest::newRow("nor is it 1000") << QStringLiteral("bpm:1000") << QString();
        // The stored value is -7.5 and the cell shows -8.
        QTest::newRow("negative BPM as shown") << QStringLiteral("bpm:-8") << QStringLiteral("5");
        // The range takes in all the BPMs added below except NaN, which lies in no range. The
        // exclusion in the next row therefore keeps just that row, of level 6.
        QTest::newRow("NaN is not a number")
            << QStringLiteral("bpm:-1000-1000") << QStringLiteral("10 12 11 3 4 5");
        QTest::newRow("nor excluded as one")
            << QStringLiteral("-bpm:-1000-1000") << QStringLiteral("6");
        QTest::newRow("a bad term keeps nothing out")
            << QStringLiteral("bpm:fast lv:3-4") << QStringLiteral("3 4");
    }

    void fields()
    {
        QFETCH(QString, query);
        QFETCH(QString, kept);
        SongList list;
        // Each row has a level of its own, so a list of levels names the rows kept without
        // ambiguity. A new row needs an unused level, and the expected answers above have to be
        // gone through again.
        const auto add = [&list](const char* title, const char* artist, const QString& genre,
                                 int level, float bpm) {
            RawRecord r;
            r.title(title).artist(artist).genre(sjis(genre)).flags(0).level(level).bpm(bpm);
            list.appendEncoded(r.bytes.constData());
        };
        add("Blue Night", "DJ Nova", QStringLiteral("Trance"), 10, 172);
        add("Code : Desert", "Ryo", QStringLiteral("HARDCORE"), 12, 180.5f);
        add("Re:Born", "kazuya", QStringLiteral("ﾄﾗﾝｽ"), 11, 150);
        add("Slow", "Nova", QStringLiteral("ＴＲＡＮＣＥ"), 3, 90);
        add("Thousand", "Ryo", QStringLiteral("Speedcore"), 4, 1000);
        add("Below zero", "Ryo", QStringLiteral("Ambient"), 5, -7.5f);
        add("Not a number", "Ryo", QStringLiteral("Noise"), 6,
            std::numeric_limits<float>::quiet_NaN());
        QStringList levels;
        // The cell text is trimmed because only the digits matter for the comparison, not any
        // padding.
        for (const std::uint32_t row : filterRows(list, SongQuery(query)))
            levels << list.cell(row, cell::Level).trimmed();
        QCOMPARE(levels.join(u' '), kept);
    }

    void narrowing_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("narrows");
        // A query narrows an earlier one when each row it keeps was kept by the earlier one too.
        // The new filter may then start from the old result. A wrong true would lose rows, while a
        // wrong false would only cost time.
        QTest::newRow("typed on") << QStringLiteral("sak") << QStringLiteral("saku") << true;
        QTest::newRow("new word") << QStringLiteral("sak") << QStringLiteral("sak ura") << true;
        QTest::newRow("from nothing") << QString() << QStringLiteral("a") << true;
        QTest::newRow("deleted a letter")
            << QStringLiteral("saku") << QStringLiteral("sak") << false;
        QTest::newRow("to nothing") << QStringLiteral("a") << QString() << false;
        // カ becomes ガ when the mark joins it, and ガ does not contain カ. Comparing the typed text
        // would wrongly take this for a word typed on.
        QTest::newRow("a mark joined the last kana")
            << QStringLiteral("ｶ") << QStringLiteral("ｶﾞ") << false;
        QTest::newRow("other word") << QStringLiteral("abc") << QStringLiteral("abd") << false;
        QTest::newRow("smaller range")
            << QStringLiteral("lv:10-12") << QStringLiteral("lv:10-11") << true;
        QTest::newRow("wider range")
            << QStringLiteral("lv:10-11") << QStringLiteral("lv:10-12") << false;
        // lv:1 is the range [1,1] and lv:12 is [12,12]. One text begins with the other but neither
        // range holds the other. With >= in the next row the ranges do nest, since [170,max] lies
        // inside [17,max].
        QTest::newRow("number typed on")
            << QStringLiteral("lv:1") << QStringLiteral("lv:12") << false;
        QTest::newRow("higher floor")
            << QStringLiteral("bpm:>=17") << QStringLiteral("bpm:>=170") << true;
        QTest::newRow("field typed on")
            << QStringLiteral("genre:tr") << QStringLiteral("genre:tra") << true;
        // A genre that contains "trance" also contains "tra", and a plain word is looked for in
        // the genre too. The reverse fails, because the word may stand in another field.
        QTest::newRow("word into its field")
            << QStringLiteral("tra") << QStringLiteral("genre:trance") << true;
        QTest::newRow("field into a word")
            << QStringLiteral("genre:trance") << QStringLiteral("trance") << false;
        // For exclusions the direction turns round: a title with "hardcore" also has "hard", so
        // excluding the shorter word removes at least as much.
        QTest::newRow("shorter exclusion")
            << QStringLiteral("-hardcore") << QStringLiteral("-hard") << true;
        QTest::newRow("longer exclusion")
            << QStringLiteral("-hard") << QStringLiteral("-hardcore") << false;
        QTest::newRow("exclusion out of every field")
            << QStringLiteral("-genre:hard") << QStringLiteral("-hard") << true;
        QTest::newRow("exclusion out of one field")
            << QStringLiteral("-hard") << QStringLiteral("-genre:hard") << false;
        QTest::newRow("wider excluded range")
            << QStringLiteral("-bpm:150") << QStringLiteral("-bpm:140-160") << true;
        QTest::newRow("a word becomes its exclusion")
            << QStringLiteral("hard") << QStringLiteral("-hard") << false;
        // The bad term leaves the terms as they were, so both queries keep the same rows, and
        // equal results count as narrowing.
        QTest::newRow("a term not understood drops out")
            << QStringLiteral("blue") << QStringLiteral("blue bpm:fast") << true;
    }

    void narrowing()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(bool, narrows);
        // The new query is asked about the old one; swapping them would turn the question round.
        QCOMPARE(SongQuery(next).narrows(SongQuery(previous)), narrows);
    }

    // Enough rows for many slices, so that threads share the work.
    void filteringIsTheRowByRowAnswerInOrder()
    {
        SongList list;
        const QStringList titles = {QStringLiteral("さくら"), QStringLiteral("Blue Night"),
                                    QStringLiteral("ｻｸﾗ Night"), QStringLiteral("月")};
        // The i / 3 shifts the pattern every third row, so the titles do not repeat in a plain
        // cycle: the first six rows use titles 0, 3, 2, 2, 1 and 0. Slices handled by different
        // threads then differ in what they find.
        for (int i = 0; i < 200000; ++i)
            list.appendEncoded(song(titles[(i * 7 + i / 3) % titles.size()]).bytes.constData());

        for (const QString& text : {QStringLiteral("night"), QStringLiteral("サクラ"),
                                    QStringLiteral("night さくら"), QStringLiteral("none")}) {
            const SongQuery query(text);
            std::vector<std::uint32_t> expected;
            for (std::size_t row = 0; row < list.recordCount(); ++row) {
                if (query.matches(list, row))
                    expected.push_back(std::uint32_t(row));
            }
            // Comparing the vectors checks the order as well as the rows, so the parts found by
            // separate threads have to be put together in row order.
            QCOMPARE(filterRows(list, query), expected);
        }

        const SongQuery wide(QStringLiteral("night"));
        const SongQuery narrow(QStringLiteral("night ｻｸ"));
        // Checked first because the next comparison holds only for a query that narrows the other.
        // The rows kept by the wide query are passed as the candidates, and the result has to be
        // the same as from the full list.
        QVERIFY(narrow.narrows(wide));
        QCOMPARE(filterRows(list, narrow, filterRows(list, wide)), filterRows(list, narrow));
        QCOMPARE(filterRows(list, SongQuery()).size(), list.recordCount());
    }
};

// Runs the class with a core application and no window system. The .moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSongQuery)
#include "tst_song_query.moc"
