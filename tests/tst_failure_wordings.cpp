/*
 * Checks the stored sentences for table errors and query problems against each other, then through
 * the functions that fill them in. Each loop turns an index into a kind, reads the raw Japanese
 * and English templates while their placeholders can still be seen, and then builds a sample
 * problem and looks at both finished texts. The cast needs enumerators that run without gaps from
 * 0 up to the count constants.
 */
#include "app/english_query_problem.h"
#include "app/english_table_message.h"
#include "songdata/list/query_problem_wording.h"
#include "songdata/tables/table_error_wording.h"
#include "ui/query_problem_text.h"
#include "ui/table_message.h"

#include <QRegularExpression>
#include <QTest>

namespace {

bool plainEnglish(const QString& text)
{
    // The characters from space to tilde pass, so a curly quote fails, and so does a tab or a line
    // break; an empty text passes.
    return !text.contains(QRegularExpression(QStringLiteral("[^ -~]")));
}

} // namespace

// The one table per failure holds both languages for every kind: each
// sentence says the same parts in both (an address, a detail; a term, a
// name), and each reaches its program as it stands there.
class TestFailureWordings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTableFailureInBothLanguages()
    {
        for (int k = 0; k < tableErrorKinds; ++k) {
            const TableError kind = TableError(k);
            if (kind == TableError::None || kind == TableError::FileFailed)
                continue;
            const TableErrorWording& w = wordingOf(kind);
            const QString japanese = QString::fromUtf16(w.japanese);
            const QString english = QString::fromUtf8(w.english);
            const QByteArray what = QByteArray::number(k);
            QVERIFY2(japanese.count(QStringLiteral("「%1」")) == 1, what.constData());
            QVERIFY2(english.count(QStringLiteral("%1")) == 1, what.constData());
            QVERIFY2(japanese.count(QStringLiteral("%2")) == english.count(QStringLiteral("%2")),
                     what.constData());
            QVERIFY2(plainEnglish(english), what.constData());
            // An address with a % in it is named as it is.
            const TableProblem problem{
                kind, QStringLiteral("https://x/%2%1"), QStringLiteral("D"), {}};
            // A template without %2 gets one argument, because arg() warns about an argument that
            // has no place. With two, both go in at one pass: chained calls would find the %1
            // inside the address and turn its closing %2%1 into %2D.
            const bool detail = english.contains(QStringLiteral("%2"));
            QCOMPARE(tableMessage(problem), detail ? japanese.arg(problem.address, problem.detail)
                                                   : japanese.arg(problem.address));
            QCOMPARE(englishTableMessage(problem),
                     detail ? english.arg(problem.address, problem.detail)
                            : english.arg(problem.address));
            // The comparisons above would still pass if both sides garbled the address alike, so
            // it is looked for on its own.
            QVERIFY(tableMessage(problem).contains(problem.address));
            QVERIFY(englishTableMessage(problem).contains(problem.address));
        }
        // isNull() asks for more than isEmpty(): a message that is empty but not null fails.
        QVERIFY(tableMessage({}).isNull());
        QVERIFY(englishTableMessage({}).isNull());
    }

    void everyQueryProblemInBothLanguages()
    {
        for (int k = 0; k < query::problemKinds; ++k) {
            const query::ProblemWording& w = query::wordingOf(query::Problem::Kind(k));
            const QString japanese = QString::fromUtf16(w.japanese);
            const QString english = QString::fromUtf8(w.english);
            const QByteArray what = QByteArray::number(k);
            QVERIFY2(japanese.contains(QStringLiteral("「%1」")), what.constData());
            QVERIFY2(english.contains(QStringLiteral("\"%1\"")), what.constData());
            QVERIFY2(japanese.contains(QStringLiteral("%2")) ==
                         english.contains(QStringLiteral("%2")),
                     what.constData());
            QVERIFY2(QString::fromUtf16(w.japaneseNearest).isEmpty() ==
                         QString::fromUtf8(w.englishNearest).isEmpty(),
                     what.constData());
            QVERIFY2(plainEnglish(english + QString::fromUtf8(w.englishNearest) +
                                  QString::fromUtf8(w.englishClosing)),
                     what.constData());
            const query::Problem problem{query::Problem::Kind(k), QStringLiteral("n%2:v"),
                                         QStringLiteral("n%2"), QStringLiteral("near")};
            QVERIFY2(queryProblemText(problem).contains(problem.term), what.constData());
            QVERIFY2(englishQueryProblem(problem).contains(problem.term), what.constData());
            // The sample carries a suggestion for every kind, but it may show only where the table
            // has a sentence for it. A wording that itself uses the letters "near" would upset
            // this check.
            const bool nearest = *w.englishNearest != '\0';
            QCOMPARE(queryProblemText(problem).contains(QStringLiteral("near")), nearest);
            QCOMPARE(englishQueryProblem(problem).contains(QStringLiteral("near")), nearest);
        }
    }
};

QTEST_GUILESS_MAIN(TestFailureWordings)
#include "tst_failure_wordings.moc"
