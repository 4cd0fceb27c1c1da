#include "songdata/cell_compare.h"
#include "songdata/song_sort.h"
#include "tests/record_fixture.h"

#include <QTest>

class TestCellCompare : public QObject
{
    Q_OBJECT

    static SongList listOf(const QStringList& titles)
    {
        SongList list;
        int level = 0;
        for (const QString& t : titles)
            list.appendEncoded(song(t, level++).bytes.constData());
        return list;
    }

    static QStringList titles(const SongList& list)
    {
        QStringList out;
        for (std::size_t i = 0; i < list.recordCount(); ++i)
            out << list.cell(i, cell::Title).trimmed();
        return out;
    }

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("levels as numbers") << QStringLiteral("  3") << QStringLiteral(" 12") << -1;
        QTest::newRow("ranks as numbers") << QStringLiteral("3") << QStringLiteral("12") << -1;
        QTest::newRow("negative bpm") << QStringLiteral(" -8") << QStringLiteral("  0") << -1;
        QTest::newRow("two negatives") << QStringLiteral("-10") << QStringLiteral(" -8") << -1;
        QTest::newRow("leading zeros") << QStringLiteral("050") << QStringLiteral(" 50") << 0;
        QTest::newRow("minus zero") << QStringLiteral("-0") << QStringLiteral("0") << 0;
        QTest::newRow("number before text") << QStringLiteral("999") << QStringLiteral("a") << -1;
        QTest::newRow("text after number") << QStringLiteral("NaN") << QStringLiteral("  1") << 1;
        QTest::newRow("mark column") << QStringLiteral("off") << QStringLiteral("on") << -1;
        QTest::newRow("case ignored") << QStringLiteral("abc") << QStringLiteral("ABC") << 0;
        QTest::newRow("case ignored, then letters")
            << QStringLiteral("Apple") << QStringLiteral("banana") << -1;
        QTest::newRow("full-width case") << QStringLiteral("ＡＢ") << QStringLiteral("ａｂ") << 0;
        QTest::newRow("shorter first") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
        QTest::newRow("trailing spaces count")
            << QStringLiteral("ab  ") << QStringLiteral("abc") << -1;
        QTest::newRow("by code point") << QStringLiteral("あ") << QStringLiteral("ア") << -1;
        QTest::newRow("digits and text") << QStringLiteral("12a") << QStringLiteral("9") << 1;
        QTest::newRow("plus is text") << QStringLiteral("+1") << QStringLiteral("5") << 1;
        QTest::newRow("long numbers") << QStringLiteral("123456789012345678901")
                                      << QStringLiteral("99999999999999999999") << 1;
        QTest::newRow("long negative numbers") << QStringLiteral("-123456789012345678901")
                                               << QStringLiteral("-99999999999999999999") << -1;
        QTest::newRow("spaces dropped") << QStringLiteral("1 2") << QStringLiteral("12") << 0;
        QTest::newRow("lone minus is text") << QStringLiteral("-") << QStringLiteral("a") << -1;
    }

    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sign(compareCells(a, b)), expected);
        QCOMPARE(sign(compareCells(b, a)), -expected);
        bool decided = false;
        const int byKey = compareKeys(cellKey(a), cellKey(b), decided);
        if (decided)
            QCOMPARE(sign(byKey), expected);
    }

    void tiesKeepTheirOrderInBothDirections()
    {
        SongList list = listOf({QStringLiteral("b1"), QStringLiteral("A"), QStringLiteral("B1"),
                                QStringLiteral("a"), QStringLiteral("c")});
        sortRows(list, cell::Title, SortOrder::Ascending);
        QCOMPARE(titles(list), QStringList({"A", "a", "b1", "B1", "c"}));
        sortRows(list, cell::Title, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"c", "b1", "B1", "A", "a"}));
    }

    void sortingByNumbersAndMarks()
    {
        SongList list = listOf(
            {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
        // Levels 0..3 in load order; sort by level descending.
        sortRows(list, cell::Level, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"w", "z", "y", "x"}));
        list.toggleMark(1); // z
        list.toggleMark(3); // x
        sortRows(list, cell::Mark, SortOrder::Ascending);
        QCOMPARE(titles(list), QStringList({"w", "y", "z", "x"}));
        sortRows(list, cell::Mark, SortOrder::Descending);
        QCOMPARE(titles(list), QStringList({"z", "x", "w", "y"}));
    }

    void keysAgreeWithTheFullComparison()
    {
        // Titles whose first four units tie, or that hold NUL, need the
        // full comparison; the sorted order must be the same either way.
        const QStringList input{
            QStringLiteral("abcdZ"),        QStringLiteral("ABCDa"),      QStringLiteral("abc"),
            QString::fromLatin1("ab\0", 3), QStringLiteral("ab"),         QStringLiteral("12"),
            QStringLiteral("-3"),           QStringLiteral("日本語表示"), QStringLiteral("日本語")};
        SongList list = listOf(input);
        sortRows(list, cell::Title, SortOrder::Ascending);
        QStringList sorted = titles(list);
        QStringList expected = input;
        for (QString& t : expected)
            t = t.trimmed();
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return compareCells(a + QString(50, u' '), b + QString(50, u' ')) < 0;
        });
        QCOMPARE(sorted, expected);
    }
};

QTEST_GUILESS_MAIN(TestCellCompare)
#include "tst_cell_compare.moc"
